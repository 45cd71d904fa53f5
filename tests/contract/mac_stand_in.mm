// The stand-in app for the contract suite on macOS: a minimal Cocoa app
// with an identifier of its own, no window and no Dock icon. It quits when
// asked, unless the file B.app.stand-in beside its bundle B.app begins with
// "refuse-quit", as a Tesvar with unsaved text declines; once it has
// finished launching it makes a file B.app.ready there. It ends itself
// after two minutes, so that a test that fails never leaves it behind for
// long.

#import <AppKit/AppKit.h>
#include <stdlib.h>
#include <string.h>

@interface StandInDelegate : NSObject <NSApplicationDelegate>
- (void)giveUp;
@end

@implementation StandInDelegate

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  NSString* ready = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".ready"];
  [[NSData dataWithBytes:nullptr length:0] writeToFile:ready atomically:NO];
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  NSString* told = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".stand-in"];
  NSData* mode = [NSData dataWithContentsOfFile:told];
  const bool refuses = mode.length >= 11 && memcmp(mode.bytes, "refuse-quit", 11) == 0;
  return refuses ? NSTerminateCancel : NSTerminateNow;
}

- (void)giveUp {
  exit(0);
}

@end

int main() {
  @autoreleasepool {
    NSApplication* application = [NSApplication sharedApplication];
    StandInDelegate* delegate = [StandInDelegate new];
    application.delegate = delegate;
    [delegate performSelector:@selector(giveUp) withObject:nil afterDelay:120];
    [application run];
  }
  return 0;
}
