#include "shared/services.h"

std::vector<std::string> Services() {
  std::vector<std::string> names;
  for (const PrivacyService& service : kPrivacyServices)
    names.push_back(service.tcc_name);
  return names;
}

std::string PaneNames() {
  std::string joined;
  for (std::size_t i = 0; i < kPrivacyServices.size(); ++i) {
    if (i > 0) joined += i + 1 == kPrivacyServices.size() ? " and " : ", ";
    joined += kPrivacyServices[i].pane;
  }
  return joined;
}
