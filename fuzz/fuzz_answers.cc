// One line of the scripted-answers file, for dialogs with and without a
// checkbox. The first byte chooses the dialog.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool has_checkbox = data[0] & 1;
  const std::vector<std::string> buttons =
      data[0] & 2 ? std::vector<std::string>{"Cancel", "Uninstall Tesvar"}
                  : std::vector<std::string>{"Open Tesvar & Accessibility",
                                             "Open Input Monitoring", "Done"};
  const std::string_view line(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  const sim::Answer answer = sim::ParseAnswer(line, buttons, has_checkbox);
  // A refused answer carries its reason and nothing else.
  if (!answer.error.empty() &&
      (answer.result != sim::kRefusedResult || answer.toggles != 0))
    std::abort();
  if (answer.toggles != 0 && !has_checkbox) std::abort();
  return 0;
}
