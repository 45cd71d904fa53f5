// The binary list reader (plist_readers.h): the checks CoreFoundation makes
// of the trailer (__CFBinaryPlistGetTopLevelInfo) and of every object the
// top reaches (__CFBinaryPlistCreateObjectFiltered), in CFBinaryPList.c.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/plist_readers.h"

namespace sim::plist {
namespace {

constexpr uint64_t kHeaderBytes = 8;  // "bplist0" and any eighth byte.
constexpr uint64_t kTrailerBytes = 32;
constexpr uint64_t kMaxCount = std::numeric_limits<int64_t>::max();

// An object's kind, as far as the top dictionary cares.
enum class Kind { kLeaf, kString, kContainer, kDictionary };

// What the top dictionary is asked: its first entry under |key|.
struct Lookup {
  std::u16string_view key;
  bool found = false;
  std::optional<std::u16string> value;
};

class BinaryReader {
 public:
  explicit BinaryReader(std::string_view data) : d_(data) {}

  std::optional<std::u16string> TopString(std::u16string_view key) {
    uint64_t top = 0;
    if (!Trailer(&top) || Byte(top) >> 4 != 0xD) return std::nullopt;
    Lookup lookup;
    lookup.key = key;
    Kind kind;
    if (!Object(top, 0, &kind, nullptr, &lookup)) return std::nullopt;
    return lookup.value;
  }

 private:
  uint8_t Byte(uint64_t at) const { return static_cast<uint8_t>(d_[at]); }

  // The big-endian number of |size| bytes at |at|: its low 64 bits, as
  // CoreFoundation's _getSizedInt keeps of a wider one.
  uint64_t Number(uint64_t at, uint64_t size) const {
    uint64_t value = 0;
    for (uint64_t i = 0; i < size; ++i) value = value << 8 | Byte(at + i);
    return value;
  }

  uint64_t OffsetOf(uint64_t index) const {
    return Number(table_ + index * int_size_, int_size_);
  }

  // The trailer's checks, each of __CFBinaryPlistGetTopLevelInfo; |top|
  // gets the top object's offset.
  bool Trailer(uint64_t* top) {
    const uint64_t size = d_.size();
    if (size < kTrailerBytes + kHeaderBytes + 1) return false;
    const uint64_t t = size - kTrailerBytes;
    int_size_ = Byte(t + 6);
    ref_size_ = Byte(t + 7);
    objects_ = Number(t + 8, 8);
    const uint64_t top_index = Number(t + 16, 8);
    table_ = Number(t + 24, 8);
    if (objects_ > kMaxCount || table_ > kMaxCount || objects_ < 1 ||
        top_index >= objects_ || table_ < kHeaderBytes + 1 || table_ >= t ||
        int_size_ < 1 || ref_size_ < 1)
      return false;
    // The file is exactly objects, offset table and trailer: nothing
    // between the table and the trailer, nothing cut from either.
    if (objects_ > (t - table_) / int_size_ ||
        objects_ * int_size_ != t - table_)
      return false;
    if ((ref_size_ < 8 && uint64_t{1} << (8 * ref_size_) <= objects_) ||
        (int_size_ < 8 && uint64_t{1} << (8 * int_size_) <= table_))
      return false;
    for (uint64_t i = 0; i < objects_; ++i)
      if (OffsetOf(i) >= table_) return false;
    *top = OffsetOf(top_index);
    if (*top < kHeaderBytes) return false;
    seen_.assign(table_, false);
    return true;
  }

  // The count after the marker at |offset|: the marker's low four bits, or
  // below 15 an integer object after it; |body| gets where the content
  // starts.
  bool Count(uint64_t offset, uint64_t* count, uint64_t* body) const {
    *count = Byte(offset) & 0x0F;
    *body = offset + 1;
    if (*count != 0x0F) return true;
    const uint64_t at = *body;
    if (at >= table_ || Byte(at) >> 4 != 0x1) return false;
    const uint64_t size = uint64_t{1} << (Byte(at) & 0x0F);
    if (size > table_ - at - 1) return false;
    *count = Number(at + 1, size);
    *body = at + 1 + size;
    return *count <= kMaxCount;
  }

  // Whether the |size| bytes at |at| lie within the objects.
  bool Within(uint64_t at, uint64_t size) const {
    return at <= table_ && size <= table_ - at;
  }

  // Checks the object at |offset|, |depth| references below the top, and
  // all it holds, as __CFBinaryPlistCreateObjectFiltered does; |kind| gets
  // its kind, |text| (when given) a string's code units, and |lookup| (the
  // top's only) the entry it asks for.
  bool Object(uint64_t offset, std::size_t depth, Kind* kind,
              std::u16string* text, Lookup* lookup) {
    if (depth > kMaxDepth || offset < kHeaderBytes || offset >= table_)
      return false;
    const uint8_t marker = Byte(offset);
    const uint64_t body = offset + 1;
    *kind = Kind::kLeaf;
    switch (marker >> 4) {
      case 0x0:  // Null, false and true; the fill byte is no object.
        return marker == 0x00 || marker == 0x08 || marker == 0x09;
      case 0x1: {
        const uint64_t size = uint64_t{1} << (marker & 0x0F);
        return Within(body, size) && size <= 16;
      }
      case 0x2:
        return ((marker & 0x0F) == 2 && Within(body, 4)) ||
               ((marker & 0x0F) == 3 && Within(body, 8));
      case 0x3:
        return marker == 0x33 && Within(body, 8);
      case 0x4:
      case 0x5:
      case 0x6:
        return Bytes(offset, kind, text);
      case 0x8: {
        const uint64_t size = (marker & 0x0F) + uint64_t{1};
        return Within(body, size) &&
               Number(body, size) <= std::numeric_limits<uint32_t>::max();
      }
      case 0xA:
      case 0xC:
      case 0xD:
        return Container(offset, depth, kind, lookup);
    }
    return false;
  }

  // Data, and strings of single bytes (read as Latin-1, which
  // CFStringCreateWithBytes makes of kCFStringEncodingASCII) or of UTF-16
  // code units; every byte kept, NUL included.
  bool Bytes(uint64_t offset, Kind* kind, std::u16string* text) const {
    uint64_t count, body;
    const int type = Byte(offset) >> 4;
    if (!Count(offset, &count, &body)) return false;
    const uint64_t unit = type == 0x6 ? 2 : 1;
    if (count > (table_ - body) / unit) return false;
    // CoreFoundation copies UTF-16 out into a buffer that CFAllocatorAllocate
    // gives none of for no bytes (CFBase.c): an empty one refuses the list.
    if (type == 0x6 && count == 0) return false;
    if (type == 0x4) return true;
    *kind = Kind::kString;
    if (text) {
      text->clear();
      for (uint64_t i = 0; i < count; ++i)
        text->push_back(static_cast<char16_t>(Number(body + i * unit, unit)));
    }
    return true;
  }

  // Arrays, sets and dictionaries, each reference checked and followed. A
  // container reached twice is refused: CoreFoundation refuses a cycle, and
  // whether it reads a shared container depends on whether the caller asked
  // for mutable containers, which it parses again at every reference.
  bool Container(uint64_t offset, std::size_t depth, Kind* kind,
                 Lookup* lookup) {
    const bool dictionary = Byte(offset) >> 4 == 0xD;
    uint64_t count, body;
    if (!Count(offset, &count, &body)) return false;
    if (dictionary && count > kMaxCount / 2) return false;
    const uint64_t refs = dictionary ? 2 * count : count;
    if (refs > (table_ - body) / ref_size_ || seen_[offset]) return false;
    seen_[offset] = true;
    *kind = dictionary ? Kind::kDictionary : Kind::kContainer;
    // Of the top dictionary, the index of the first key that is |key|.
    uint64_t match = refs;
    std::u16string key_text;
    for (uint64_t i = 0; i < refs; ++i) {
      const uint64_t index = Number(body + i * ref_size_, ref_size_);
      if (index >= objects_) return false;
      const bool is_key = dictionary && i < count;
      const bool wanted =
          lookup && (is_key ? match == refs : i - count == match);
      Kind held;
      std::u16string value;
      if (!Object(OffsetOf(index), depth + 1, &held,
                  wanted ? (is_key ? &key_text : &value) : nullptr, nullptr))
        return false;
      // Keys are of any kind but a container (_typeIsPlistPrimitive).
      if (is_key && (held == Kind::kContainer || held == Kind::kDictionary))
        return false;
      if (wanted && is_key && held == Kind::kString && key_text == lookup->key)
        match = i;
      if (wanted && !is_key) {
        lookup->found = true;
        if (held == Kind::kString) lookup->value = std::move(value);
      }
    }
    return true;
  }

  std::string_view d_;
  uint64_t int_size_ = 0, ref_size_ = 0, objects_ = 0, table_ = 0;
  // The containers reached so far, by offset, as CoreFoundation knows them.
  std::vector<bool> seen_;
};

}  // namespace

std::optional<std::u16string> BinaryTopString(std::string_view data,
                                              std::u16string_view key) {
  return BinaryReader(data).TopString(key);
}

}  // namespace sim::plist
