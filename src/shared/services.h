// The privacy services whose approvals the tool resets.
#ifndef TESVAR_SHARED_SERVICES_H_
#define TESVAR_SHARED_SERVICES_H_

#include <string>
#include <vector>

// The service names that tccutil uses for Accessibility and for Input
// Monitoring, in reset order.
std::vector<std::string> Services();

#endif  // TESVAR_SHARED_SERVICES_H_
