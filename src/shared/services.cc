#include "shared/services.h"

std::vector<std::string> Services() { return {"Accessibility", "ListenEvent"}; }
