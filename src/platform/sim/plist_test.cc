#include "platform/sim/plist.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/io.h"
#include "sim_mac.h"

namespace sim {
namespace {

constexpr char kKey[] = "CFBundleIdentifier";
constexpr char kId[] = "com.dorvane.tesvar";

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

// The identifier dictionary, with |extra| under "x" when given.
Plist InfoDict(plist_t identifier, plist_t extra = nullptr) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, kKey, identifier);
  if (extra) plist_dict_set_item(dict, "x", extra);
  return Plist(dict);
}

// |list| as the library writes it, binary or XML.
std::string Binary(const Plist& list) {
  char* bytes = nullptr;
  uint32_t size = 0;
  plist_to_bin(list.get(), &bytes, &size);
  std::string out(bytes, size);
  std::free(bytes);
  return out;
}
std::string Xml(const Plist& list) {
  char* text = nullptr;
  uint32_t size = 0;
  plist_to_xml(list.get(), &text, &size);
  std::string out(text, size);
  std::free(text);
  return out;
}

// The identifier dictionary holding |count| containers in all.
Plist WithContainers(std::size_t count) {
  plist_t array = plist_new_array();
  for (std::size_t i = 2; i < count; ++i)
    plist_array_append_item(array, plist_new_array());
  return InfoDict(plist_new_string(kId), array);
}

// The identifier dictionary padded with data to exactly |size| bytes.
std::string BinaryOfSize(std::size_t size) {
  const auto build = [](std::size_t padding) {
    const std::string bytes(padding, 'p');
    return Binary(InfoDict(
        plist_new_string(kId),
        plist_new_data(bytes.data(), static_cast<uint64_t>(bytes.size()))));
  };
  std::size_t padding = size - build(0).size();
  // The data's count takes more bytes as it grows.
  while (build(padding).size() > size) --padding;
  return build(padding);
}

std::string HandXml(const std::string& dict_body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<plist version=\"1.0\"><dict>" +
         dict_body + "</dict></plist>";
}

std::string XmlId(const std::string& id) {
  return HandXml("<key>CFBundleIdentifier</key><string>" + id + "</string>");
}

// A binary list of the objects given byte for byte, which no writer makes
// (a shared container, a cycle, nesting deeper than a writer's recursion
// goes): references of |ref_size| bytes, offsets of four.
std::string RawBinary(const std::vector<std::string>& objects, uint64_t top,
                      int ref_size = 2) {
  const auto big_endian = [](uint64_t value, int size) {
    std::string out;
    for (int i = size - 1; i >= 0; --i)
      out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
  };
  std::string data = "bplist00", table;
  for (const std::string& object : objects) {
    table += big_endian(data.size(), 4);
    data += object;
  }
  const uint64_t table_at = data.size();
  return data + table + std::string(6, '\0') + '\x04' +
         static_cast<char>(ref_size) + big_endian(objects.size(), 8) +
         big_endian(top, 8) + big_endian(table_at, 8);
}

// An object's marker, its count in two or four more bytes when large.
std::string Marker(int kind, std::size_t count) {
  if (count < 15) return std::string(1, static_cast<char>(kind << 4 | count));
  std::string out{static_cast<char>(kind << 4 | 0xF), '\x12'};
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(count >> 8 * i));
  return out;
}

// An array (kind 0xA) or a dictionary (0xD) of the references given.
std::string Container(int kind, const std::vector<uint64_t>& refs,
                      int ref_size = 2) {
  std::string out = Marker(kind, kind == 0xD ? refs.size() / 2 : refs.size());
  for (uint64_t ref : refs)
    for (int i = ref_size - 1; i >= 0; --i)
      out.push_back(static_cast<char>(ref >> 8 * i));
  return out;
}

// The identifier dictionary (0) with the key (1), the identifier (2) and
// "x" (3) holding object 4, followed by |rest| from 4 on.
std::string RawInfo(std::vector<std::string> rest, int ref_size = 2) {
  std::vector<std::string> objects = {Container(0xD, {1, 3, 2, 4}, ref_size),
                                      Marker(0x5, 18) + kKey,
                                      Marker(0x5, 18) + kId, "\x51x"};
  objects.insert(objects.end(), rest.begin(), rest.end());
  return RawBinary(objects, 0, ref_size);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct Case {
  const char* name;
  std::string data;
  std::optional<std::string> identifier;
};

TEST(TopLevelString, ReadsTheIdentifierOfAnyListAndNothingElse) {
  const std::string beyond_ascii =
      "tesvar \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  Plist top_array(plist_new_array());
  plist_array_append_item(top_array.get(), plist_new_string(kId));
  const Case cases[] = {
      {"xml", Xml(InfoDict(plist_new_string(kId))), kId},
      {"hand-written xml with a comment",
       HandXml("<!-- a note --><key>CFBundleIdentifier</key><string>"
               "com.dorvane.tesvar</string>"),
       kId},
      {"binary", Binary(InfoDict(plist_new_string(kId))), kId},
      {"binary utf-16",
       Binary(InfoDict(plist_new_string(beyond_ascii.c_str()))), beyond_ascii},
      {"binary sharing the string",
       Binary(InfoDict(plist_new_string(kId), plist_new_string(kId))), kId},
      {"xml non-string", Xml(InfoDict(plist_new_uint(7))), std::nullopt},
      {"binary non-string", Binary(InfoDict(plist_new_uint(7))), std::nullopt},
      {"xml missing key", HandXml("<key>CFBundleName</key><string>x</string>"),
       std::nullopt},
      {"xml not a dict", Xml(Plist(plist_copy(top_array.get()))), std::nullopt},
      {"binary not a dict", Binary(top_array), std::nullopt},
      {"xml truncated", XmlId(kId).substr(0, 80), std::nullopt},
      {"binary truncated",
       Binary(InfoDict(plist_new_string(kId))).substr(0, 40), std::nullopt},
      {"binary junk", "bplist00" + std::string(100, '\xff'), std::nullopt},
      {"empty", "", std::nullopt},
      {"garbage", "\x01\x02garbage<<<>>>", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TopLevelString(c.data, kKey), c.identifier) << c.name;
  }
}

// Each limit, at what it lets through and one step past it.
TEST(TopLevelString, LimitsHoldToTheLastStep) {
  const std::string xml = XmlId(kId);
  const Case cases[] = {
      {"xml of the largest size",
       xml + std::string(kMaxInfoPlistBytes - xml.size(), ' '), kId},
      {"xml one byte larger",
       xml + std::string(kMaxInfoPlistBytes - xml.size() + 1, ' '),
       std::nullopt},
      {"binary of the largest size", BinaryOfSize(kMaxInfoPlistBytes), kId},
      {"binary one byte larger", BinaryOfSize(kMaxInfoPlistBytes + 1),
       std::nullopt},
      {"xml with as many containers as allowed",
       Xml(WithContainers(kMaxPlistContainers)), kId},
      {"xml with one more", Xml(WithContainers(kMaxPlistContainers + 1)),
       std::nullopt},
      {"binary with as many containers as allowed",
       Binary(WithContainers(kMaxPlistContainers)), kId},
      {"binary with one more", Binary(WithContainers(kMaxPlistContainers + 1)),
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TopLevelString(c.data, kKey), c.identifier) << c.name;
  }
}

// Each of these crashes the library, or exhausts memory, when handed to it.
TEST(TopLevelString, RefusesListsThatWouldCrashTheLibraryQuickly) {
  // 130,000 arrays, each holding the next, in references of three bytes.
  std::vector<std::string> deep;
  for (uint64_t i = 5; i < 130004; ++i) deep.push_back(Container(0xA, {i}, 3));
  deep.push_back(Container(0xA, {}, 3));
  // 40 arrays, each holding the next twice: 2^40 objects once copied out.
  std::vector<std::string> doubling;
  for (uint64_t i = 5; i < 44; ++i) doubling.push_back(Container(0xA, {i, i}));
  doubling.push_back(Container(0xA, {}));
  // A 500 KB string held 200,000 times.
  const std::vector<uint64_t> refs(200000, 5);
  const std::string big_data = Marker(0x4, 500000) + std::string(500000, 'd');
  const Case cases[] = {
      {"binary nested 130,000 deep", RawInfo(deep, 3), std::nullopt},
      {"binary doubling 40 times", RawInfo(doubling), std::nullopt},
      {"binary string held 200,000 times",
       RawInfo({Container(0xA, refs), big_data}), std::nullopt},
      {"binary cycle", RawInfo({Container(0xA, {5}), Container(0xA, {4})}),
       std::nullopt},
      {"binary top held inside", RawInfo({Container(0xA, {0})}), std::nullopt},
      {"xml of 149,000 unclosed arrays",
       "<plist><dict><key>x</key>" + Repeat("<array>", 149000), std::nullopt},
  };
  ASSERT_EQ(TopLevelString(RawInfo({Container(0xA, {})}), kKey), kId);
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    ASSERT_LE(c.data.size(), kMaxInfoPlistBytes) << c.name;
    EXPECT_EQ(TopLevelString(c.data, kKey), c.identifier) << c.name;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

class InfoPlistFile : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle_ = testing_sim::MakeTempDir("tesvar-plist");
    std::filesystem::create_directories(bundle_ + "/Contents");
  }
  void TearDown() override { std::filesystem::remove_all(bundle_); }
  std::string InfoPath() const { return bundle_ + "/Contents/Info.plist"; }
  std::string bundle_;
};

TEST_F(InfoPlistFile, ReadsRegularFilesAndLinksToThem) {
  std::ofstream(bundle_ + "/real.plist") << XmlId(kId);
  std::filesystem::create_symlink("../real.plist", InfoPath());
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey), kId);
}

TEST_F(InfoPlistFile, AbsentForMissingDirectoryHugeAndFifo) {
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey),
            std::nullopt);  // Missing.

  std::filesystem::create_directory(InfoPath());
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey), std::nullopt);
  std::filesystem::remove(InfoPath());

  {
    std::ofstream huge(InfoPath());
    huge << XmlId(kId);
    huge << std::string(kMaxInfoPlistBytes, ' ');
  }
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey), std::nullopt);
  std::filesystem::remove(InfoPath());

  // Nobody writes to the FIFO: reading it must not wait for a writer.
  ASSERT_EQ(mkfifo(InfoPath().c_str(), 0644), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace sim
