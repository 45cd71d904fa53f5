// Availability by macOS version. GoogleTest includes it and uses none of
// it; the frameworks' headers here write availability with their own
// API_AVAILABLE. Declarations only, for compiling on Linux; see
// ../../README.md.
#ifndef TESVAR_MAC_SDK_AVAILABILITYMACROS_H_
#define TESVAR_MAC_SDK_AVAILABILITYMACROS_H_
#endif  // TESVAR_MAC_SDK_AVAILABILITYMACROS_H_
