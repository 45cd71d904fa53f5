// A stand-in Tesvar for a Mac without the real one, to check the tool
// against by hand (MAC.md, "Checking on a Mac"): an app bundle with Tesvar's
// identifier, com.dorvane.tesvar, and one window. It quits when asked (from
// the Dock, with Command-Q, or by the tool), unless "Hold off quitting" is
// ticked: then it asks first, as Tesvar does with unsaved Converter text, and
// stays open unless "Quit Anyway" is pressed. Nothing else; it reads and
// writes no file.

#import <AppKit/AppKit.h>

@interface StandInTesvar : NSObject <NSApplicationDelegate>
@end

@implementation StandInTesvar {
  NSWindow* _window;
  NSButton* _holdOff;
}

// The application menu, so that Command-Q asks to quit as in any app.
- (void)addMenu {
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  NSMenuItem* application = [[NSMenuItem alloc] initWithTitle:@"" action:nil keyEquivalent:@""];
  NSMenu* menu = [[NSMenu alloc] initWithTitle:@"Tesvar"];
  [menu addItem:[[NSMenuItem alloc] initWithTitle:@"Quit Tesvar"
                                           action:@selector(terminate:)
                                    keyEquivalent:@"q"]];
  application.submenu = menu;
  [bar addItem:application];
  NSApp.mainMenu = bar;
}

- (void)addWindow {
  _window = [[NSWindow alloc]
      initWithContentRect:NSMakeRect(0, 0, 420, 130)
                styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskMiniaturizable
                  backing:NSBackingStoreBuffered
                    defer:NO];
  // Held by this object, not released when closed (it cannot be closed).
  _window.releasedWhenClosed = NO;
  _window.title = @"Tesvar (stand-in)";
  NSTextField* label = [NSTextField
      wrappingLabelWithString:@"A stand-in for Tesvar, with its identifier, for checking "
                              @"Tesvar Maintenance on a Mac without the real Tesvar."];
  label.frame = NSMakeRect(20, 60, 380, 50);
  _holdOff = [NSButton checkboxWithTitle:@"Hold off quitting, as unsaved text would"
                                  target:nil
                                  action:nil];
  _holdOff.frame = NSMakeRect(20, 20, 380, 24);
  [_window.contentView addSubview:label];
  [_window.contentView addSubview:_holdOff];
  [_window center];
  [_window makeKeyAndOrderFront:nil];
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  [self addMenu];
  [self addWindow];
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  if (_holdOff.state != NSControlStateValueOn) return NSTerminateNow;
  NSAlert* alert = [NSAlert new];
  alert.messageText = @"Quit with unsaved text?";
  alert.informativeText = @"The stand-in holds off quitting, as Tesvar does while "
                          @"Converter text is unsaved.";
  [alert addButtonWithTitle:@"Keep Open"];
  [alert addButtonWithTitle:@"Quit Anyway"];
  return [alert runModal] == NSAlertSecondButtonReturn ? NSTerminateNow : NSTerminateCancel;
}

@end

int main() {
  @autoreleasepool {
    NSApplication* application = [NSApplication sharedApplication];
    StandInTesvar* delegate = [StandInTesvar new];
    application.delegate = delegate;
    [application run];
  }
  return 0;
}
