// The simulated Mac's two Info.plist readers, binary and XML, each with the
// verdicts of CoreFoundation's own (README.md, "Bundles and held folders").
// Strings are kept as CoreFoundation keeps them, in UTF-16 code units, so
// that keys compare as CFEqual compares them. Nothing here throws.
#ifndef TESVAR_PLATFORM_SIM_PLIST_READERS_H_
#define TESVAR_PLATFORM_SIM_PLIST_READERS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim::plist {

// CoreFoundation's deepest nesting on macOS (CFPropertyList_Internal.h).
inline constexpr std::size_t kMaxDepth = 512;

// The string under |key| in the top dictionary of the binary list |data|;
// absent when the list does not parse, its top is no dictionary, or the
// first entry under |key| holds no string.
std::optional<std::u16string> BinaryTopString(std::string_view data,
                                              std::u16string_view key);

// The same of the XML list |text|, already in UTF-8, the last entry under
// |key| counting.
std::optional<std::u16string> XmlTopString(std::string_view text,
                                           std::u16string_view key);

// |bytes| as CFStringCreateWithBytes reads UTF-8: a leading U+FEFF dropped,
// a lone 0xA9 read as U+FFFD, anything else not UTF-8 refused.
bool DecodeUtf8(std::string_view bytes, std::u16string* out);

// |units| in UTF-8 up to its first lone surrogate, as CFStringGetBytes
// converts without a loss byte: false when it stopped there.
bool EncodeUtf8(std::u16string_view units, std::string* out);

// Code point |c| appended to |out| in UTF-8, or to |units| in UTF-16.
void AppendUtf8(char32_t c, std::string* out);
void AppendUtf16(char32_t c, std::u16string* units);

}  // namespace sim::plist

#endif  // TESVAR_PLATFORM_SIM_PLIST_READERS_H_
