#include "platform/sim/plist.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/io.h"

namespace sim {
namespace {

constexpr std::string_view kBinaryMagic = "bplist00";

// ---- Binary property lists ----------------------------------------------

// What the scan of a binary list learns: whether it stays within the limits,
// and the strings of its top-level dictionary at their full length.
struct BinaryScan {
  bool top_is_dictionary = false;
  // Key to value; absent for a value that is not a string, or a key that
  // stands more than once.
  std::map<std::string, std::optional<std::string>> top_strings;
};

class BinaryReader {
 public:
  explicit BinaryReader(std::string_view data) : data_(data) {}

  bool Scan(BinaryScan* scan) {
    if (!ReadTrailer()) return false;
    if (!CheckDepthAndSize()) return false;
    return ReadTopDictionary(scan);
  }

 private:
  struct Object {
    uint8_t type = 0;            // High nibble of the marker.
    std::size_t body = 0;        // Offset just past the marker and its count.
    uint64_t count = 0;          // Elements, bytes or UTF-16 units.
    std::vector<uint64_t> refs;  // Children of a container.
  };

  uint64_t ReadBigEndian(std::size_t offset, std::size_t size) const {
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
      value = (value << 8) | static_cast<uint8_t>(data_[offset + i]);
    return value;
  }

  bool ReadTrailer() {
    constexpr std::size_t kTrailer = 32;
    if (data_.size() < kBinaryMagic.size() + kTrailer) return false;
    const std::size_t t = data_.size() - kTrailer;
    offset_size_ = static_cast<uint8_t>(data_[t + 6]);
    ref_size_ = static_cast<uint8_t>(data_[t + 7]);
    num_objects_ = ReadBigEndian(t + 8, 8);
    top_object_ = ReadBigEndian(t + 16, 8);
    const uint64_t table = ReadBigEndian(t + 24, 8);
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 || ref_size_ > 8)
      return false;
    if (num_objects_ == 0 || num_objects_ > data_.size() ||
        top_object_ >= num_objects_)
      return false;
    if (table < kBinaryMagic.size() || table > t ||
        num_objects_ * offset_size_ > t - table)
      return false;
    table_ = static_cast<std::size_t>(table);
    return true;
  }

  // Parses the object at |index|; false when it does not fit the file.
  bool ReadObject(uint64_t index, Object* object) const {
    const uint64_t offset = ReadBigEndian(
        table_ + static_cast<std::size_t>(index) * offset_size_, offset_size_);
    if (offset < kBinaryMagic.size() || offset >= table_) return false;
    std::size_t pos = static_cast<std::size_t>(offset);
    const uint8_t marker = static_cast<uint8_t>(data_[pos++]);
    object->type = marker >> 4;
    object->count = marker & 0x0F;
    object->refs.clear();
    const bool counted = object->type == 0x4 || object->type == 0x5 ||
                         object->type == 0x6 || object->type == 0xA ||
                         object->type == 0xC || object->type == 0xD;
    if (counted && object->count == 0x0F) {
      if (pos >= table_) return false;
      const uint8_t int_marker = static_cast<uint8_t>(data_[pos++]);
      if ((int_marker >> 4) != 0x1 || (int_marker & 0x0F) > 3) return false;
      const std::size_t size = std::size_t{1} << (int_marker & 0x0F);
      if (size > table_ - pos) return false;
      object->count = ReadBigEndian(pos, size);
      pos += size;
    }
    object->body = pos;
    const std::size_t room = table_ - pos;
    switch (object->type) {
      case 0x4:
      case 0x5:
        return object->count <= room;
      case 0x6:
        return object->count <= room / 2;
      case 0xA:
      case 0xC:
      case 0xD: {
        const uint64_t refs =
            object->type == 0xD ? object->count * 2 : object->count;
        if (object->count > room || refs > room / ref_size_) return false;
        object->refs.reserve(static_cast<std::size_t>(refs));
        for (uint64_t i = 0; i < refs; ++i) {
          const uint64_t ref = ReadBigEndian(
              pos + static_cast<std::size_t>(i) * ref_size_, ref_size_);
          if (ref >= num_objects_) return false;
          object->refs.push_back(ref);
        }
        return true;
      }
      default:
        return true;
    }
  }

  // Walks the graph from the top object without recursion. Rejects cycles,
  // nesting deeper than kMaxPlistDepth, and a tree (shared references
  // counted as often as they are referenced) of more than kMaxPlistObjects.
  bool CheckDepthAndSize() const {
    enum : uint8_t { kUnseen, kOpen, kDone };
    std::vector<uint8_t> state(static_cast<std::size_t>(num_objects_), kUnseen);
    std::vector<uint32_t> depth(state.size(), 0);
    std::vector<uint64_t> size(state.size(), 0);
    struct Frame {
      uint64_t index;
      Object object;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({top_object_, {}});
    if (!ReadObject(top_object_, &stack.back().object)) return false;
    state[top_object_] = kOpen;
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.object.refs.size()) {
        const uint64_t child = frame.object.refs[frame.next++];
        if (state[child] == kOpen) return false;  // A cycle.
        if (state[child] == kDone) continue;
        if (stack.size() >= static_cast<std::size_t>(kMaxPlistDepth))
          return false;
        Object object;
        if (!ReadObject(child, &object)) return false;
        state[child] = kOpen;
        stack.push_back({child, std::move(object)});
        continue;
      }
      uint32_t deepest = 0;
      uint64_t total = 1;
      for (uint64_t child : frame.object.refs) {
        deepest = std::max(deepest, depth[child]);
        total += size[child];
        if (total > kMaxPlistObjects) return false;
      }
      const bool container = frame.object.type == 0xA ||
                             frame.object.type == 0xC ||
                             frame.object.type == 0xD;
      depth[frame.index] = deepest + (container ? 1 : 0);
      if (depth[frame.index] > static_cast<uint32_t>(kMaxPlistDepth))
        return false;
      size[frame.index] = total;
      state[frame.index] = kDone;
      stack.pop_back();
    }
    return true;
  }

  // A string object as UTF-8, at full length; absent for other objects.
  std::optional<std::string> ReadString(uint64_t index) const {
    Object object;
    if (!ReadObject(index, &object)) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(object.count);
    if (object.type == 0x5)
      return std::string(data_.substr(object.body, count));
    if (object.type != 0x6) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      uint32_t unit =
          static_cast<uint32_t>(ReadBigEndian(object.body + 2 * i, 2));
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
        const uint32_t low =
            static_cast<uint32_t>(ReadBigEndian(object.body + 2 * i + 2, 2));
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;  // Lone surrogate.
      AppendUtf8(unit, &out);
    }
    return out;
  }

  static void AppendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  bool ReadTopDictionary(BinaryScan* scan) const {
    Object top;
    if (!ReadObject(top_object_, &top)) return false;
    if (top.type != 0xD) return true;
    scan->top_is_dictionary = true;
    const std::size_t count = static_cast<std::size_t>(top.count);
    for (std::size_t i = 0; i < count; ++i) {
      std::optional<std::string> key = ReadString(top.refs[i]);
      if (!key) return false;  // Keys are strings.
      std::optional<std::string> value = ReadString(top.refs[count + i]);
      auto [it, inserted] = scan->top_strings.emplace(*key, value);
      if (!inserted) it->second.reset();  // Ambiguous: no value counts.
    }
    return true;
  }

  std::string_view data_;
  uint8_t offset_size_ = 0;
  uint8_t ref_size_ = 0;
  uint64_t num_objects_ = 0;
  uint64_t top_object_ = 0;
  std::size_t table_ = 0;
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
  // Markup cannot hold a NUL, so the key compares whole as a C string.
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
  BinaryScan scan;
  if (!BinaryReader(data).Scan(&scan) || !scan.top_is_dictionary)
    return std::nullopt;
  // The library must accept the list as a dictionary too. It returns its
  // strings cut at the first NUL, so the value is taken from the scan.
  plist_t root = nullptr;
  plist_from_bin(data.data(), static_cast<uint32_t>(data.size()), &root);
  const PlistPtr owner(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
  const auto it = scan.top_strings.find(std::string(key));
  if (it == scan.top_strings.end()) return std::nullopt;
  return it->second;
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
  std::string data;
  if (ReadAll(fd, kMaxInfoPlistBytes, &data) != 0) return std::nullopt;
  return TopLevelString(data, key);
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
