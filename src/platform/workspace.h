// The workspace: links, applications and Finder.
#ifndef TESVAR_PLATFORM_WORKSPACE_H_
#define TESVAR_PLATFORM_WORKSPACE_H_

#include <memory>
#include <vector>

#include "platform/url.h"

namespace platform {

class OpenConfiguration;  // Defined by each platform.
using OpenConfigurationRef = std::shared_ptr<const OpenConfiguration>;

// NSWorkspace sharedWorkspace openURL:. The result is ignored by every
// caller. A null URL opens nothing. Fails with nothing opened.
void OpenURL(const URLRef& url);
// NSWorkspaceOpenConfiguration configuration: the defaults. A value; cannot
// fail.
OpenConfigurationRef DefaultOpenConfiguration();
// openApplicationAtURL:configuration:completionHandler: with no handler. Does
// not wait for the launch and reports nothing. Fails with nothing started.
void OpenApplicationAtURL(const URLRef& url,
                          const OpenConfigurationRef& configuration);
// activateFileViewerSelectingURLs:. Finder shows the items selected. Fails
// with nothing shown.
void ActivateFileViewerSelectingURLs(const std::vector<URLRef>& urls);

}  // namespace platform

#endif  // TESVAR_PLATFORM_WORKSPACE_H_
