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
  // The same call on every macOS version. From macOS 14 it is deprecated in
  // favour of activate, but that is a request the system may decline, and
  // it has been declined where this call still brought the app to the front
  // (electron/electron#40307, macvim-dev/macvim#1456, openjdk/jfx#1685). The
  // tool's dialogs must come to the front when it is opened, and a
  // deprecation is no fault, so the warning is silenced here alone.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
  [NSApp activateIgnoringOtherApps:flag ? YES : NO];
#pragma clang diagnostic pop
}

}  // namespace platform
