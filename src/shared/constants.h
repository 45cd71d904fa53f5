// The build constants: what the tool acts on, and whom the user can ask.
// These three keep the names they are known by wherever the tool is
// described; every other constant of the tool is named kLikeThis.
#ifndef TESVAR_SHARED_CONSTANTS_H_
#define TESVAR_SHARED_CONSTANTS_H_

// The target app's bundle identifier.
inline constexpr char AppID[] = "com.dorvane.tesvar";
// The one install location the tool acts on; copies elsewhere are ignored.
inline constexpr char AppPath[] = "/Applications/Tesvar.app";
// The support address, fixed when the program is built.
extern const char SupportEmail[];

#endif  // TESVAR_SHARED_CONSTANTS_H_
