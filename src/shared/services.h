// The privacy services whose approvals the tool resets, and the list of those
// whose reset was not confirmed.
#ifndef TESVAR_SHARED_SERVICES_H_
#define TESVAR_SHARED_SERVICES_H_

#include <string>
#include <vector>

// The service names that tccutil uses for Accessibility and for Input
// Monitoring, in reset order.
std::vector<std::string> Services();

// Service names from Services() whose reset was not confirmed, in reset
// order, each at most once. Empty means every reset was confirmed.
using UnconfirmedList = std::vector<std::string>;

#endif  // TESVAR_SHARED_SERVICES_H_
