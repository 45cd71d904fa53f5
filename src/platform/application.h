// The application object: made once, set to a regular foreground app and
// brought to the front before the first dialog.
#ifndef TESVAR_PLATFORM_APPLICATION_H_
#define TESVAR_PLATFORM_APPLICATION_H_

namespace platform {

// The regular activation policy: a foreground application.
inline constexpr long kActivationPolicyRegular = 0;

// NSApplication sharedApplication. The returned object is not kept by anyone,
// so the seam returns nothing.
void SharedApplication();

// setActivationPolicy: on NSApp. The result is ignored by every caller.
void SetActivationPolicy(long policy);

// activateIgnoringOtherApps: on NSApp.
void ActivateIgnoringOtherApps(bool flag);

}  // namespace platform

#endif  // TESVAR_PLATFORM_APPLICATION_H_
