#include "platform/application.h"
#include "platform/mac/objects.h"

namespace platform {

void SharedApplication() {
  @autoreleasepool {
    [NSApplication sharedApplication];
  }
}

void SetActivationPolicy(long policy) {
  [NSApp setActivationPolicy:static_cast<NSApplicationActivationPolicy>(policy)];
}

void ActivateIgnoringOtherApps(bool flag) { [NSApp activateIgnoringOtherApps:flag ? YES : NO]; }

}  // namespace platform
