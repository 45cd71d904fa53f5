// Clears Tesvar's privacy approvals for the current user through tccutil.
#ifndef TESVAR_PERMISSIONS_RESET_PERMISSIONS_H_
#define TESVAR_PERMISSIONS_RESET_PERMISSIONS_H_

#include <string>
#include <vector>

#include "shared/services.h"

// The system's tool that resets privacy approvals.
inline constexpr char kResetToolPath[] = "/usr/bin/tccutil";
// Seconds that one reset run may take before it is abandoned.
inline constexpr double kResetTimeout = 15.0;

// Service names from Services() whose reset was not confirmed, in reset
// order, each at most once. Empty means every reset was confirmed.
using UnconfirmedList = std::vector<std::string>;

// Runs `tccutil reset SERVICE AppID` once for each of Services(), in order,
// with its output discarded. Shows nothing. Returns the services whose reset
// was not confirmed: the run could not start, exited with a status other
// than 0, or was still running at its deadline (it then gets one termination
// request and is not awaited).
UnconfirmedList ResetPermissions();

#endif  // TESVAR_PERMISSIONS_RESET_PERMISSIONS_H_
