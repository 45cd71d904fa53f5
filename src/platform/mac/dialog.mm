#include "platform/dialog.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

// A title or text that is not UTF-8 has no NSString (ToNSString gives nil),
// and addButtonWithTitle: raises on nil: such text is shown as nothing
// rather than let an exception out. The tool's texts are all UTF-8.
NSString* ShownText(const std::string& text) { return ToNSString(text) ?: @""; }

}  // namespace

AlertRef NewAlert() { return Wrap<Alert>([NSAlert new]); }

void SetMessageText(const AlertRef& alert, const std::string& text) {
  @autoreleasepool {
    alert->alert.messageText = ShownText(text);
  }
}

void SetInformativeText(const AlertRef& alert, const std::string& text) {
  @autoreleasepool {
    alert->alert.informativeText = ShownText(text);
  }
}

void AddButtonWithTitle(const AlertRef& alert, const std::string& title) {
  @autoreleasepool {
    [alert->alert addButtonWithTitle:ShownText(title)];
  }
}

void SetAccessoryView(const AlertRef& alert, const CheckboxRef& checkbox) {
  alert->alert.accessoryView = checkbox->button;
}

ModalResponse RunModal(const AlertRef& alert) {
  @autoreleasepool {
    return [alert->alert runModal];
  }
}

CheckboxRef CheckboxWithTitle(const std::string& title) {
  @autoreleasepool {
    return Wrap<Checkbox>([NSButton checkboxWithTitle:ShownText(title) target:nil action:nil]);
  }
}

void SetState(const CheckboxRef& checkbox, long state) {
  checkbox->button.state = static_cast<NSControlStateValue>(state);
}

void SetFrame(const CheckboxRef& checkbox, const Rect& frame) {
  checkbox->button.frame = NSMakeRect(frame.x, frame.y, frame.width, frame.height);
}

long State(const CheckboxRef& checkbox) { return checkbox->button.state; }

}  // namespace platform
