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

// |list| as libplist, the tests' writer, writes it, binary or XML.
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

// A string object of UTF-16 code units, stored big-endian, and one of
// single bytes.
std::string Utf16Object(const std::u16string& units) {
  std::string out = Marker(0x6, units.size());
  for (const char16_t unit : units) {
    out.push_back(static_cast<char>(unit >> 8));
    out.push_back(static_cast<char>(unit & 0xFF));
  }
  return out;
}
std::string AsciiObject(const std::string& bytes) {
  return Marker(0x5, bytes.size()) + bytes;
}

// A binary list of one dictionary, of the key and value objects given.
std::string BinaryDict(
    const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<uint64_t> keys, values;
  std::vector<std::string> objects = {""};
  for (const auto& [key, value] : entries) {
    keys.push_back(objects.size());
    objects.push_back(key);
    values.push_back(objects.size());
    objects.push_back(value);
  }
  keys.insert(keys.end(), values.begin(), values.end());
  objects[0] = Container(0xD, keys);
  return RawBinary(objects, 0);
}

// |bytes| with |extra| put in before the 32-byte trailer, which is left as
// it was.
std::string BeforeTrailer(const std::string& bytes, const std::string& extra) {
  return bytes.substr(0, bytes.size() - 32) + extra +
         bytes.substr(bytes.size() - 32);
}

// The Info.plist the tests' own writer makes, with |entry| added to its
// dictionary, or with |from| replaced by |to|.
std::string InfoWith(const std::string& entry) {
  std::string xml = testing_sim::InfoPlist(kId);
  return xml.insert(xml.rfind("</dict>"), entry);
}
std::string InfoReplacing(const std::string& from, const std::string& to) {
  std::string xml = testing_sim::InfoPlist(kId);
  return xml.replace(xml.find(from), from.size(), to);
}

// |ascii| in UTF-16 (little- or big-endian) or UTF-32BE, after its
// byte-order mark.
std::string Utf16Text(const std::string& ascii, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : ascii)
    out += little ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}
std::string Utf32Text(const std::string& ascii) {
  std::string out("\0\0\xFE\xFF", 4);
  for (const char c : ascii) out += std::string{'\0', '\0', '\0', c};
  return out;
}

// The identifier dictionary with |depth| arrays, each in the last, under
// "x", the innermost holding one string.
Plist WithNesting(int depth) {
  plist_t inner = plist_new_array();
  plist_array_append_item(inner, plist_new_string("a"));
  for (int i = 1; i < depth; ++i) {
    plist_t outer = plist_new_array();
    plist_array_append_item(outer, inner);
    inner = outer;
  }
  return InfoDict(plist_new_string(kId), inner);
}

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

// Each shape with the verdict CoreFoundation gives it (CFBinaryPList.c and
// CFPropertyList.c): the identifier it reads, or none.
TEST(TopLevelString, GivesCoreFoundationsVerdict) {
  const std::string id(kId);
  const std::string nul_id = id + std::string("\0evil", 5);
  const std::string key(kKey);
  const std::string binary = Binary(InfoDict(plist_new_string(kId)));
  const std::string bom_id = "\xEF\xBB\xBF" + id;
  std::string eighth_byte = binary;
  eighth_byte[7] = 'x';
  std::string bplist1 = binary;
  bplist1[6] = '1';
  const std::u16string id16(id.begin(), id.end());
  const std::u16string key16(key.begin(), key.end());
  const std::string id_object = AsciiObject(id), key_object = AsciiObject(key);
  const Case cases[] = {
      // Binary strings, kept as CoreFoundation keeps them.
      {"binary lone surrogate inside the identifier",
       BinaryDict({{key_object,
                    Utf16Object(u"com.dorvane" + std::u16string(1, u'\xD800') +
                                u".tesvar")}}),
       std::nullopt},
      {"binary lone surrogate ending the identifier",
       BinaryDict({{key_object, Utf16Object(id16 + u'\xD800')}}), std::nullopt},
      {"binary lone low surrogate in the identifier",
       BinaryDict({{key_object, Utf16Object(u'\xDC00' + id16)}}), std::nullopt},
      {"binary lone surrogate in the key",
       BinaryDict({{Utf16Object(key16 + u'\xD800'), id_object}}), std::nullopt},
      {"binary NUL inside the identifier",
       BinaryDict({{key_object, AsciiObject(nul_id)}}), nul_id},
      {"binary NUL inside the key",
       BinaryDict({{AsciiObject(key + std::string("\0evil", 5)), id_object}}),
       std::nullopt},
      {"binary UTF-16 identifier",
       BinaryDict({{key_object, Utf16Object(id16)}}), kId},
      {"binary bytes of one string beyond ASCII, as Latin-1",
       BinaryDict({{key_object, AsciiObject(id + "\xE9")}}), id + "\xC3\xA9"},
      {"binary byte between the offset table and the trailer",
       BeforeTrailer(binary, "x"), std::nullopt},
      {"binary one byte short of its trailer",
       binary.substr(0, binary.size() - 33) + binary.substr(binary.size() - 32),
       std::nullopt},
      {"binary key given twice: the first",
       BinaryDict(
           {{key_object, id_object}, {key_object, AsciiObject("other")}}),
       kId},
      {"binary nested 511 deep", Binary(WithNesting(511)), kId},
      {"binary nested 512 deep", Binary(WithNesting(512)), std::nullopt},
      {"binary nested 600 deep", Binary(WithNesting(600)), std::nullopt},
      {"binary empty UTF-16 string elsewhere",
       BinaryDict({{key_object, id_object}, {AsciiObject("x"), "\x60"}}),
       std::nullopt},
      {"binary object of an unknown kind elsewhere",
       BinaryDict({{key_object, id_object}, {AsciiObject("x"), "\x70"}}),
       std::nullopt},
      {"binary integer of 32 bytes elsewhere",
       BinaryDict({{key_object, id_object},
                   {AsciiObject("x"), "\x15" + std::string(32, '\0')}}),
       std::nullopt},
      {"binary dictionary as a key elsewhere",
       BinaryDict({{key_object, id_object}, {Container(0xD, {}), id_object}}),
       std::nullopt},
      // XML: one fault anywhere, and the whole list is refused.
      {"xml comment inside the key",
       InfoReplacing("CFBundleIdentifier</key>",
                     "CFBundle<!-- x -->Identifier</key>"),
       std::nullopt},
      {"xml comment inside the identifier",
       InfoReplacing("com.dorvane.tesvar<", "com.dorvane.tesvar<!-- x --><"),
       std::nullopt},
      {"xml integer abc", InfoWith("<key>x</key><integer>abc</integer>"),
       std::nullopt},
      {"xml empty integer", InfoWith("<key>x</key><integer></integer>"),
       std::nullopt},
      {"xml integer 1.5", InfoWith("<key>x</key><integer>1.5</integer>"),
       std::nullopt},
      {"xml integer 2^64",
       InfoWith("<key>x</key><integer>18446744073709551616</integer>"),
       std::nullopt},
      {"xml integer below -2^63",
       InfoWith("<key>x</key><integer>-9223372036854775809</integer>"),
       std::nullopt},
      {"xml integer with a space after it",
       InfoWith("<key>x</key><integer>7 </integer>"), std::nullopt},
      {"xml real abc", InfoWith("<key>x</key><real>abc</real>"), std::nullopt},
      {"xml real 1.5e", InfoWith("<key>x</key><real>1.5e</real>"),
       std::nullopt},
      {"xml date that does not parse",
       InfoWith("<key>x</key><date>yesterday</date>"), std::nullopt},
      {"xml text inside true", InfoWith("<key>x</key><true>yes</true>"),
       std::nullopt},
      {"xml data beyond ASCII", InfoWith("<key>x</key><data>\xC3\xA9</data>"),
       std::nullopt},
      {"xml unknown entity", InfoWith("<key>x</key><string>&nbsp;</string>"),
       std::nullopt},
      {"xml character reference past U+10FFFF",
       InfoWith("<key>x</key><string>&#x110000;</string>"), std::nullopt},
      {"xml two objects in the plist",
       InfoReplacing("</dict>", "</dict><dict/>"), std::nullopt},
      {"xml without its </plist>", InfoReplacing("</plist>", ""), std::nullopt},
      {"xml invalid UTF-8 in the identifier",
       InfoReplacing("com.dorvane.tesvar<", "com.dorvane.tesvar\xC0\xAF<"),
       std::nullopt},
      {"xml invalid UTF-8 elsewhere",
       InfoWith("<key>x</key><string>\xED\xA0\x80</string>"), std::nullopt},
      {"xml invalid UTF-8 in a key",
       InfoWith("<key>\xFF</key><string>x</string>"), std::nullopt},
      {"xml unknown encoding",
       InfoReplacing("encoding=\"UTF-8\"", "encoding=\"bogus\""), std::nullopt},
      {"xml UTF-16 declared over UTF-8 bytes",
       InfoReplacing("encoding=\"UTF-8\"", "encoding=\"UTF-16\""),
       std::nullopt},
      {"xml encoding named beyond ASCII",
       InfoReplacing("encoding=\"UTF-8\"", "encoding=\"UTF-8\xC2\xA0\""),
       std::nullopt},
      {"xml DOCTYPE with an internal subset",
       InfoReplacing("dtd\">", "dtd\" [<!ENTITY x \"y\">]>"), std::nullopt},
      {"xml nested 511 deep", Xml(WithNesting(511)), kId},
      {"xml nested 512 deep", Xml(WithNesting(512)), std::nullopt},
      // What CoreFoundation reads that the simulated Mac once refused.
      {"xml after a UTF-8 byte-order mark",
       "\xEF\xBB\xBF" + testing_sim::InfoPlist(kId), kId},
      {"xml in UTF-16LE with its mark",
       Utf16Text(testing_sim::InfoPlist(kId), true), kId},
      {"xml in UTF-16BE with its mark",
       Utf16Text(testing_sim::InfoPlist(kId), false), kId},
      {"xml in UTF-32BE with its mark", Utf32Text(testing_sim::InfoPlist(kId)),
       kId},
      {"xml identifier after a U+FEFF, dropped",
       Xml(InfoDict(plist_new_string(bom_id.c_str()))), kId},
      {"binary identifier after a U+FEFF, kept",
       Binary(InfoDict(plist_new_string(bom_id.c_str()))), bom_id},
      {"binary with another eighth byte", eighth_byte, kId},
      {"binary that is not bplist0", bplist1, std::nullopt},
      {"binary integer key elsewhere",
       BinaryDict({{"\x10\x07", AsciiObject("x")}, {key_object, id_object}}),
       kId},
      {"binary null value elsewhere", RawInfo({std::string(1, '\0')}), kId},
      {"xml empty key elsewhere", InfoWith("<key/><string>x</string>"), kId},
      {"xml empty key written open and closed",
       InfoWith("<key></key><string>x</string>"), kId},
      // And what else CoreFoundation reads, by its own rules.
      {"xml identifier in a <key> as the value",
       HandXml("<key>CFBundleIdentifier</key><key>com.dorvane.tesvar</key>"),
       kId},
      {"xml key given twice: the last",
       HandXml(
           "<key>CFBundleIdentifier</key><string>other</string>"
           "<key>CFBundleIdentifier</key><string>com.dorvane.tesvar</string>"),
       kId},
      {"xml identifier in references and CDATA",
       XmlId("com.dorvane&#x2E;<![CDATA[tes]]>var"), kId},
      {"xml NUL inside the identifier", XmlId("com.dorvane.tesvar&#0;evil"),
       nul_id},
      {"xml lone byte A9, read as U+FFFD", XmlId("com.dorvane.tesvar\xA9"),
       id + "\xEF\xBF\xBD"},
      {"xml invalid UTF-8 in a comment", InfoWith("<!-- \xFF -->"), kId},
      {"xml encoding named as ICU names UTF-8",
       InfoReplacing("encoding=\"UTF-8\"", "encoding=\"utf_8\""), kId},
      {"xml encoding named as ICU names UTF-8, in 59 bytes",
       InfoReplacing("encoding=\"UTF-8\"",
                     "encoding=\"UTF-8" + std::string(54, '-') + "\""),
       kId},
      {"xml encoding named in 60 bytes",
       InfoReplacing("encoding=\"UTF-8\"",
                     "encoding=\"UTF-8" + std::string(55, '-') + "\""),
       std::nullopt},
      {"xml encoding named up to a NUL",
       InfoReplacing("encoding=\"UTF-8\"",
                     std::string("encoding=\"UTF-8\0latin1\"", 23)),
       kId},
      {"xml values CoreFoundation reads",
       InfoWith("<key>a</key><integer> -0x10</integer>"
                "<key>b</key><integer>18446744073709551615</integer>"
                "<key>c</key><real>-1.5E3</real><key>d</key><real>NaN</real>"
                "<key>e</key><date>2024-13-45T99:00:00Z</date>"
                "<key>f</key><true></true><key>g</key><data>!!</data>"),
       kId},
      {"xml with a second element after </plist>",
       testing_sim::InfoPlist(kId) + "<dict/>", kId},
      {"xml with no <plist> around its dictionary",
       "<dict><key>CFBundleIdentifier</key><string>com.dorvane.tesvar</string>"
       "</dict>",
       kId},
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
      // CoreFoundation sets no limit on the number of containers.
      {"xml with 20,000 containers", Xml(WithContainers(20000)), kId},
      {"binary with 20,000 containers", Binary(WithContainers(20000)), kId},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TopLevelString(c.data, kKey), c.identifier) << c.name;
  }
}

// Lists made to exhaust a reader's stack, memory or time: each is read
// quickly, with CoreFoundation's verdict, or refused where a shared container
// leaves it open ("What it leaves out").
TEST(TopLevelString, ReadsHostileListsQuickly) {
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
       RawInfo({Container(0xA, refs), big_data}), kId},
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
