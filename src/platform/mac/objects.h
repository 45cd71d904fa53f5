// The macOS platform objects: each holds the AppKit or Foundation object it
// stands for, retained under automatic reference counting. Objective-C++
// only; included by the files of this folder.
#ifndef TESVAR_PLATFORM_MAC_OBJECTS_H_
#define TESVAR_PLATFORM_MAC_OBJECTS_H_

#import <AppKit/AppKit.h>

#include <memory>
#include <string>

namespace platform {

class URL {
 public:
  NSURL* url;
};

class Bundle {
 public:
  NSBundle* bundle;
};

class Alert {
 public:
  NSAlert* alert;
};

class Checkbox {
 public:
  NSButton* button;
};

class Date {
 public:
  NSDate* date;
};

class FileHandle {
 public:
  NSFileHandle* handle;
};

class Task {
 public:
  NSTask* task;
  // Set when an argument has no NSString form (text that is not UTF-8):
  // such a task is never started rather than started with other arguments.
  bool has_unusable_argument = false;
  // terminate and terminationStatus raise for a task never started.
  bool launched = false;
};

class RunningApplication {
 public:
  NSRunningApplication* application;
};

class OpenConfiguration {
 public:
  NSWorkspaceOpenConfiguration* configuration;
};

class Object {
 public:
  id object;
};

// The platform object of type T (one of the classes above that holds a single
// object) for |object|; null for nil.
template <typename T, typename ObjCObject>
std::shared_ptr<T> Wrap(ObjCObject object) {
  if (!object) return nullptr;
  auto ref = std::make_shared<T>();
  *ref = T{object};
  return ref;
}

// UTF-8 both ways, at full length: a string may hold NUL characters. nil
// for text that is not UTF-8, which Foundation refuses: a caller that hands
// the string to a collection, which raises on nil, tells nil apart.
inline NSString* ToNSString(const std::string& text) {
  return [[NSString alloc] initWithBytes:text.data()
                                  length:text.size()
                                encoding:NSUTF8StringEncoding];
}

inline std::string FromNSString(NSString* text) {
  if (!text) return std::string();
  NSData* bytes = [text dataUsingEncoding:NSUTF8StringEncoding];
  if (bytes.length == 0) return std::string();
  return std::string(static_cast<const char*>(bytes.bytes), bytes.length);
}

}  // namespace platform

#endif  // TESVAR_PLATFORM_MAC_OBJECTS_H_
