#include "platform/sim/plist.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/sim/io.h"

namespace sim {
namespace {

constexpr std::string_view kBinaryMagic = "bplist00";

// ---- Binary property lists ----------------------------------------------
//
// A binary list is read here, in one bounded pass, and never handed to the
// property-list library. The library's binary parser (libplist 2.2, as Debian
// 12 ships it) has no limit that can be set: it recurses once per level of
// nesting, so that a list of 990 KB nesting 110,000 levels deep overflows an
// 8 MiB stack; it parses a shared object anew at every reference, so that a
// few hundred bytes stand for 2^40 objects; and it cuts an ASCII string at
// its first NUL, where CoreFoundation keeps the string whole. Bounding it
// would take a check of the whole list first, and so two parsers that could
// disagree about what the list holds.
//
// The list is a table of objects that refer to each other by index. Every
// object reachable from the top is checked once, and what was found is kept,
// so that a shared object costs one visit however often it is referred to.
// Only containers are recursed into, never deeper than kMaxPlistDepth.
class BinaryList {
 public:
  // False unless |data| ends in a trailer that places a table of objects
  // inside it.
  bool Open(std::string_view data) {
    constexpr std::size_t kTrailer = 32;
    if (data.size() < kBinaryMagic.size() + kTrailer) return false;
    data_ = data;
    const std::size_t trailer = data.size() - kTrailer;
    offset_size_ = static_cast<uint8_t>(data[trailer + 6]);
    ref_size_ = static_cast<uint8_t>(data[trailer + 7]);
    objects_ = Number(trailer + 8, 8);
    top_ = Number(trailer + 16, 8);
    const uint64_t table = Number(trailer + 24, 8);
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8)
      return false;
    if (table < kBinaryMagic.size() || table > trailer) return false;
    table_ = static_cast<std::size_t>(table);
    return objects_ > 0 && objects_ <= (trailer - table_) / offset_size_ &&
           top_ < objects_;
  }

  // Whether every object reachable from the top is well formed, every
  // dictionary's keys are strings, and the whole has no cycle and stays
  // within kMaxPlistDepth and kMaxPlistObjects.
  bool WithinLimits() const {
    // At most one per offset in the table, itself inside the 1 MiB read.
    std::vector<Measure> measures(static_cast<std::size_t>(objects_));
    return MeasureObject(top_, 0, measures);
  }

  // The string under |key| in the top-level dictionary, at full length.
  // Absent when the top is no dictionary, the key is missing or given twice,
  // or its value is no string.
  std::optional<std::string> TopLevelString(std::string_view key) const {
    const std::optional<Object> top = ObjectAt(top_);
    if (!top || top->type != kDict) return std::nullopt;
    std::optional<std::string> value;
    bool found = false;
    for (uint64_t i = 0; i < top->count; ++i) {
      if (String(Ref(*top, i)) != key) continue;
      if (found) return std::nullopt;  // Given twice, it names no one value.
      found = true;
      value = String(Ref(*top, top->count + i));
    }
    return value;
  }

 private:
  // An object's kind, the high half of its first byte.
  enum Type : uint8_t {
    kSimple = 0x0,  // false (0x08) and true (0x09); no null, no fill
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAscii = 0x5,
    kUtf16 = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kSet = 0xC,
    kDict = 0xD,  // Its keys' references, then its values'.
  };
  struct Object {
    uint8_t type;
    uint64_t count;    // Bytes, UTF-16 units or entries; else the low half.
    std::size_t body;  // Where its bytes or references begin.
    uint64_t refs;     // References it holds.
  };
  // What one object and everything it refers to come to.
  struct Measure {
    uint32_t objects = 0;  // Shared ones as often as referred to; 0: unseen.
    uint8_t depth = 0;     // Containers on the deepest path, itself included.
    uint8_t type = 0;
    bool open = false;  // Its references are being followed.
  };

  uint64_t Number(std::size_t offset, std::size_t size) const {
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
      value = (value << 8) | static_cast<uint8_t>(data_[offset + i]);
    return value;
  }

  uint64_t Ref(const Object& object, uint64_t i) const {
    return Number(object.body + static_cast<std::size_t>(i) * ref_size_,
                  ref_size_);
  }

  // The object at |index| of the table, when it is of a known kind and fits
  // before the table.
  std::optional<Object> ObjectAt(uint64_t index) const {
    const uint64_t offset = Number(
        table_ + static_cast<std::size_t>(index) * offset_size_, offset_size_);
    if (offset < kBinaryMagic.size() || offset >= table_) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(data_[offset]);
    Object object{static_cast<uint8_t>(marker >> 4),
                  static_cast<uint64_t>(marker & 0x0F),
                  static_cast<std::size_t>(offset) + 1, 0};
    const uint64_t low = object.count;
    std::size_t unit = 0;   // Bytes per element, for a counted object.
    std::size_t fixed = 0;  // Bytes of any other.
    switch (object.type) {
      case kSimple:
        if (low != 0x8 && low != 0x9) return std::nullopt;
        break;
      case kInteger:
        if (low > 4) return std::nullopt;
        fixed = std::size_t{1} << low;
        break;
      case kReal:
        if (low != 2 && low != 3) return std::nullopt;
        fixed = std::size_t{1} << low;
        break;
      case kDate:
        if (low != 3) return std::nullopt;
        fixed = 8;
        break;
      case kUid:
        fixed = low + 1;
        break;
      case kData:
      case kAscii:
        unit = 1;
        break;
      case kUtf16:
        unit = 2;
        break;
      case kArray:
      case kSet:
        unit = ref_size_;
        break;
      case kDict:
        unit = 2 * std::size_t{ref_size_};
        break;
      default:
        return std::nullopt;
    }
    if (unit != 0 && low == 0x0F) {
      // A count of 15 or more follows as an integer of 1 to 8 bytes.
      if (object.body == table_) return std::nullopt;
      const uint8_t count_marker = static_cast<uint8_t>(data_[object.body]);
      if (count_marker >> 4 != kInteger || (count_marker & 0x0F) > 3)
        return std::nullopt;
      const std::size_t size = std::size_t{1} << (count_marker & 0x0F);
      if (size >= table_ - object.body) return std::nullopt;
      object.count = Number(object.body + 1, size);
      object.body += 1 + size;
    }
    const std::size_t room = table_ - object.body;
    if (unit != 0 ? object.count > room / unit : fixed > room)
      return std::nullopt;
    // A uid is at most 2^32 - 1, in however many bytes.
    for (std::size_t i = 0; object.type == kUid && i + 4 < fixed; ++i)
      if (data_[object.body + i] != 0) return std::nullopt;
    if (object.type == kArray || object.type == kSet)
      object.refs = object.count;
    if (object.type == kDict) object.refs = 2 * object.count;
    return object;
  }

  // Measures the object at |index|, inside |level| containers, and all it
  // refers to, into |measures|; false as soon as something is refused.
  bool MeasureObject(uint64_t index, int level,
                     std::vector<Measure>& measures) const {
    Measure& measure = measures[static_cast<std::size_t>(index)];
    if (measure.open) return false;        // It refers to itself.
    if (measure.objects > 0) return true;  // Shared, and measured already.
    const std::optional<Object> object = ObjectAt(index);
    if (!object) return false;
    const bool container =
        object->type == kArray || object->type == kSet || object->type == kDict;
    if (container && level == kMaxPlistDepth) return false;
    measure = {1, 0, object->type, true};
    for (uint64_t i = 0; i < object->refs; ++i) {
      const uint64_t child = Ref(*object, i);
      if (child >= objects_ || !MeasureObject(child, level + 1, measures))
        return false;
      const Measure& inner = measures[static_cast<std::size_t>(child)];
      if (object->type == kDict && i < object->count && inner.type != kAscii &&
          inner.type != kUtf16)
        return false;  // A key that is no string.
      measure.objects += inner.objects;
      if (measure.objects > kMaxPlistObjects) return false;
      measure.depth = std::max(measure.depth, inner.depth);
    }
    if (container) ++measure.depth;
    // A shared container measured before, higher up, may stand deeper here.
    if (level + measure.depth > kMaxPlistDepth) return false;
    measure.open = false;
    return true;
  }

  // A string object as UTF-8, at full length; absent for any other object.
  std::optional<std::string> String(uint64_t index) const {
    const std::optional<Object> object = ObjectAt(index);
    if (!object) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(object->count);
    if (object->type == kAscii)
      return std::string(data_.substr(object->body, count));
    if (object->type != kUtf16) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      uint32_t c = static_cast<uint32_t>(Number(object->body + 2 * i, 2));
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
        const uint32_t low =
            static_cast<uint32_t>(Number(object->body + 2 * i + 2, 2));
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // A lone surrogate.
      AppendUtf8(c, &out);
    }
    return out;
  }

  static void AppendUtf8(uint32_t c, std::string* out) {
    static constexpr uint8_t kLead[] = {0x00, 0xC0, 0xE0, 0xF0};
    const int extra = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    out->push_back(static_cast<char>(kLead[extra] | (c >> (6 * extra))));
    for (int i = extra - 1; i >= 0; --i)
      out->push_back(static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F)));
  }

  std::string_view data_;
  uint8_t offset_size_ = 0;
  uint8_t ref_size_ = 0;
  uint64_t objects_ = 0;  // In the offset table.
  uint64_t top_ = 0;
  std::size_t table_ = 0;  // Where the offset table begins.
};

// ---- XML property lists ---------------------------------------------------

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.' || c == '-';
}

bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A conservative scan of the markup: element nesting within kMaxPlistDepth,
// no NUL, and attributes only on the plist element, as in every real
// Info.plist. Anything it cannot account for is rejected, so that the
// library's parser never sees deeper nesting than counted here.
bool XmlWithinLimits(std::string_view data) {
  if (data.find('\0') != std::string_view::npos) return false;
  int depth = 0;
  std::size_t i = 0;
  while ((i = data.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = data.substr(i);
    std::string_view open, close;
    if (rest.starts_with("<!--")) {
      open = "<!--", close = "-->";
    } else if (rest.starts_with("<![CDATA[")) {
      open = "<![CDATA[", close = "]]>";
    } else if (rest.starts_with("<?")) {
      open = "<?", close = "?>";
    } else if (rest.starts_with("<!")) {
      open = "<!", close = ">";
    }
    if (!open.empty()) {
      // Markup inside is refused outright, so that no reading of where the
      // construct ends can hide a tag from this count.
      const std::size_t body = i + open.size();
      const std::size_t end = data.find(close, body);
      if (end == std::string_view::npos ||
          data.substr(body, end - body).find('<') != std::string_view::npos)
        return false;
      i = end + close.size();
      continue;
    }
    const std::size_t end = data.find('>', i);
    if (end == std::string_view::npos) return false;
    std::string_view tag = data.substr(i + 1, end - i - 1);
    i = end + 1;
    if (tag.starts_with('/')) {
      if (--depth < 0) return false;
      continue;
    }
    const bool self_closing = tag.ends_with('/');
    if (self_closing) tag.remove_suffix(1);
    std::size_t name_end = 0;
    while (name_end < tag.size() && IsNameChar(tag[name_end])) ++name_end;
    if (name_end == 0) return false;
    const std::string_view name = tag.substr(0, name_end);
    const std::string_view attributes = tag.substr(name_end);
    if (name == "plist") {
      if (attributes.find('<') != std::string_view::npos) return false;
    } else if (!IsBlank(attributes)) {
      return false;
    }
    if (!self_closing && ++depth > kMaxPlistDepth) return false;
  }
  return true;
}

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

std::optional<std::string> TopLevelStringFromXml(std::string_view data,
                                                 std::string_view key) {
  if (!XmlWithinLimits(data)) return std::nullopt;
  plist_t root = nullptr;
  plist_from_xml(data.data(), static_cast<uint32_t>(data.size()), &root);
  const PlistPtr owner(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  // Markup cannot hold a NUL (the scan refuses one), so no key in it has
  // one; any other key compares whole as a C string.
  if (key.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string key_string(key);
  plist_t value = plist_dict_get_item(root, key_string.c_str());
  if (!value || plist_get_node_type(value) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* chars = plist_get_string_ptr(value, &length);
  if (!chars) return std::nullopt;
  return std::string(chars, static_cast<std::size_t>(length));
}

std::optional<std::string> TopLevelStringFromBinary(std::string_view data,
                                                    std::string_view key) {
  BinaryList list;
  if (!list.Open(data) || !list.WithinLimits()) return std::nullopt;
  return list.TopLevelString(key);
}

}  // namespace

std::optional<std::string> TopLevelString(std::string_view data,
                                          std::string_view key) {
  if (data.size() > kMaxInfoPlistBytes) return std::nullopt;
  if (data.starts_with(kBinaryMagic))
    return TopLevelStringFromBinary(data, key);
  return TopLevelStringFromXml(data, key);
}

std::optional<std::string> InfoPlistStringIn(int fd, std::string_view key) {
  // The file and the binary reader's table of its objects take memory in
  // proportion to its size, up to a few MiB: a system out of memory gives
  // no identifier rather than an end of the tool.
  try {
    std::string data;
    if (ReadAll(fd, kMaxInfoPlistBytes, &data) != 0) return std::nullopt;
    return TopLevelString(data, key);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             std::string_view key) {
  int error = 0;
  const int fd = OpenRegularFileAt(dirfd, path, &error);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> value = InfoPlistStringIn(fd, key);
  close(fd);
  return value;
}

}  // namespace sim
