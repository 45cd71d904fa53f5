// The application object: made once, set to a regular foreground app and
// brought to the front before the first dialog.
#ifndef TESVAR_PLATFORM_APPLICATION_H_
#define TESVAR_PLATFORM_APPLICATION_H_

// None of these can fail in a way the tool could see: they return nothing,
// and the simulated Mac's fault switch leaves them out.
namespace platform {

// The regular activation policy: a foreground application.
inline constexpr long kActivationPolicyRegular = 0;

// NSApplication sharedApplication. The returned object is not kept by anyone,
// so the seam returns nothing. On macOS the application also finishes
// launching here and holds off App Nap for the rest of the run.
void SharedApplication();

// setActivationPolicy: on NSApp. The result is ignored by every caller.
void SetActivationPolicy(long policy);

// activateIgnoringOtherApps: on NSApp, on every macOS version (deprecated
// from macOS 14, where activate is only a request the system may decline).
void ActivateIgnoringOtherApps(bool flag);

}  // namespace platform

#endif  // TESVAR_PLATFORM_APPLICATION_H_
