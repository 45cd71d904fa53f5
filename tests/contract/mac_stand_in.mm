// The stand-in app for the contract suite on macOS: a minimal Cocoa app
// with an identifier of its own, no window and no Dock icon. It quits when
// asked, unless the file B.app.stand-in beside its bundle B.app begins with
// "refuse-quit", as a Tesvar with unsaved text declines, and then appends a
// line to B.app.declined for each request it declines. While a file
// B.app.hold stands there it makes no application object; once it has
// finished launching it writes to B.app.identifier there its own bundle's
// identifier as the platform seam reads it (MainBundle, BundleIdentifier),
// or "(none)", and then makes a file B.app.ready there. It ends itself
// after two minutes, so that a test that fails never leaves it behind for
// long.

#import <AppKit/AppKit.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/bundle.h"

@interface StandInDelegate : NSObject <NSApplicationDelegate>
- (void)giveUp;
@end

@implementation StandInDelegate

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  const std::optional<std::string> own = platform::BundleIdentifier(platform::MainBundle());
  const std::string told = own.value_or("(none)");
  NSString* identifier = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".identifier"];
  [[NSData dataWithBytes:told.data() length:told.size()] writeToFile:identifier atomically:NO];
  NSString* ready = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".ready"];
  [[NSData dataWithBytes:nullptr length:0] writeToFile:ready atomically:NO];
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  NSString* told = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".stand-in"];
  NSData* mode = [NSData dataWithContentsOfFile:told];
  const bool refuses = mode.length >= 11 && memcmp(mode.bytes, "refuse-quit", 11) == 0;
  if (refuses) {
    NSString* declined = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".declined"];
    FILE* log = fopen(declined.fileSystemRepresentation, "a");
    if (log) {
      fputs("declined\n", log);
      fclose(log);
    }
  }
  return refuses ? NSTerminateCancel : NSTerminateNow;
}

- (void)giveUp {
  exit(0);
}

@end

int main() {
  @autoreleasepool {
    NSString* hold = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".hold"];
    struct stat held;
    for (int i = 0; i < 6000 && stat(hold.fileSystemRepresentation, &held) == 0; ++i) usleep(10000);
    NSApplication* application = [NSApplication sharedApplication];
    StandInDelegate* delegate = [StandInDelegate new];
    application.delegate = delegate;
    [delegate performSelector:@selector(giveUp) withObject:nil afterDelay:120];
    [application run];
  }
  return 0;
}
