#include "platform/workspace.h"
#include "platform/mac/objects.h"

namespace platform {

void OpenURL(const URLRef& url) {
  if (!url) return;
  @autoreleasepool {
    [[NSWorkspace sharedWorkspace] openURL:url->url];
  }
}

OpenConfigurationRef DefaultOpenConfiguration() {
  @autoreleasepool {
    return Wrap<OpenConfiguration>([NSWorkspaceOpenConfiguration configuration]);
  }
}

void OpenApplicationAtURL(const URLRef& url, const OpenConfigurationRef& configuration) {
  @autoreleasepool {
    [[NSWorkspace sharedWorkspace] openApplicationAtURL:url->url
                                          configuration:configuration->configuration
                                      completionHandler:nil];
  }
}

void ActivateFileViewerSelectingURLs(const std::vector<URLRef>& urls) {
  @autoreleasepool {
    NSMutableArray* selection = [NSMutableArray arrayWithCapacity:urls.size()];
    for (const URLRef& url : urls) [selection addObject:url->url];
    [[NSWorkspace sharedWorkspace] activateFileViewerSelectingURLs:selection];
  }
}

}  // namespace platform
