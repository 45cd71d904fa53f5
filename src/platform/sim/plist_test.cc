#include "platform/sim/plist.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim_mac.h"

namespace sim {
namespace {

constexpr char kKey[] = "CFBundleIdentifier";

// Hand-made binary property lists, so that the tests can hold what no
// writer makes: NUL characters, shared references, cycles, deep nesting.
class BinaryPlist {
 public:
  // Each call adds one object and returns its reference.
  int Ascii(const std::string& text) {
    return Add(Marker(0x5, text.size()) + text);
  }
  int Utf16(const std::u16string& text) {
    std::string body = Marker(0x6, text.size());
    for (char16_t unit : text) {
      body.push_back(static_cast<char>(unit >> 8));
      body.push_back(static_cast<char>(unit & 0xFF));
    }
    return Add(body);
  }
  int Integer(uint8_t value) {
    return Add(std::string{'\x10', static_cast<char>(value)});
  }
  int Array(const std::vector<int>& refs) {
    return Add(Marker(0xA, refs.size()) + Refs(refs));
  }
  int Dict(const std::vector<std::pair<int, int>>& entries) {
    std::vector<int> keys, values;
    for (auto [k, v] : entries) {
      keys.push_back(k);
      values.push_back(v);
    }
    return Add(Marker(0xD, entries.size()) + Refs(keys) + Refs(values));
  }
  // Reserves a reference to fill in later, for cycles.
  int Reserve() { return Add(""); }
  void Set(int ref, const std::string& body) { objects_[ref] = body; }
  std::string ArrayBody(const std::vector<int>& refs) {
    return Marker(0xA, refs.size()) + Refs(refs);
  }

  std::string Bytes(int top) const {
    std::string data = "bplist00";
    std::vector<uint32_t> offsets;
    for (const std::string& object : objects_) {
      offsets.push_back(static_cast<uint32_t>(data.size()));
      data += object;
    }
    const uint64_t table = data.size();
    for (uint32_t offset : offsets) data += BigEndian(offset, 4);
    data += std::string(6, '\0');
    data += '\x04';  // Offset size.
    data += '\x02';  // Reference size.
    data +=
        BigEndian(objects_.size(), 8) + BigEndian(top, 8) + BigEndian(table, 8);
    return data;
  }

 private:
  static std::string BigEndian(uint64_t value, int size) {
    std::string out;
    for (int i = size - 1; i >= 0; --i)
      out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
  }
  static std::string Marker(uint8_t type, std::size_t count) {
    if (count < 15) return std::string(1, static_cast<char>(type << 4 | count));
    return std::string(1, static_cast<char>(type << 4 | 0xF)) + '\x11' +
           BigEndian(count, 2);
  }
  static std::string Refs(const std::vector<int>& refs) {
    std::string out;
    for (int ref : refs) out += BigEndian(static_cast<uint64_t>(ref), 2);
    return out;
  }
  int Add(const std::string& body) {
    objects_.push_back(body);
    return static_cast<int>(objects_.size() - 1);
  }
  std::vector<std::string> objects_;
};

std::string Xml(const std::string& dict_body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>" +
         dict_body + "</dict></plist>";
}

std::string XmlId(const std::string& id) {
  return Xml("<key>CFBundleIdentifier</key><string>" + id + "</string>");
}

std::string BinaryId(const std::string& key, const std::string& id) {
  BinaryPlist plist;
  const int k = plist.Ascii(key);
  const int v = plist.Ascii(id);
  return plist.Bytes(plist.Dict({{k, v}}));
}

// Nested arrays |depth| deep holding the identifier dictionary at the bottom.
std::string DeepXml(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<array>";
    close += "</array>";
  }
  return Xml(
      "<key>CFBundleIdentifier</key><string>com.dorvane.tesvar</string>"
      "<key>Nested</key>" +
      open + close);
}

std::string DeepBinary(int depth) {
  BinaryPlist plist;
  int inner = plist.Array({});
  for (int i = 1; i < depth; ++i) inner = plist.Array({inner});
  const int k = plist.Ascii(kKey);
  const int v = plist.Ascii("com.dorvane.tesvar");
  const int nested_key = plist.Ascii("Nested");
  return plist.Bytes(plist.Dict({{k, v}, {nested_key, inner}}));
}

struct Case {
  const char* name;
  std::string data;
  std::optional<std::string> identifier;
};

TEST(TopLevelString, ReadsIdentifiersAndRefusesBadLists) {
  BinaryPlist utf16;
  const int uk = utf16.Ascii(kKey);
  const int uv = utf16.Utf16(u"com.dorvane.tesvar");
  const std::string utf16_list = utf16.Bytes(utf16.Dict({{uk, uv}}));

  BinaryPlist integer;
  const int ik = integer.Ascii(kKey);
  const std::string integer_list =
      integer.Bytes(integer.Dict({{ik, integer.Integer(7)}}));

  BinaryPlist top_array;
  const std::string array_list =
      top_array.Bytes(top_array.Array({top_array.Ascii("com.dorvane.tesvar")}));

  BinaryPlist duplicate;
  const int dk1 = duplicate.Ascii(kKey);
  const int dk2 = duplicate.Ascii(kKey);
  const std::string duplicate_list = duplicate.Bytes(
      duplicate.Dict({{dk1, duplicate.Ascii("com.dorvane.tesvar")},
                      {dk2, duplicate.Ascii("com.other")}}));

  const Case cases[] = {
      {"xml", XmlId("com.dorvane.tesvar"), "com.dorvane.tesvar"},
      {"xml other", XmlId("com.dorvane.tesvar.x"), "com.dorvane.tesvar.x"},
      {"xml non-string",
       Xml("<key>CFBundleIdentifier</key><integer>1</integer>"), std::nullopt},
      {"xml missing key", Xml("<key>CFBundleName</key><string>x</string>"),
       std::nullopt},
      {"xml not a dict",
       "<plist version=\"1.0\"><array><string>x</string></array></plist>",
       std::nullopt},
      {"xml attribute",
       Xml("<key x=\">\">CFBundleIdentifier</key><string>a"
           "</string>"),
       std::nullopt},
      {"xml comment",
       Xml("<!-- a note --><key>CFBundleIdentifier</key><string>"
           "com.dorvane.tesvar</string>"),
       "com.dorvane.tesvar"},
      {"xml markup in a comment",
       Xml("<key>CFBundleIdentifier</key><string>com.dorvane.tesvar</string>"
           "<!--></dict><array>-->"),
       std::nullopt},
      {"xml with NUL", XmlId(std::string("com.dorvane.tesvar\0x", 20)),
       std::nullopt},
      {"xml truncated", XmlId("com.dorvane.tesvar").substr(0, 150),
       std::nullopt},
      {"xml nested within bounds", DeepXml(20), "com.dorvane.tesvar"},
      {"xml nested too deep", DeepXml(kMaxPlistDepth), std::nullopt},
      {"binary", BinaryId(kKey, "com.dorvane.tesvar"), "com.dorvane.tesvar"},
      {"binary utf-16", utf16_list, "com.dorvane.tesvar"},
      {"binary NUL in value",
       BinaryId(kKey, std::string("com.dorvane.tesvar\0x", 20)),
       std::string("com.dorvane.tesvar\0x", 20)},
      {"binary NUL in key",
       BinaryId(std::string("CFBundleIdentifier\0x", 20), "com.dorvane.tesvar"),
       std::nullopt},
      {"binary non-string", integer_list, std::nullopt},
      {"binary not a dict", array_list, std::nullopt},
      {"binary duplicate key", duplicate_list, std::nullopt},
      {"binary nested within bounds", DeepBinary(20), "com.dorvane.tesvar"},
      {"binary nested too deep", DeepBinary(kMaxPlistDepth + 1), std::nullopt},
      {"binary junk", "bplist00" + std::string(100, '\xff'), std::nullopt},
      {"binary truncated", BinaryId(kKey, "com.dorvane.tesvar").substr(0, 40),
       std::nullopt},
      {"empty", "", std::nullopt},
      {"garbage", "\x01\x02garbage<<<>>>", std::nullopt},
      {"too large",
       XmlId("com.dorvane.tesvar") + std::string(kMaxInfoPlistBytes, ' '),
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TopLevelString(c.data, kKey), c.identifier) << c.name;
  }
}

TEST(TopLevelString, RefusesCyclesAndExplosiveSharingQuickly) {
  BinaryPlist cycle;
  const int a = cycle.Reserve();
  const int b = cycle.Array({a});
  cycle.Set(a, cycle.ArrayBody({b}));
  const int k = cycle.Ascii(kKey);
  const std::string cyclic = cycle.Bytes(cycle.Dict(
      {{k, cycle.Ascii("com.dorvane.tesvar")}, {cycle.Ascii("x"), a}}));

  // Each level refers twice to the one below: 2^40 nodes once expanded.
  BinaryPlist shared;
  int level = shared.Array({});
  for (int i = 0; i < 40; ++i) level = shared.Array({level, level});
  const int sk = shared.Ascii(kKey);
  const std::string explosive = shared.Bytes(shared.Dict(
      {{sk, shared.Ascii("com.dorvane.tesvar")}, {shared.Ascii("x"), level}}));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TopLevelString(cyclic, kKey), std::nullopt);
  EXPECT_EQ(TopLevelString(explosive, kKey), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(TopLevelString, SurvivesNestingThatWouldExhaustTheStack) {
  // Far deeper than any parser's stack would take; refused before parsing.
  const int depth = 150000;
  std::string xml = "<plist><array>";
  for (int i = 0; i < depth; ++i) xml += "<array>";
  EXPECT_EQ(TopLevelString(xml, kKey), std::nullopt);

  const std::string binary = DeepBinary(20000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TopLevelString(binary, kKey), std::nullopt);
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
  std::ofstream(bundle_ + "/real.plist") << XmlId("com.dorvane.tesvar");
  std::filesystem::create_symlink("../real.plist", InfoPath());
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey),
            "com.dorvane.tesvar");
}

TEST_F(InfoPlistFile, AbsentForMissingDirectoryHugeAndFifo) {
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey),
            std::nullopt);  // Missing.

  std::filesystem::create_directory(InfoPath());
  EXPECT_EQ(InfoPlistStringAt(AT_FDCWD, InfoPath(), kKey), std::nullopt);
  std::filesystem::remove(InfoPath());

  {
    std::ofstream huge(InfoPath());
    huge << XmlId("com.dorvane.tesvar");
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
