// The XML list reader (plist_readers.h): CoreFoundation's XML parser's
// rules (parseXMLPropertyList and what it calls, CFPropertyList.c), over
// text already in UTF-8. Every value in the file is checked, whatever key it
// is under; a file is refused at its first fault.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/plist_readers.h"

namespace sim::plist {
namespace {

enum class Kind { kString, kDictionary, kOther };

struct Value {
  Kind kind = Kind::kOther;
  std::u16string text;  // A string's code units.
};

// What the top dictionary is asked: its last entry under |key|.
struct Lookup {
  std::u16string_view key;
  std::optional<std::u16string> value;
};

// What an element's content gave next: an object, the close tag that ends
// the content, or a fault.
enum class Next { kObject, kClose, kFault };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// White space between tags and in a close tag (skipWhitespace).
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// White space before an integer, byte by byte as parseIntegerTag's
// isWhitespace tells it, its quirks included.
bool IsIntegerSpace(std::string_view s, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = byte(at);
  if (b < 0x21 || (b > 0x7E && b < 0xA1)) return true;
  if ((b != 0xE2 && b != 0xE3) || s.size() - at < 3) return false;
  const uint8_t b2 = byte(at + 1), b3 = byte(at + 2);
  if (b == 0xE2 && b2 == 0x80) return (b3 >= 80 && b3 <= 0x8B) || b3 == 0xAF;
  if (b == 0xE2 && b2 == 0x81) return b3 == 0x9F;
  return b == 0xE3 && b2 == 0x80 && b3 == 0x80;
}

// A <real>'s text as parseRealTag takes it: a word for a NaN or an
// infinity, any case, or CFString white space and then a decimal number
// that strtod reads to its end.
bool IsReal(std::u16string_view text) {
  static constexpr std::string_view kWords[] = {
      "nan", "+infinity", "-infinity", "infinity", "-inf", "inf", "+inf"};
  for (const std::string_view word : kWords) {
    bool same = word.size() == text.size();
    for (std::size_t i = 0; same && i < word.size(); ++i)
      same = text[i] == word[i] || (text[i] >= u'A' && text[i] <= u'Z' &&
                                    (text[i] | 0x20) == word[i]);
    if (same) return true;
  }
  std::size_t i = 0;
  const auto space = [](char16_t c) {
    return c < 0x21 || (c > 0x7E && c < 0xA1) || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x3000;
  };
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
    return i > from;
  };
  while (i < text.size() && space(text[i])) ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  const bool whole = digits();
  bool fraction = false;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    fraction = digits();
  }
  if (!whole && !fraction) return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  std::optional<std::u16string> TopString(std::u16string_view key) {
    Lookup lookup;
    lookup.key = key;
    Value top;
    if (!Document(&top, &lookup) || top.kind != Kind::kDictionary)
      return std::nullopt;
    return lookup.value;
  }

 private:
  bool Fault() {
    fault_ = true;
    return false;
  }
  std::size_t Left() const { return s_.size() - p_; }
  bool Ahead(std::string_view text) const {
    return s_.substr(p_).starts_with(text);
  }
  void SkipSpace() {
    while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
  }

  // Past the first "-->" from |from| (skipXMLComment, which does not look
  // at the last three bytes).
  bool SkipComment(std::size_t from) {
    for (std::size_t q = from; q + 3 < s_.size(); ++q)
      if (s_.substr(q, 3) == "-->") return p_ = q + 3, true;
    return Fault();
  }
  // Past the first "?>" from |from| (skipXMLProcessingInstruction).
  bool SkipInstruction(std::size_t from) {
    for (std::size_t q = from; q + 2 < s_.size(); ++q)
      if (s_.substr(q, 2) == "?>") return p_ = q + 2, true;
    return Fault();
  }
  // A DOCTYPE up to its first ">" (skipDTD): one with an internal subset,
  // a "[" before that, is refused.
  bool SkipDoctype() {
    if (!Ahead("DOCTYPE")) return Fault();
    p_ += 7;
    while (p_ < s_.size() && s_[p_] != '[' && s_[p_] != '>') ++p_;
    if (p_ == s_.size() || s_[p_] == '[') return Fault();
    return ++p_, true;
  }

  // Before the top element: white space, comments, processing instructions
  // and a DOCTYPE. What follows the top element is not read.
  bool Document(Value* out, Lookup* lookup) {
    while (!fault_ && p_ < s_.size()) {
      SkipSpace();
      if (p_ + 1 >= s_.size() || s_[p_] != '<') return Fault();
      const char c = s_[++p_];
      if (c == '!' && Ahead("!--"))
        SkipComment(p_ + 4);  // One byte past "<!--", as CoreFoundation does.
      else if (c == '!')
        ++p_, SkipDoctype();
      else if (c == '?')
        SkipInstruction(p_ + 1);
      else
        return Element(0, nullptr, out, lookup);
    }
    return Fault();
  }

  // The next object of an element's content (getContentObject), past
  // white space, comments and processing instructions.
  Next Content(std::size_t depth, bool* is_key, Value* out, Lookup* lookup) {
    if (depth > kMaxDepth) return Fault(), Next::kFault;
    if (is_key) *is_key = false;
    while (!fault_ && p_ < s_.size()) {
      SkipSpace();
      if (p_ + 1 >= s_.size() || s_[p_] != '<') break;
      const char c = s_[++p_];
      if (c == '?') {
        SkipInstruction(p_);
      } else if (c == '!') {
        if (Left() <= 2 || !Ahead("!--")) break;
        SkipComment(p_ + 3);
      } else if (c == '/') {
        --p_;
        return Next::kClose;
      } else {
        return Element(depth, is_key, out, lookup) ? Next::kObject
                                                   : Next::kFault;
      }
    }
    return Fault(), Next::kFault;
  }

  // One element, its tag read up to ">" (parseXMLElement).
  bool Element(std::size_t depth, bool* is_key, Value* out, Lookup* lookup) {
    const std::size_t marker = p_;
    std::size_t length = std::string_view::npos;
    for (; p_ < s_.size() && s_[p_] != '>'; ++p_)
      if (IsSpace(s_[p_]) && length == std::string_view::npos)
        length = p_ - marker;
    if (p_ >= s_.size()) return Fault();
    const bool empty = s_[p_ - 1] == '/';
    if (length == std::string_view::npos) length = p_ - marker - empty;
    ++p_;
    const std::string_view name = s_.substr(marker, length);
    out->kind = Kind::kOther;
    if (name == "plist") return !empty ? PlistTag(depth, out, lookup) : Fault();
    if (name == "array") return empty || ArrayTag(depth + 1);
    if (name == "dict") {
      out->kind = Kind::kDictionary;
      return empty || DictTag(depth + 1, lookup);
    }
    if (name == "key" || name == "string") {
      if (name == "key" && is_key) *is_key = true;
      out->kind = Kind::kString;
      out->text.clear();
      return empty || (StringTag(&out->text) && CloseTag(name));
    }
    if (name == "true" || name == "false") return empty || CloseTag(name);
    if (empty) return Fault();
    if (name == "data") return DataTag();
    if (name == "date") return DateTag();
    if (name == "real") return RealTag();
    if (name == "integer") return IntegerTag();
    return Fault();
  }

  // "</name>", white space allowed before its ">" (checkForCloseTag).
  bool CloseTag(std::string_view name) {
    if (Left() < name.size() + 3 || s_[p_] != '<' || s_[p_ + 1] != '/' ||
        s_.substr(p_ + 2, name.size()) != name)
      return Fault();
    p_ += 2 + name.size();
    SkipSpace();
    if (p_ == s_.size() || s_[p_] != '>') return Fault();
    return ++p_, true;
  }

  // Exactly one object, then </plist> (parsePListTag).
  bool PlistTag(std::size_t depth, Value* out, Lookup* lookup) {
    if (Content(depth, nullptr, out, lookup) != Next::kObject) return Fault();
    Value extra;
    if (Content(depth, nullptr, &extra, nullptr) != Next::kClose)
      return Fault();
    return CloseTag("plist");
  }

  bool ArrayTag(std::size_t depth) {
    Value item;
    Next next;
    while ((next = Content(depth, nullptr, &item, nullptr)) == Next::kObject) {
    }
    return next == Next::kClose && CloseTag("array");
  }

  // Keys, each followed by its value, which may be any object, a <key>
  // included (parseDictTag); of a key given twice the last counts.
  bool DictTag(std::size_t depth, Lookup* lookup) {
    for (;;) {
      bool is_key = false;
      Value key, value;
      const Next next = Content(depth, &is_key, &key, nullptr);
      if (next == Next::kClose) break;
      if (next == Next::kFault || !is_key ||
          Content(depth, nullptr, &value, nullptr) != Next::kObject)
        return Fault();
      if (lookup && key.text == lookup->key)
        lookup->value = value.kind == Kind::kString
                            ? std::optional<std::u16string>(value.text)
                            : std::nullopt;
    }
    return CloseTag("dict");
  }

  // Text, CDATA sections and references up to the next "<" that opens no
  // CDATA, in UTF-8 as CoreFoundation reads it (parseStringTag); a comment
  // there is no CDATA, and refused.
  bool StringTag(std::u16string* out) {
    std::string bytes;
    std::size_t mark = p_;
    while (!fault_ && p_ < s_.size()) {
      const char c = s_[p_];
      if (c == '<' && (p_ + 1 >= s_.size() || s_[p_ + 1] != '!')) break;
      if (c != '<' && c != '&') {
        ++p_;
        continue;
      }
      bytes.append(s_.substr(mark, p_ - mark));
      if (c == '<') {
        CData(&bytes);
      } else {
        Reference(&bytes);
      }
      mark = p_;
    }
    if (fault_) return false;
    bytes.append(s_.substr(mark, p_ - mark));
    return DecodeUtf8(bytes, out) || Fault();
  }

  bool CData(std::string* bytes) {
    if (!Ahead("<![CDATA[")) return Fault();
    p_ += 9;
    for (std::size_t q = p_; q + 2 < s_.size(); ++q)
      if (s_.substr(q, 3) == "]]>") {
        bytes->append(s_.substr(p_, q - p_));
        return p_ = q + 3, true;
      }
    return Fault();
  }

  // &lt; &gt; &amp; &apos; &quot;, and &#N; or &#xN; of at most eight
  // digits naming a Unicode scalar value (parseEntityReference_pl).
  bool Reference(std::string* bytes) {
    ++p_;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt;", '<'},
        {"gt;", '>'},
        {"amp;", '&'},
        {"apos;", '\''},
        {"quot;", '"'}};
    for (const auto& [name, c] : kNamed)
      if (Ahead(name)) {
        bytes->push_back(c);
        return p_ += name.size(), true;
      }
    if (Left() < 4 || s_[p_] != '#') return Fault();
    const bool hex = s_[++p_] == 'x';
    p_ += hex;
    uint32_t code = 0;
    for (int count = 1; p_ < s_.size(); ++count) {
      const char c = s_[p_++];
      if (c == ';') {
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
          return Fault();
        AppendUtf8(code, bytes);
        return true;
      }
      const int digit = IsDigit(c)                    ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
      if (count > 8 || digit < 0) return Fault();
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    return Fault();
  }

  // Base64, whose stray ASCII is skipped and anything beyond ASCII refused
  // (parseDataTag).
  bool DataTag() {
    for (; p_ < s_.size() && s_[p_] != '<'; ++p_)
      if (static_cast<uint8_t>(s_[p_]) >= 0x80) return Fault();
    return CloseTag("data");
  }

  // [-]YYYY-MM-DDThh:mm:ssZ, read for its form only (parseDateTag).
  bool DateTag() {
    if (p_ < s_.size() && s_[p_] == '-') ++p_;
    while (p_ < s_.size() && IsDigit(s_[p_])) ++p_;
    bool good = p_ < s_.size() && s_[p_] == '-';
    ++p_;
    for (const char separator : {'-', 'T', ':', ':', 'Z'}) {
      good = good && p_ + 2 < s_.size() && IsDigit(s_[p_]) &&
             IsDigit(s_[p_ + 1]) && s_[p_ + 2] == separator;
      p_ += 3;
    }
    if (!good) return Fault();
    return CloseTag("date");
  }

  bool RealTag() {
    std::u16string text;
    return StringTag(&text) && (IsReal(text) || Fault()) && CloseTag("real");
  }

  // Decimal or 0x-hexadecimal, signed, in 64 bits unsigned or above
  // -2^63, with white space only before it (parseIntegerTag).
  bool IntegerTag() {
    const auto skip_space = [&] {
      while (p_ < s_.size() && IsIntegerSpace(s_, p_)) ++p_;
    };
    skip_space();
    if (p_ == s_.size() || s_[p_] == '<') return Fault();
    const bool negative = s_[p_] == '-';
    if (s_[p_] == '-' || s_[p_] == '+') {
      ++p_;
      skip_space();
    }
    bool hex = false, zeros = false;
    if (p_ < s_.size() && s_[p_] == '0') {
      hex = p_ + 1 < s_.size() && (s_[p_ + 1] == 'x' || s_[p_ + 1] == 'X');
      zeros = !hex;
      p_ += 1 + hex;
    }
    while (p_ < s_.size() && s_[p_] == '0') zeros = true, ++p_;
    if (p_ == s_.size() || (s_[p_] == '<' && !zeros)) return Fault();
    const uint64_t base = hex ? 16 : 10,
                   max = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (; p_ < s_.size() && s_[p_] != '<'; ++p_) {
      const char c = s_[p_];
      const int digit = IsDigit(c)             ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0 || (!hex && digit > 9) || max / base < value ||
          max - static_cast<uint64_t>(digit) < value * base)
        return Fault();
      value = value * base + static_cast<uint64_t>(digit);
      if (negative && value > uint64_t{1} << 63) return Fault();
    }
    return p_ < s_.size() ? CloseTag("integer") : Fault();
  }

  std::string_view s_;
  std::size_t p_ = 0;
  bool fault_ = false;
};

}  // namespace

std::optional<std::u16string> XmlTopString(std::string_view text,
                                           std::u16string_view key) {
  return XmlReader(text).TopString(key);
}

}  // namespace sim::plist
