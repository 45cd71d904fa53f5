// The builder that every dialog of the tool is made with.
#ifndef TESVAR_DIALOGS_ALERT_H_
#define TESVAR_DIALOGS_ALERT_H_

#include <string>
#include <vector>

#include "platform/dialog.h"

// A new alert, not yet shown, with |title|, |text| and one button per entry
// of |buttons| in that order.
platform::AlertRef Alert(const std::string& title, const std::string& text,
                         const std::vector<std::string>& buttons);

// Builds an alert with Alert, shows it once and releases it: for the dialogs
// whose caller needs nothing beyond the result.
platform::ModalResponse RunAlert(const std::string& title,
                                 const std::string& text,
                                 const std::vector<std::string>& buttons);

#endif  // TESVAR_DIALOGS_ALERT_H_
