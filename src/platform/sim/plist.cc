// The simulated Mac's Info.plist reader (plist.h), on libplist, within the
// limits a real Info.plist never comes near.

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

// Why the limits: libplist 2.2 sets none, recurses once per level and parses
// a shared binary object anew at every reference; real Info.plists hold a few
// dozen containers, and CoreFoundation's writer shares none (CFBinaryPList.c).
constexpr std::string_view kBinaryMagic = "bplist00";

uint64_t Number(std::string_view data, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value = value << 8 | static_cast<uint8_t>(data[at + i]);
  return value;
}

// The containers of the binary list |d| (trailer, offset table, objects of
// a marker byte, a count of 15 on as an integer object, bytes or indexes);
// SIZE_MAX when a container is held twice, held strings copy out more than
// the size limit, or anything points outside the objects.
std::size_t BinaryContainers(std::string_view d) {
  if (d.size() < kBinaryMagic.size() + 32) return SIZE_MAX;
  const std::size_t trailer = d.size() - 32;
  const std::size_t osize = Number(d, trailer + 6, 1),
                    rsize = Number(d, trailer + 7, 1);
  const uint64_t objects = Number(d, trailer + 8, 8);
  const uint64_t top = Number(d, trailer + 16, 8);
  const uint64_t table = Number(d, trailer + 24, 8);
  if (osize - 1 > 7 || rsize - 1 > 7 || table < kBinaryMagic.size() ||
      table > trailer || objects > (trailer - table) / osize || top >= objects)
    return SIZE_MAX;
  // Per object: how often it is held (the top once already), and its bytes
  // of string or data, ~0 for a container.
  std::vector<uint64_t> held(objects), bytes(objects);
  held[top] = 1;
  for (uint64_t i = 0; i < objects; ++i) {
    const uint64_t offset = Number(d, table + i * osize, osize);
    if (offset < kBinaryMagic.size() || offset >= table) return SIZE_MAX;
    const int kind = static_cast<uint8_t>(d[offset]) >> 4;
    // Bytes in a unit of data and of ASCII and UTF-16 strings; indexes in an
    // entry of an array, a set and a dictionary.
    const std::size_t unit = (kind == 4 || kind == 5) + 2 * (kind == 6);
    const std::size_t indexes =
        (kind == 0xA || kind == 0xC) + 2 * (kind == 0xD);
    std::size_t body = offset + 1;
    uint64_t count = d[offset] & 0x0F;
    if (count == 0x0F && unit + indexes != 0) {
      const int log =
          body < table && (d[body] & 0xF0) == 0x10 ? d[body] & 0x0F : 4;
      if (log > 3 || (std::size_t{1} << log) >= table - body) return SIZE_MAX;
      count = Number(d, body + 1, std::size_t{1} << log);
      body += 1 + (std::size_t{1} << log);
    }
    const std::size_t size = unit != 0 ? unit : indexes * rsize;
    if (size != 0 && count > (table - body) / size) return SIZE_MAX;
    bytes[i] = indexes != 0 ? ~uint64_t{0} : count * unit;
    for (uint64_t r = 0; r < count * indexes; ++r) {
      const uint64_t index = Number(d, body + r * rsize, rsize);
      if (index >= objects) return SIZE_MAX;
      ++held[index];
    }
  }
  std::size_t containers = 0;
  uint64_t copied = 0;  // At most 2^40: a million bytes held a million times.
  for (uint64_t i = 0; i < objects; ++i) {
    const bool container = bytes[i] == ~uint64_t{0};
    containers += container;
    copied += container ? 0 : held[i] * bytes[i];
    if ((container && held[i] > 1) || copied > kMaxInfoPlistBytes)
      return SIZE_MAX;
  }
  return containers;
}

// libplist reads a tag's name right after its "<": comments hide none.
std::size_t XmlContainers(std::string_view data) {
  std::size_t containers = 0;
  for (const std::string_view tag : {"<dict", "<array"})
    for (std::size_t at = 0; (at = data.find(tag, at)) != data.npos; ++at)
      ++containers;
  return containers;
}

}  // namespace

std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key) {
  plist_t parsed = nullptr;
  if (data.size() <= kMaxInfoPlistBytes &&
      (data.starts_with(kBinaryMagic)
           ? BinaryContainers(data)
           : XmlContainers(data)) <= kMaxPlistContainers)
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
