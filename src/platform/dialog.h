// Modal alerts and the checkbox that one of them carries.
#ifndef TESVAR_PLATFORM_DIALOG_H_
#define TESVAR_PLATFORM_DIALOG_H_

#include <memory>
#include <string>

namespace platform {

class Alert;     // Defined by each platform.
class Checkbox;  // Defined by each platform.
using AlertRef = std::shared_ptr<Alert>;
using CheckboxRef = std::shared_ptr<Checkbox>;

// What runModal returns: 1000 for the first button added, 1001 for the
// second, 1002 for the third.
using ModalResponse = long;
inline constexpr ModalResponse kFirstButtonReturn = 1000;
inline constexpr ModalResponse kSecondButtonReturn = 1001;
inline constexpr ModalResponse kThirdButtonReturn = 1002;

// NSControlStateValueOn: a ticked checkbox.
inline constexpr long kControlStateValueOn = 1;
inline constexpr long kControlStateValueOff = 0;

struct Rect {
  double x;
  double y;
  double width;
  double height;
};

// Every operation here but runModal builds or reads an object in memory and
// cannot fail; the fault switch leaves them out.

// NSAlert new: an alert with no buttons.
AlertRef NewAlert();
// setMessageText:, the alert's title.
void SetMessageText(const AlertRef& alert, const std::string& text);
// setInformativeText:, the alert's text.
void SetInformativeText(const AlertRef& alert, const std::string& text);
// addButtonWithTitle:. Buttons stand in the order they were added.
void AddButtonWithTitle(const AlertRef& alert, const std::string& title);
// setAccessoryView: with a checkbox.
void SetAccessoryView(const AlertRef& alert, const CheckboxRef& checkbox);
// runModal: blocks until the alert is closed. Fails, as a dialog that cannot
// be shown, with -1001 (NSModalResponseAbort) and nothing shown.
ModalResponse RunModal(const AlertRef& alert);

// NSButton checkboxWithTitle:target:action: with no target and no action.
CheckboxRef CheckboxWithTitle(const std::string& title);
// setState:.
void SetState(const CheckboxRef& checkbox, long state);
// setFrame:.
void SetFrame(const CheckboxRef& checkbox, const Rect& frame);
// state.
long State(const CheckboxRef& checkbox);

}  // namespace platform

#endif  // TESVAR_PLATFORM_DIALOG_H_
