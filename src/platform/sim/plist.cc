#include "platform/sim/plist.h"

#include <plist/plist.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/sim/io.h"

namespace sim {
namespace {

// libplist 2.2, as Debian 12 ships it, has no limits that can be set, and
// lists within the size cap crash it (tried against that very library): it
// recurses once per level as it parses a binary list and as it frees any
// list, so that 130,000 nested arrays in a binary list overflow an 8 MiB
// stack, and 149,000 unclosed <array> tags a 4 MiB one (the failed parse
// frees what it built); and it parses a shared object of a binary list anew
// at every reference, so that 460 bytes whose every level refers twice to
// the next, or a 500 KB string referred to 200,000 times, exhaust memory.
// So before the library sees a list, it must hold at most
// kMaxPlistContainers dictionaries and arrays, which bounds its depth (10,000
// levels fit in 1 MiB of stack); and a binary list must refer to no
// container twice nor to the top at all, which leaves no cycle and no shared
// container, and its strings and data copied at every reference must fit in
// kMaxInfoPlistBytes. Real Info.plists hold a few dozen containers, and
// CoreFoundation's writer shares no container ("Do not unique dictionaries
// or arrays": _flattenPlist, CFBinaryPList.c).

constexpr std::string_view kBinaryMagic = "bplist00";

bool XmlWithinLimits(std::string_view data) {
  // The library reads a tag's name right after its "<", so these count
  // every container it can build, whatever comments may hide.
  std::size_t containers = 0;
  for (const std::string_view tag : {"<dict", "<array"}) {
    for (std::size_t at = data.find(tag); at != std::string_view::npos;
         at = data.find(tag, at + 1)) {
      if (++containers > kMaxPlistContainers) return false;
    }
  }
  return true;
}

// A binary list's objects as the library finds them: a table of offsets,
// each object a marker byte (kind and count) and then its bytes or the
// indexes of the objects it holds.
class BinaryList {
 public:
  // False unless |data| ends in a trailer whose table lies inside it.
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
    if (offset_size_ < 1 || offset_size_ > 8 || ref_size_ < 1 ||
        ref_size_ > 8 || table < kBinaryMagic.size() || table > trailer)
      return false;
    table_ = static_cast<std::size_t>(table);
    return objects_ <= (trailer - table_) / offset_size_ && top_ < objects_;
  }

  bool WithinLimits() const {
    std::vector<bool> referred(static_cast<std::size_t>(objects_));
    std::size_t containers = 0;
    uint64_t copied = 0;
    for (uint64_t i = 0; i < objects_; ++i) {
      const std::optional<Object> object = At(i);
      if (!object) return false;
      if (!object->container) continue;
      if (++containers > kMaxPlistContainers) return false;
      for (uint64_t r = 0; r < object->refs; ++r) {
        const uint64_t index = Number(
            object->body + static_cast<std::size_t>(r) * ref_size_, ref_size_);
        const std::optional<Object> held =
            index < objects_ && index != top_ ? At(index) : std::nullopt;
        if (!held) return false;
        if (held->container && referred[index]) return false;
        if (held->container) referred[index] = true;
        if (!held->container) copied += held->bytes;
        if (copied > kMaxInfoPlistBytes) return false;
      }
    }
    return true;
  }

 private:
  struct Object {
    bool container;
    uint64_t refs;     // Indexes it holds.
    uint64_t bytes;    // Of a string or data.
    std::size_t body;  // Where its bytes or indexes begin.
  };

  uint64_t Number(std::size_t at, std::size_t size) const {
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
      value = value << 8 | static_cast<uint8_t>(data_[at + i]);
    return value;
  }

  // The object at |index|, when its count and what it counts lie before the
  // table; anything the library would read otherwise is refused.
  std::optional<Object> At(uint64_t index) const {
    const uint64_t offset = Number(
        table_ + static_cast<std::size_t>(index) * offset_size_, offset_size_);
    if (offset < kBinaryMagic.size() || offset >= table_) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(data_[offset]);
    const uint8_t kind = marker >> 4;
    // Bytes in each counted unit of data, ASCII and UTF-16; indexes in each
    // entry of an array, a set and a dictionary.
    const std::size_t bytes = kind == 4 || kind == 5 ? 1 : kind == 6 ? 2 : 0;
    const std::size_t indexes = kind == 0xA || kind == 0xC ? 1
                                : kind == 0xD              ? 2
                                                           : 0;
    std::size_t body = static_cast<std::size_t>(offset) + 1;
    uint64_t count = marker & 0x0F;
    if ((bytes != 0 || indexes != 0) && count == 0x0F) {
      // A count of 15 or more follows as an integer of 1 to 8 bytes.
      if (body == table_) return std::nullopt;
      const uint8_t count_marker = static_cast<uint8_t>(data_[body]);
      if (count_marker >> 4 != 1 || (count_marker & 0x0F) > 3)
        return std::nullopt;
      const std::size_t size = std::size_t{1} << (count_marker & 0x0F);
      if (size >= table_ - body) return std::nullopt;
      count = Number(body + 1, size);
      body += 1 + size;
    }
    const std::size_t unit = bytes != 0 ? bytes : indexes * ref_size_;
    if (unit != 0 && count > (table_ - body) / unit) return std::nullopt;
    return Object{indexes != 0, count * indexes, count * bytes, body};
  }

  std::string_view data_;
  uint8_t offset_size_ = 0;
  uint8_t ref_size_ = 0;
  uint64_t objects_ = 0;
  uint64_t top_ = 0;
  std::size_t table_ = 0;  // Where the table of offsets begins.
};

struct PlistDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The list parsed by the library, or null when it is refused.
PlistPtr Parse(std::string_view data) {
  plist_t root = nullptr;
  const uint32_t size = static_cast<uint32_t>(data.size());
  if (!data.starts_with(kBinaryMagic)) {
    if (XmlWithinLimits(data)) plist_from_xml(data.data(), size, &root);
    return PlistPtr(root);
  }
  BinaryList list;
  if (list.Open(data) && list.WithinLimits())
    plist_from_bin(data.data(), size, &root);
  return PlistPtr(root);
}

}  // namespace

std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key) {
  if (data.size() > kMaxInfoPlistBytes) return std::nullopt;
  const PlistPtr root = Parse(data);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
    return std::nullopt;
  plist_t value = plist_dict_get_item(root.get(), key);
  if (!value || plist_get_node_type(value) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* chars = plist_get_string_ptr(value, &length);
  if (!chars) return std::nullopt;
  return std::string(chars, static_cast<std::size_t>(length));
}

std::optional<std::string> InfoPlistStringIn(int fd, const char* key) {
  // The file and the library's tree of it take memory in proportion to its
  // size: a system out of memory gives no identifier rather than an end of
  // the tool.
  try {
    std::string data;
    if (ReadAll(fd, kMaxInfoPlistBytes, &data) != 0) return std::nullopt;
    return TopLevelString(data, key);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key) {
  int error = 0;
  const int fd = OpenRegularFileAt(dirfd, path, &error);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> value = InfoPlistStringIn(fd, key);
  close(fd);
  return value;
}

}  // namespace sim
