// Dates and the current thread's run loop, the parts of a bounded wait.
#ifndef TESVAR_PLATFORM_RUN_LOOP_H_
#define TESVAR_PLATFORM_RUN_LOOP_H_

#include <memory>

// Dates are values, and a slice of the run loop returns nothing; how many
// slices a wait takes follows the timing. None can fail, and the fault
// switch leaves them out.
namespace platform {

class Date;  // Defined by each platform.
using DateRef = std::shared_ptr<const Date>;

// NSDate dateWithTimeIntervalSinceNow:.
DateRef DateWithTimeIntervalSinceNow(double seconds);
// timeIntervalSinceNow: seconds left until the date, 0.0 or less once passed.
double TimeIntervalSinceNow(const DateRef& date);
// NSRunLoop currentRunLoop runUntilDate:. May return early when something the
// platform watches changes state, never later than the date (give or take the
// scheduler).
void RunCurrentRunLoopUntilDate(const DateRef& date);

}  // namespace platform

#endif  // TESVAR_PLATFORM_RUN_LOOP_H_
