#include "platform/run_loop.h"
#include "platform/mac/objects.h"

namespace platform {

DateRef DateWithTimeIntervalSinceNow(double seconds) {
  @autoreleasepool {
    return Wrap<Date>([NSDate dateWithTimeIntervalSinceNow:seconds]);
  }
}

double TimeIntervalSinceNow(const DateRef& date) { return date->date.timeIntervalSinceNow; }

void RunCurrentRunLoopUntilDate(const DateRef& date) {
  @autoreleasepool {
    [[NSRunLoop currentRunLoop] runUntilDate:date->date];
  }
}

}  // namespace platform
