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
// NSRunLoop currentRunLoop runUntilDate:: returns at the date (give or take
// the scheduler), never later. On a Mac never earlier either: only a run loop
// with no input source returns at once (Apple's documentation of
// runUntilDate:), and an AppKit app's main one has the window server's. The
// simulated Mac may return early, when something it watches changes state;
// a caller loops on its own condition and deadline, as WaitWhile does.
void RunCurrentRunLoopUntilDate(const DateRef& date);

}  // namespace platform

#endif  // TESVAR_PLATFORM_RUN_LOOP_H_
