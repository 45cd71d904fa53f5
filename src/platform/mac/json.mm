#include <algorithm>

#include "platform/json.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

// How many bytes of |text| from |at| on make one UTF-8 character, in
// |length|, and whether they do: true for a whole character (its shortest
// form, no UTF-16 surrogate, nothing past U+10FFFF); false for the longest
// start of one that breaks off (at least one byte), which counts as one
// character that cannot be read, as Unicode recommends and as the simulated
// Mac's JSON writer counts it.
bool Utf8CharacterAt(const std::string& text, std::size_t at, std::size_t* length) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t needed = 0;
  unsigned char low = 0x80, high = 0xBF;  // The range of the second byte.
  if (lead < 0x80) {
    needed = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *length = 1;
    return false;
  }
  for (std::size_t i = 1; i < needed; ++i) {
    const bool fits = at + i < text.size() && byte(at + i) >= (i == 1 ? low : 0x80) &&
                      byte(at + i) <= (i == 1 ? high : 0xBF);
    if (!fits) {
      *length = i;
      return false;
    }
  }
  *length = needed;
  return true;
}

// |text| with each character that cannot be read replaced by U+FFFD, as the
// simulated Mac's JSON writer replaces it: for text that is only reported,
// never for a path or an argument.
std::string WithUnreadableReplaced(const std::string& text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0, length = 0; at < text.size(); at += length)
    valid.append(Utf8CharacterAt(text, at, &length) ? text.substr(at, length) : "\xEF\xBF\xBD");
  return valid;
}

}  // namespace

ObjectRef StringObject(const std::string& value) {
  @autoreleasepool {
    return Wrap<Object>(ToNSString(WithUnreadableReplaced(value)));
  }
}

ObjectRef ArrayOfStrings(const std::vector<std::string>& values) {
  @autoreleasepool {
    NSMutableArray* array = [NSMutableArray arrayWithCapacity:values.size()];
    for (const std::string& value : values) {
      NSString* string = ToNSString(WithUnreadableReplaced(value));
      if (!string) return nullptr;  // addObject: raises on nil.
      [array addObject:string];
    }
    return Wrap<Object>([array copy]);
  }
}

ObjectRef BooleanObject(bool value) {
  // Foundation's boolean objects, which the JSON writer writes as true and
  // false, never as 1 and 0.
  @autoreleasepool {
    return Wrap<Object>([NSNumber numberWithBool:value ? YES : NO]);
  }
}

ObjectRef DictionaryWithObjects(const std::vector<ObjectRef>& objects,
                                const std::vector<std::string>& keys) {
  @autoreleasepool {
    const std::size_t count = std::min(objects.size(), keys.size());
    std::vector<id> values(count);
    std::vector<id<NSCopying>> names(count);
    for (std::size_t i = 0; i < count; ++i) {
      values[i] = objects[i] ? objects[i]->object : [NSNull null];
      names[i] = ToNSString(WithUnreadableReplaced(keys[i]));
      // dictionaryWithObjects:forKeys:count: raises on a nil key or value.
      if (!values[i] || !names[i]) return nullptr;
    }
    return Wrap<Object>([NSDictionary dictionaryWithObjects:values.data()
                                                    forKeys:names.data()
                                                      count:count]);
  }
}

std::string DataWithJSONObject(const ObjectRef& object) {
  @autoreleasepool {
    // dataWithJSONObject: raises, rather than failing, on an object that
    // makes no JSON text (Apple's documentation: check it first with
    // isValidJSONObject:).
    if (!object || ![NSJSONSerialization isValidJSONObject:object->object]) return std::string();
    NSData* data = [NSJSONSerialization dataWithJSONObject:object->object options:0 error:nil];
    if (data.length == 0) return std::string();
    return std::string(static_cast<const char*>(data.bytes), data.length);
  }
}

}  // namespace platform
