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
  // References take |ref_size| bytes: 2 reach 65,536 objects, 3 far more.
  explicit BinaryPlist(int ref_size = 2) : ref_size_(ref_size) {}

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
    return Add(DictBody(entries));
  }
  // An object given byte for byte, for kinds the tests do not build.
  int Raw(const std::string& body) { return Add(body); }
  // Reserves a reference to fill in later, for cycles.
  int Reserve() { return Add(""); }
  void Set(int ref, const std::string& body) { objects_[ref] = body; }
  std::string ArrayBody(const std::vector<int>& refs) {
    return Marker(0xA, refs.size()) + Refs(refs);
  }
  std::string DictBody(const std::vector<std::pair<int, int>>& entries) {
    std::vector<int> keys, values;
    for (auto [k, v] : entries) {
      keys.push_back(k);
      values.push_back(v);
    }
    return Marker(0xD, entries.size()) + Refs(keys) + Refs(values);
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
    data += static_cast<char>(ref_size_);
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
    if (count > 0xFFFF)
      return std::string(1, static_cast<char>(type << 4 | 0xF)) + '\x12' +
             BigEndian(count, 4);
    return std::string(1, static_cast<char>(type << 4 | 0xF)) + '\x11' +
           BigEndian(count, 2);
  }
  std::string Refs(const std::vector<int>& refs) const {
    std::string out;
    for (int ref : refs)
      out += BigEndian(static_cast<uint64_t>(ref), ref_size_);
    return out;
  }
  int Add(const std::string& body) {
    objects_.push_back(body);
    return static_cast<int>(objects_.size() - 1);
  }
  int ref_size_;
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

std::string DeepBinary(int depth, int ref_size = 2) {
  BinaryPlist plist(ref_size);
  int inner = plist.Array({});
  for (int i = 1; i < depth; ++i) inner = plist.Array({inner});
  const int k = plist.Ascii(kKey);
  const int v = plist.Ascii("com.dorvane.tesvar");
  const int nested_key = plist.Ascii("Nested");
  return plist.Bytes(plist.Dict({{k, v}, {nested_key, inner}}));
}

// The identifier list (top 0, key 1, identifier 2, "x" 3) with |value|, the
// object at 4, under "x". It is the last object, so that one running past its
// end runs into the offset table.
std::string BinaryIdBeside(const std::string& value) {
  BinaryPlist plist;
  const int top = plist.Reserve();
  const int k = plist.Ascii(kKey);
  const int v = plist.Ascii("com.dorvane.tesvar");
  const int x = plist.Ascii("x");
  plist.Set(top, plist.DictBody({{k, v}, {x, plist.Raw(value)}}));
  return plist.Bytes(top);
}

// A chain of |shared| nested arrays, the identifier string in the innermost,
// held both right under the top and again at the bottom of |more| nested
// arrays, so that it is first measured high up and later found deeper.
std::string SharedDeepBinary(int shared, int more) {
  BinaryPlist plist;
  const int k = plist.Ascii(kKey);
  const int v = plist.Ascii("com.dorvane.tesvar");
  int chain = plist.Array({v});
  for (int i = 1; i < shared; ++i) chain = plist.Array({chain});
  int outer = chain;
  for (int i = 0; i < more; ++i) outer = plist.Array({outer});
  return plist.Bytes(plist.Dict(
      {{k, v}, {plist.Ascii("x"), chain}, {plist.Ascii("y"), outer}}));
}

// The identifier list with an array that refers |refs| times to the
// identifier string: 5 + |refs| objects once every reference is counted.
std::string WideBinary(int refs) {
  BinaryPlist plist;
  const int k = plist.Ascii(kKey);
  const int v = plist.Ascii("com.dorvane.tesvar");
  const int wide = plist.Array(std::vector<int>(refs, v));
  return plist.Bytes(plist.Dict({{k, v}, {plist.Ascii("x"), wide}}));
}

// The identifier list padded with a data object to exactly |size| bytes.
std::string BinaryOfSize(std::size_t size) {
  const auto build = [](std::size_t padding) {
    BinaryPlist plist;
    const int k = plist.Ascii(kKey);
    const int v = plist.Ascii("com.dorvane.tesvar");
    // Data, with its count in four bytes whatever the padding.
    plist.Raw("\x4F\x12" +
              std::string{static_cast<char>(padding >> 24),
                          static_cast<char>(padding >> 16),
                          static_cast<char>(padding >> 8),
                          static_cast<char>(padding)} +
              std::string(padding, 'p'));
    return plist.Bytes(plist.Dict({{k, v}}));
  };
  return build(size - build(0).size());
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

  BinaryPlist utf16_key;
  const int uk2 = utf16_key.Utf16(u"CFBundleIdentifier");
  const std::string utf16_key_list = utf16_key.Bytes(
      utf16_key.Dict({{uk2, utf16_key.Ascii("com.dorvane.tesvar")}}));

  BinaryPlist beyond_ascii;
  const int bk = beyond_ascii.Ascii(kKey);
  const std::string beyond_ascii_list = beyond_ascii.Bytes(beyond_ascii.Dict(
      {{bk, beyond_ascii.Utf16(u"tesvar \u00E9\u20AC\U0001F600")}}));

  BinaryPlist lone;
  const int lk = lone.Ascii(kKey);
  const std::string lone_list =
      lone.Bytes(lone.Dict({{lk, lone.Utf16(u"a\xD800 \xDC00")}}));

  BinaryPlist mixed;
  const int mk1 = mixed.Ascii(kKey);
  const int mk2 = mixed.Utf16(u"CFBundleIdentifier");
  const std::string mixed_duplicate_list =
      mixed.Bytes(mixed.Dict({{mk1, mixed.Ascii("com.dorvane.tesvar")},
                              {mk2, mixed.Ascii("com.other")}}));

  BinaryPlist integer_key;
  const int ikk = integer_key.Ascii(kKey);
  const int iki = integer_key.Integer(7);
  const std::string integer_key_list = integer_key.Bytes(integer_key.Dict(
      {{ikk, integer_key.Ascii("com.dorvane.tesvar")}, {iki, iki}}));

  BinaryPlist nested_integer_key;
  const int nk = nested_integer_key.Ascii(kKey);
  const int ni = nested_integer_key.Integer(7);
  const std::string nested_integer_key_list =
      nested_integer_key.Bytes(nested_integer_key.Dict(
          {{nk, nested_integer_key.Ascii("com.dorvane.tesvar")},
           {nested_integer_key.Ascii("x"),
            nested_integer_key.Dict({{ni, ni}})}}));

  BinaryPlist out_of_range;
  const int ok = out_of_range.Ascii(kKey);
  const std::string out_of_range_list = out_of_range.Bytes(
      out_of_range.Dict({{ok, out_of_range.Ascii("com.dorvane.tesvar")},
                         {out_of_range.Ascii("x"), 40}}));

  BinaryPlist bad_top;
  const int tk = bad_top.Ascii(kKey);
  bad_top.Dict({{tk, bad_top.Ascii("com.dorvane.tesvar")}});
  const std::string bad_top_list = bad_top.Bytes(3);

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
      {"binary utf-16 key", utf16_key_list, "com.dorvane.tesvar"},
      {"binary utf-16 beyond ASCII", beyond_ascii_list,
       "tesvar \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"binary lone surrogates", lone_list, "a\xEF\xBF\xBD \xEF\xBF\xBD"},
      {"binary longer key", BinaryId("CFBundleIdentifierX", "com.x"),
       std::nullopt},
      {"binary shorter key", BinaryId("CFBundleIdentifie", "com.x"),
       std::nullopt},
      {"binary key given as ASCII and UTF-16", mixed_duplicate_list,
       std::nullopt},
      {"binary key that is no string", integer_key_list, std::nullopt},
      {"binary nested key that is no string", nested_integer_key_list,
       std::nullopt},
      {"binary reference out of range", out_of_range_list, std::nullopt},
      {"binary top out of range", bad_top_list, std::nullopt},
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

TEST(TopLevelString, ComparesTheKeyAskedForAtFullLength) {
  const std::string_view key_with_nul("CFBundleIdentifier\0x", 20);
  const std::string lists[] = {XmlId("com.dorvane.tesvar"),
                               BinaryId(kKey, "com.dorvane.tesvar")};
  for (const std::string& list : lists) {
    EXPECT_EQ(TopLevelString(list, key_with_nul), std::nullopt) << list;
    EXPECT_EQ(TopLevelString(list, kKey), "com.dorvane.tesvar") << list;
  }
  EXPECT_EQ(TopLevelString(BinaryId(std::string(key_with_nul), "com.x"),
                           key_with_nul),
            "com.x");
}

TEST(TopLevelString, ReadsBinaryListsWithEveryKindOfValueAndNoOther) {
  const std::string four(4, '\x01'), eight(8, '\x01'), sixteen(16, '\x01'),
      thirty_two(32, '\x01'), fifteen_zeros(15, '\0');
  const struct {
    const char* name;
    std::string value;  // Object 4, beside the identifier.
    bool read;          // Whether the identifier is then read.
  } cases[] = {
      {"false", "\x08", true},
      {"true", "\x09", true},
      {"1-byte integer", "\x10\x07", true},
      {"16-byte integer", "\x14" + sixteen, true},
      {"4-byte real", "\x22" + four, true},
      {"8-byte real", "\x23" + eight, true},
      {"date", "\x33" + eight, true},
      {"data", std::string("\x42") + "ab", true},
      {"data, counted in a byte that follows",
       std::string("\x4F\x10\x02") + "ab", true},
      {"uid", "\x80\x01", true},
      {"uid of 2^32 - 1", "\x83\xFF\xFF\xFF\xFF", true},
      {"uid of 2^32 - 1 in 8 bytes",
       std::string("\x87\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 9), true},
      {"uid of 2^32", std::string("\x84\x01\x00\x00\x00\x00", 6), false},
      {"uid of 2^64 - 1", "\x87\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false},
      {"ASCII string", std::string("\x52") + "ab", true},
      {"UTF-16 string", std::string("\x61\x00\x41", 3), true},
      {"empty UTF-16 string", "\x60", true},
      {"empty array", "\xA0", true},
      {"set of the identifier", std::string("\xC1\x00\x02", 3), true},
      {"empty dictionary", "\xD0", true},
      {"null", std::string(1, '\0'), false},
      {"fill", "\x0F", false},
      {"simple value of no kind", "\x01", false},
      {"kind 7", "\x70", false},
      {"kind 9", "\x90", false},
      {"kind B", "\xB0", false},
      {"kind E", "\xE0", false},
      {"kind F", "\xF0", false},
      {"32-byte integer", "\x15" + thirty_two, false},
      {"2-byte real", "\x21\x01\x01", false},
      {"4-byte date", "\x32" + four, false},
      {"integer past the table", "\x13\x01", false},
      {"string past the table", std::string("\x55") + "abc", false},
      {"UTF-16 past the table", std::string("\x62\x00\x41\x00", 4), false},
      {"count that is no integer", "\x5F\x22" + four, false},
      {"count of 16 bytes", "\x5F\x14" + fifteen_zeros + "\x02" + "ab", false},
      {"count past the table", std::string("\x5F\x11\x00", 3), false},
      {"array past the table", std::string("\xA2\x00\x02", 3), false},
      {"array with a reference out of range", std::string("\xA1\x00\x05", 3),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TopLevelString(BinaryIdBeside(c.value), kKey),
              c.read ? std::optional<std::string>("com.dorvane.tesvar")
                     : std::nullopt)
        << c.name;
  }
}

// Each limit, at what it lets through and one step past it.
TEST(TopLevelString, LimitsHoldToTheLastStep) {
  const std::string xml = XmlId("com.dorvane.tesvar");
  const Case cases[] = {
      {"xml of the largest size",
       xml + std::string(kMaxInfoPlistBytes - xml.size(), ' '),
       "com.dorvane.tesvar"},
      {"xml one byte larger",
       xml + std::string(kMaxInfoPlistBytes - xml.size() + 1, ' '),
       std::nullopt},
      {"binary of the largest size", BinaryOfSize(kMaxInfoPlistBytes),
       "com.dorvane.tesvar"},
      {"binary one byte larger", BinaryOfSize(kMaxInfoPlistBytes + 1),
       std::nullopt},
      // The plist and dict elements, then the arrays.
      {"xml nested as deep as allowed", DeepXml(kMaxPlistDepth - 2),
       "com.dorvane.tesvar"},
      {"xml nested one deeper", DeepXml(kMaxPlistDepth - 1), std::nullopt},
      // The top dictionary, then the arrays.
      {"binary nested as deep as allowed", DeepBinary(kMaxPlistDepth - 1),
       "com.dorvane.tesvar"},
      {"binary nested one deeper", DeepBinary(kMaxPlistDepth), std::nullopt},
      {"binary sharing nested as deep as allowed",
       SharedDeepBinary(40, kMaxPlistDepth - 41), "com.dorvane.tesvar"},
      {"binary sharing nested one deeper",
       SharedDeepBinary(40, kMaxPlistDepth - 40), std::nullopt},
      {"binary expanding to as many objects as allowed",
       WideBinary(kMaxPlistObjects - 5), "com.dorvane.tesvar"},
      {"binary expanding to one more", WideBinary(kMaxPlistObjects - 4),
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

  BinaryPlist self;
  const int array = self.Reserve();
  self.Set(array, self.ArrayBody({array}));
  const int sk1 = self.Ascii(kKey);
  const std::string self_holding_array = self.Bytes(self.Dict(
      {{sk1, self.Ascii("com.dorvane.tesvar")}, {self.Ascii("x"), array}}));

  BinaryPlist self_top;
  const int top = self_top.Reserve();
  const int tk = self_top.Ascii(kKey);
  const int tv = self_top.Ascii("com.dorvane.tesvar");
  self_top.Set(top, self_top.DictBody({{tk, tv}, {self_top.Ascii("x"), top}}));
  const std::string self_holding_top = self_top.Bytes(top);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TopLevelString(self_holding_array, kKey), std::nullopt);
  EXPECT_EQ(TopLevelString(self_holding_top, kKey), std::nullopt);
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
  // As deep as 1 MiB holds: each level a one-byte marker, a three-byte
  // reference and a four-byte offset.
  const std::string deepest_binary = DeepBinary(130000, 3);
  ASSERT_LE(deepest_binary.size(), kMaxInfoPlistBytes);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TopLevelString(binary, kKey), std::nullopt);
  EXPECT_EQ(TopLevelString(deepest_binary, kKey), std::nullopt);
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
