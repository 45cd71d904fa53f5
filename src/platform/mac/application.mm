#include "platform/application.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

// Held for the life of the process. While the tool waits for Tesvar to quit
// or for tccutil it has no window on screen, and the user may be in another
// app: App Nap would then coalesce its timers and stretch the 0.1 s slices
// and the 10 s and 15 s bounds. User-initiated, yet the Mac may still sleep
// when idle, so that a dialog left open does not keep it awake.
id<NSObject> user_activity;

}  // namespace

void SharedApplication() {
  @autoreleasepool {
    [NSApplication sharedApplication];
    // The event loop is never run: each dialog runs its own. A regular
    // application that does not finish launching stays "launching" in the
    // Dock, its icon bouncing, unless it does so itself.
    [NSApp finishLaunching];
    user_activity = [[NSProcessInfo processInfo]
        beginActivityWithOptions:NSActivityUserInitiatedAllowingIdleSystemSleep
                          reason:@"Repairing or removing Tesvar"];
  }
}

void SetActivationPolicy(long policy) {
  [NSApp setActivationPolicy:static_cast<NSApplicationActivationPolicy>(policy)];
}

void ActivateIgnoringOtherApps(bool flag) {
  // From macOS 14 activation is a request, made with activate, which the
  // system may decline; the older call is deprecated there. activate is
  // declared only from the macOS 14 SDK (Xcode 15) on, so it is sent by its
  // selector, which the macOS 13 SDK compiles too. The version is asked of
  // Foundation rather than with @available, whose test lives in the
  // compiler's own runtime library: this way every symbol the program uses
  // comes from a system library, as the Mac build check verifies.
  const NSOperatingSystemVersion sonoma = {14, 0, 0};
  if ([[NSProcessInfo processInfo] isOperatingSystemAtLeastVersion:sonoma]) {
    [NSApp performSelector:@selector(activate)];
    return;
  }
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  [NSApp activateIgnoringOtherApps:flag ? YES : NO];
#pragma clang diagnostic pop
}

}  // namespace platform
