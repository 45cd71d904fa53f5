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

// Why the limits: libplist 2.2 (Debian 12) sets none, and lists within the
// size cap crash it (tried): it recurses once per level as it parses a
// binary list and frees any list (130,000 nested binary arrays, 149,000
// unclosed <array> tags overflow the stack), and it parses a binary list's
// shared object anew at every reference (levels each referring twice to the
// next, a 500 KB string referred to 200,000 times exhaust memory). Real
// Info.plists hold a few dozen containers, and CoreFoundation's writer
// shares none ("Do not unique dictionaries or arrays": CFBinaryPList.c).

constexpr std::string_view kBinaryMagic = "bplist00";

bool XmlWithinLimits(std::string_view data) {
  // libplist reads a tag's name right after its "<": comments hide none.
  std::size_t containers = 0;
  for (const std::string_view tag : {"<dict", "<array"})
    for (std::size_t at = 0; (at = data.find(tag, at)) != data.npos; ++at)
      ++containers;
  return containers <= kMaxPlistContainers;
}

uint64_t Number(std::string_view data, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// Whether the binary list |d| keeps to the limits, read as libplist reads
// it: a trailer, a table of offsets, and objects, each a marker byte (kind
// and count; a count of 15 or more follows as an integer object), then its
// bytes or the indexes of the objects it holds.
bool BinaryWithinLimits(std::string_view d) {
  if (d.size() < kBinaryMagic.size() + 32) return false;
  const std::size_t trailer = d.size() - 32;
  const std::size_t osize = Number(d, trailer + 6, 1);
  const std::size_t rsize = Number(d, trailer + 7, 1);
  const uint64_t objects = Number(d, trailer + 8, 8);
  const uint64_t top = Number(d, trailer + 16, 8);
  const uint64_t table = Number(d, trailer + 24, 8);
  if (osize - 1 > 7 || rsize - 1 > 7 || table < kBinaryMagic.size() ||
      table > trailer || objects > (trailer - table) / osize || top >= objects)
    return false;
  struct Object {
    bool container;
    uint64_t refs, bytes;  // Indexes it holds; bytes of a string or data.
    std::size_t body;      // Where its bytes or indexes begin.
  };
  // The object at |index|, when all it counts lies before the table.
  const auto at = [&](uint64_t index) -> std::optional<Object> {
    const uint64_t offset = Number(d, table + index * osize, osize);
    if (offset < kBinaryMagic.size() || offset >= table) return std::nullopt;
    const int kind = static_cast<uint8_t>(d[offset]) >> 4;
    // Bytes in a unit of data and of ASCII and UTF-16 strings; indexes in an
    // entry of an array, a set and a dictionary.
    const std::size_t bytes = (kind == 4 || kind == 5) + 2 * (kind == 6);
    const std::size_t indexes =
        (kind == 0xA || kind == 0xC) + 2 * (kind == 0xD);
    std::size_t body = offset + 1;
    uint64_t count = d[offset] & 0x0F;
    if (count == 0x0F && bytes + indexes != 0) {
      const int log =
          body < table && (d[body] & 0xF0) == 0x10 ? d[body] & 0x0F : 4;
      if (log > 3 || (std::size_t{1} << log) >= table - body)
        return std::nullopt;
      count = Number(d, body + 1, std::size_t{1} << log);
      body += 1 + (std::size_t{1} << log);
    }
    const std::size_t unit = bytes != 0 ? bytes : indexes * rsize;
    if (unit != 0 && count > (table - body) / unit) return std::nullopt;
    return Object{indexes != 0, count * indexes, count * bytes, body};
  };
  std::vector<bool> referred(objects);
  std::size_t containers = 0;
  uint64_t copied = 0;
  for (uint64_t i = 0; i < objects; ++i) {
    const std::optional<Object> object = at(i);
    if (!object || (object->container && ++containers > kMaxPlistContainers))
      return false;
    for (uint64_t r = 0; r < object->refs; ++r) {
      const uint64_t index = Number(d, object->body + r * rsize, rsize);
      const std::optional<Object> held =
          index < objects && index != top ? at(index) : std::nullopt;
      if (!held || (held->container && referred[index]) ||
          (copied += held->bytes) > kMaxInfoPlistBytes)
        return false;
      referred[index] = referred[index] || held->container;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key) {
  plist_t parsed = nullptr;
  if (data.size() <= kMaxInfoPlistBytes &&
      (data.starts_with(kBinaryMagic) ? BinaryWithinLimits(data)
                                      : XmlWithinLimits(data)))
    plist_from_memory(data.data(), static_cast<uint32_t>(data.size()), &parsed);
  const std::unique_ptr<void, void (*)(plist_t)> root(parsed, plist_free);
  const plist_t value = parsed && plist_get_node_type(parsed) == PLIST_DICT
                            ? plist_dict_get_item(parsed, key)
                            : nullptr;
  uint64_t length = 0;
  const char* chars = value && plist_get_node_type(value) == PLIST_STRING
                          ? plist_get_string_ptr(value, &length)
                          : nullptr;
  return chars ? std::optional<std::string>(std::in_place, chars, length)
               : std::nullopt;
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
