#include "shared/constants.h"

const char SupportEmail[] = TESVAR_SUPPORT_EMAIL;
