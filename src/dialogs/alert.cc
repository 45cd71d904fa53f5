#include "dialogs/alert.h"

platform::AlertRef Alert(const std::string& title, const std::string& text,
                         const std::vector<std::string>& buttons) {
  platform::AlertRef alert = platform::NewAlert();
  platform::SetMessageText(alert, title);
  platform::SetInformativeText(alert, text);
  for (const std::string& button : buttons)
    platform::AddButtonWithTitle(alert, button);
  return alert;
}

platform::ModalResponse RunAlert(const std::string& title,
                                 const std::string& text,
                                 const std::vector<std::string>& buttons) {
  return platform::RunModal(Alert(title, text, buttons));
}
