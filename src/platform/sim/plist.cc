#include "platform/sim/plist.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sim/io.h"

namespace sim {
namespace {

// libplist 2.2, as Debian 12 ships it, has no limits that can be set, and
// lists within the size cap crash it (tried against that very library): it
// recurses once per level as it parses a binary list and as it frees any
// list (130,000 nested binary arrays overflow an 8 MiB stack, 149,000
// unclosed <array> tags a 4 MiB one), and it parses a shared object of a
// binary list anew at every reference (460 bytes whose every level refers
// twice to the next, or a 500 KB string referred to 200,000 times, exhaust
// memory). So a list may hold at most kMaxPlistContainers dictionaries and
// arrays, which bounds the depth; and a binary list may refer to no
// container twice nor to its top, which leaves no cycle and no shared
// container, and to at most kMaxInfoPlistBytes of strings and data in all.
// Real Info.plists hold a few dozen containers, and CoreFoundation's writer
// shares none ("Do not unique dictionaries or arrays": CFBinaryPList.c).

constexpr std::string_view kBinaryMagic = "bplist00";

bool XmlWithinLimits(std::string_view data) {
  // libplist reads a tag's name right after its "<", so this counts every
  // container it can build, whatever comments may hide.
  std::size_t containers = 0;
  for (const std::string_view tag : {"<dict", "<array"})
    for (std::size_t at = data.find(tag); at != std::string_view::npos;
         at = data.find(tag, at + 1))
      ++containers;
  return containers <= kMaxPlistContainers;
}

uint64_t Number(std::string_view data, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// A binary list as libplist reads it: a trailer, a table of offsets, and
// objects, each a marker byte (kind and count; a count of 15 or more follows
// as an integer object) and then its bytes or the indexes of its objects.
struct BinaryList {
  struct Object {
    bool container;
    uint64_t refs;     // Indexes it holds.
    uint64_t bytes;    // Of a string or data.
    std::size_t body;  // Where its bytes or indexes begin.
  };

  // The object at |index|, when all it counts lies before the table.
  std::optional<Object> At(uint64_t index) const {
    const uint64_t offset =
        Number(data, table + index * offset_size, offset_size);
    if (offset < kBinaryMagic.size() || offset >= table) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(data[offset]);
    const int kind = marker >> 4;
    // Bytes in a unit of data and of ASCII and UTF-16 strings; indexes in an
    // entry of an array, a set and a dictionary.
    const std::size_t bytes = kind == 4 || kind == 5 ? 1 : kind == 6 ? 2 : 0;
    const std::size_t indexes = kind == 0xA || kind == 0xC ? 1
                                : kind == 0xD              ? 2
                                                           : 0;
    std::size_t body = static_cast<std::size_t>(offset) + 1;
    uint64_t count = marker & 0x0F;
    if ((bytes != 0 || indexes != 0) && count == 0x0F) {
      const uint8_t int_marker = body < table ? data[body] : 0;
      const std::size_t size = std::size_t{1} << (int_marker & 0x0F);
      if (int_marker >> 4 != 1 || (int_marker & 0x0F) > 3 ||
          size >= table - body)
        return std::nullopt;
      count = Number(data, body + 1, size);
      body += 1 + size;
    }
    const std::size_t unit = bytes != 0 ? bytes : indexes * ref_size;
    if (unit != 0 && count > (table - body) / unit) return std::nullopt;
    return Object{indexes != 0, count * indexes, count * bytes, body};
  }

  bool WithinLimits() const {
    std::vector<bool> referred(objects);
    std::size_t containers = 0;
    uint64_t copied = 0;
    for (uint64_t i = 0; i < objects; ++i) {
      const std::optional<Object> object = At(i);
      if (!object || (object->container && ++containers > kMaxPlistContainers))
        return false;
      for (uint64_t r = 0; object->container && r < object->refs; ++r) {
        const uint64_t index =
            Number(data, object->body + r * ref_size, ref_size);
        const std::optional<Object> held =
            index < objects && index != top ? At(index) : std::nullopt;
        if (!held || (held->container && referred[index])) return false;
        referred[index] = referred[index] || held->container;
        copied += held->bytes;
        if (copied > kMaxInfoPlistBytes) return false;
      }
    }
    return true;
  }

  std::string_view data;
  std::size_t offset_size, ref_size, table;
  uint64_t objects, top;
};

bool BinaryWithinLimits(std::string_view data) {
  if (data.size() < kBinaryMagic.size() + 32) return false;
  const std::size_t trailer = data.size() - 32;
  const uint64_t table = Number(data, trailer + 24, 8);
  const BinaryList list{data,
                        Number(data, trailer + 6, 1),
                        Number(data, trailer + 7, 1),
                        static_cast<std::size_t>(table),
                        Number(data, trailer + 8, 8),
                        Number(data, trailer + 16, 8)};
  return list.offset_size >= 1 && list.offset_size <= 8 && list.ref_size >= 1 &&
         list.ref_size <= 8 && table >= kBinaryMagic.size() &&
         table <= trailer &&
         list.objects <= (trailer - table) / list.offset_size &&
         list.top < list.objects && list.WithinLimits();
}

}  // namespace

std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key) {
  if (data.size() > kMaxInfoPlistBytes) return std::nullopt;
  plist_t parsed = nullptr;
  const uint32_t size = static_cast<uint32_t>(data.size());
  if (!data.starts_with(kBinaryMagic) ? XmlWithinLimits(data)
                                      : BinaryWithinLimits(data))
    (data.starts_with(kBinaryMagic) ? plist_from_bin : plist_from_xml)(
        data.data(), size, &parsed);
  const std::unique_ptr<void, void (*)(plist_t)> root(parsed, plist_free);
  const plist_t value = parsed && plist_get_node_type(parsed) == PLIST_DICT
                            ? plist_dict_get_item(parsed, key)
                            : nullptr;
  uint64_t length = 0;
  const char* chars = value && plist_get_node_type(value) == PLIST_STRING
                          ? plist_get_string_ptr(value, &length)
                          : nullptr;
  if (!chars) return std::nullopt;
  return std::string(chars, static_cast<std::size_t>(length));
}

std::optional<std::string> InfoPlistStringAt(int dirfd, const std::string& path,
                                             const char* key) {
  // Opened without waiting, so that a FIFO is seen for what it is, unread.
  const int fd = RetryOnEintr([&] {
    return openat(dirfd, path.c_str(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string data;
  const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ReadAll(fd, kMaxInfoPlistBytes, &data) == 0;
  close(fd);
  return read ? TopLevelString(data, key) : std::nullopt;
}

}  // namespace sim
