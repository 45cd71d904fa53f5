#include <algorithm>

#include "platform/json.h"
#include "platform/mac/objects.h"

namespace platform {
ObjectRef StringObject(const std::string& value) {
  @autoreleasepool {
    return Wrap<Object>(ToNSString(value));
  }
}

ObjectRef ArrayOfStrings(const std::vector<std::string>& values) {
  @autoreleasepool {
    NSMutableArray* array = [NSMutableArray arrayWithCapacity:values.size()];
    for (const std::string& value : values) [array addObject:ToNSString(value)];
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
      names[i] = ToNSString(keys[i]);
    }
    return Wrap<Object>([NSDictionary dictionaryWithObjects:values.data()
                                                    forKeys:names.data()
                                                      count:count]);
  }
}

std::string DataWithJSONObject(const ObjectRef& object) {
  @autoreleasepool {
    NSData* data = [NSJSONSerialization dataWithJSONObject:object->object options:0 error:nil];
    if (data.length == 0) return std::string();
    return std::string(static_cast<const char*>(data.bytes), data.length);
  }
}

}  // namespace platform
