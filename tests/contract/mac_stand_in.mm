// The stand-in app for the contract suite on macOS: a minimal Cocoa app
// with an identifier of its own, no window and no Dock icon, that quits
// when asked unless a file B.app.refuse-quit stands beside its bundle B.app,
// as a Tesvar with unsaved text declines. It ends itself after two minutes,
// so that a test that fails never leaves it behind for long.

#import <AppKit/AppKit.h>
#include <stdlib.h>

@interface StandInDelegate : NSObject <NSApplicationDelegate>
- (void)giveUp;
@end

@implementation StandInDelegate

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  NSString* refusal = [[NSBundle mainBundle].bundlePath stringByAppendingString:@".refuse-quit"];
  return [[NSFileManager defaultManager] fileExistsAtPath:refusal] ? NSTerminateCancel
                                                                   : NSTerminateNow;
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
