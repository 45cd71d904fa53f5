// The simulated Mac's Info.plist reader (plist.h): how CoreFoundation
// chooses between a binary and an XML list and finds an XML list's encoding
// (_CFPropertyListCreateWithData and encodingForXMLData, CFPropertyList.c),
// and its strings' UTF-8 (CFStringEncodings.c, CFBuiltinConverters.c).

#include "platform/sim/plist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/sim/io.h"
#include "platform/sim/plist_readers.h"

namespace sim {
namespace plist {
namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// UTF-8 sequences as __CFIsLegalUTF8 takes them: no overlong form, no
// surrogate, nothing past U+10FFFF; the length from the first byte.
std::size_t SequenceLength(uint8_t lead) {
  return lead < 0xC0   ? 1
         : lead < 0xE0 ? 2
         : lead < 0xF0 ? 3
         : lead < 0xF8 ? 4
                       : 5;
}
bool IsLegalSequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = byte(0);
  if (s.size() > 4 || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
    return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if ((byte(i) & 0xC0) != 0x80) return false;
  return s.size() < 2 || !((lead == 0xE0 && byte(1) < 0xA0) ||
                           (lead == 0xED && byte(1) > 0x9F) ||
                           (lead == 0xF0 && byte(1) < 0x90) ||
                           (lead == 0xF4 && byte(1) > 0x8F));
}

// |bytes| of UTF-16 (|little| or big-endian) or of UTF-32BE or LE, as
// CFStringCreateWithBytes makes a string of them, then in UTF-8 as
// _createUTF8DataFromString converts it: up to a lone surrogate.
bool Utf16ToUtf8(std::string_view bytes, bool little, std::string* out) {
  if (bytes.size() == 1) return false;
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<uint8_t>(bytes[i + !little]);
    const auto hi = static_cast<uint8_t>(bytes[i + little]);
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  EncodeUtf8(units, out);
  return true;
}
bool Utf32ToUtf8(std::string_view bytes, bool little, std::string* out) {
  if (!bytes.empty() && bytes.size() < 4) return false;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    char32_t c = 0;
    for (std::size_t k = 0; k < 4; ++k)
      c = c << 8 | static_cast<uint8_t>(bytes[i + (little ? 3 - k : k)]);
    if (c > 0x10FFFF || IsSurrogate(c)) return false;
    AppendUtf8(c, out);
  }
  return true;
}

// |name| as ICU compares converter names (ucnv_compareNames), which
// CoreFoundation asks after its own table: ASCII letters in lower case and
// digits, nothing else, and no zero that starts a number.
std::string IcuName(std::string_view name) {
  std::string out;
  bool after_digit = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool digit = c >= '0' && c <= '9';
    const bool next_digit =
        i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9';
    if (c == '0' && !after_digit && next_digit) continue;
    if (digit) {
      after_digit = true;
      out.push_back(c);
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
      after_digit = false;
      out.push_back(static_cast<char>(c | 0x20));
    } else {
      after_digit = false;
    }
  }
  return out;
}

// Whether |name| is "UTF-8" in any case.
bool IsUtf8Name(std::string_view name) {
  return name.size() == 5 && name[3] == '-' && name[4] == '8' &&
         (name[0] | 0x20) == 'u' && (name[1] | 0x20) == 't' &&
         (name[2] | 0x20) == 'f';
}

// Whether the XML declaration at the start of |data| leaves it in UTF-8
// (encodingForXMLData): no declaration, or one naming UTF-8, as "UTF-8" in
// any case or another name ICU knows it by ("utf8", "UTF_8"), both of which
// CoreFoundation reads as they stand. Any other name refuses the list here
// (README, "What it leaves out").
bool DeclaresUtf8(std::string_view data) {
  if (!data.starts_with("<?xml")) return true;
  std::size_t i = 5;
  while (i < data.size()) {
    const char c = data[i++];
    if (c == '?' || c == '>') return true;
    // CoreFoundation gives up this close to the end.
    if (i + 8 >= data.size()) return false;
    if (c == 'e' && data.substr(i, 8) == "ncoding=") break;
  }
  i += 8;
  if (i >= data.size()) return true;
  const char quote = data[i];
  const std::size_t end = data.find(quote, i + 1);
  if ((quote != '"' && quote != '\'') || end == data.npos) return true;
  std::string_view name = data.substr(i + 1, end - i - 1);
  if (IsUtf8Name(name)) return true;
  // CoreFoundation hands the name on as a C string in its 8-bit encoding:
  // one beyond ASCII is up to that encoding (ASCII where it was tried, so
  // refused; a Mac's is not known, so refused here too), and the rest is cut
  // at a NUL.
  for (const char c : name)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  name = name.substr(0, name.find('\0'));
  // CoreFoundation's own table knows "utf-8" in any case; ICU, asked then,
  // takes no name of 60 bytes or more (UCNV_MAX_CONVERTER_NAME_LENGTH).
  return IsUtf8Name(name) || (name.size() < 60 && IcuName(name) == "utf8");
}

// The XML list |data| in UTF-8, as encodingForXMLData reads its encoding: a
// byte-order mark of UTF-32, UTF-8 or UTF-16, a NUL in its first two bytes
// (UTF-16 in the Mac's own byte order, little-endian, after those two), or
// the XML declaration.
bool XmlText(std::string_view data, std::string* out) {
  const auto starts = [&](std::string_view mark, std::size_t longer_than) {
    return data.size() > longer_than && data.starts_with(mark);
  };
  using namespace std::string_view_literals;
  if (starts("\0\0\xFE\xFF"sv, 4))
    return Utf32ToUtf8(data.substr(4), false, out);
  if (starts("\xFF\xFE\0\0"sv, 4))
    return Utf32ToUtf8(data.substr(4), true, out);
  if (starts("\xEF\xBB\xBF", 3)) return *out = data.substr(3), true;
  if (starts("\xFF\xFE", 2)) return Utf16ToUtf8(data.substr(2), true, out);
  if (starts("\xFE\xFF", 2)) return Utf16ToUtf8(data.substr(2), false, out);
  if (data.size() > 2 && (data[0] == '\0' || data[1] == '\0'))
    return Utf16ToUtf8(data.substr(2), true, out);
  if (data.size() < 5 || DeclaresUtf8(data)) return *out = data, true;
  return false;
}

}  // namespace

void AppendUtf8(char32_t c, std::string* out) {
  const auto put = [&](uint32_t byte) {
    out->push_back(static_cast<char>(byte));
  };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6), put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12), put(0x80 | (c >> 6 & 0x3F)), put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18), put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F)), put(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(char32_t c, std::u16string* units) {
  if (c < 0x10000) {
    units->push_back(static_cast<char16_t>(c));
  } else {
    units->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    units->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

bool DecodeUtf8(std::string_view bytes, std::u16string* out) {
  out->clear();
  bool ascii = true;
  for (const char c : bytes) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  // Only a string beyond ASCII is decoded, and so loses a leading U+FEFF.
  if (!ascii && bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const std::size_t length = SequenceLength(lead);
    if (length > bytes.size() - i) return false;
    if (!IsLegalSequence(bytes.substr(i, length))) {
      // "We need to allow 0xA9 (copyright in MacRoman and Unicode)".
      if (lead != 0xA9) return false;
      out->push_back(u'\xFFFD');
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
      c = c << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
    AppendUtf16(c, out);
    i += length;
  }
  return true;
}

bool EncodeUtf8(std::u16string_view units, std::string* out) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (IsSurrogate(c))
      return false;
    AppendUtf8(c, out);
  }
  return true;
}

}  // namespace plist

std::optional<std::string> TopLevelString(std::string_view data,
                                          const char* key) {
  if (data.size() > kMaxInfoPlistBytes) return std::nullopt;
  const std::u16string wanted(key, key + std::char_traits<char>::length(key));
  std::optional<std::u16string> value;
  std::string text;
  // A list that begins as a binary one and is none does not parse as XML.
  if (data.starts_with("bplist0"))
    value = plist::BinaryTopString(data, wanted);
  else if (plist::XmlText(data, &text))
    value = plist::XmlTopString(text, wanted);
  // A string with no UTF-8 form (a lone surrogate) is no identifier: the
  // Mac side's UTF-8 of it is empty.
  std::string identifier;
  if (!value || !plist::EncodeUtf8(*value, &identifier)) return std::nullopt;
  return identifier;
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
