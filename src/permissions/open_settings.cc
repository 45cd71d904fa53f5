#include "permissions/open_settings.h"

#include "platform/url.h"
#include "platform/workspace.h"

namespace {

constexpr char kSettingsLinkPrefix[] =
    "x-apple.systempreferences:com.apple.preference.security?";

}  // namespace

void OpenSettings(const std::string& anchor) {
  platform::OpenURL(
      platform::URLWithString(std::string(kSettingsLinkPrefix) + anchor));
}
