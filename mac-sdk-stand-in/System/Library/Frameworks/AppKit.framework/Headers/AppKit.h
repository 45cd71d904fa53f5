// AppKit, as far as the macOS implementation and the stand-in apps use it.
// Declarations only, written from Apple's public documentation, with its
// signatures, nullability and availability as of the macOS 13 SDK, for
// compiling on Linux; see the README at the top of this folder.
#ifndef TESVAR_MAC_SDK_APPKIT_H_
#define TESVAR_MAC_SDK_APPKIT_H_

#include <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

// ---- Views and controls -----------------------------------------------------

@interface NSResponder : NSObject
@end

@interface NSView : NSResponder
@property NSRect frame;
- (void)addSubview:(NSView*)view;
@end

@interface NSControl : NSView
@end

@interface NSTextField : NSControl
+ (instancetype)wrappingLabelWithString:(NSString*)stringValue API_AVAILABLE(macos(10.12));
@end

typedef NSInteger NSControlStateValue API_AVAILABLE(macos(10.13));
static const NSControlStateValue NSControlStateValueOff API_AVAILABLE(macos(10.13)) = 0;
static const NSControlStateValue NSControlStateValueOn API_AVAILABLE(macos(10.13)) = 1;

@interface NSButton : NSControl
+ (instancetype)checkboxWithTitle:(NSString*)title
                           target:(nullable id)target
                           action:(nullable SEL)action API_AVAILABLE(macos(10.12));
@property NSControlStateValue state;
@end

// ---- Windows and menus (the stand-in Tesvar's) -----------------------------

typedef NS_OPTIONS(NSUInteger, NSWindowStyleMask) {
  NSWindowStyleMaskTitled API_AVAILABLE(macos(10.12)) = 1 << 0,
  NSWindowStyleMaskMiniaturizable API_AVAILABLE(macos(10.12)) = 1 << 2,
};

typedef NS_ENUM(NSUInteger, NSBackingStoreType) {
  NSBackingStoreBuffered = 2,
};

@interface NSWindow : NSResponder
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
@property(nullable, strong) __kindof NSView* contentView;
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
- (void)center;
- (void)makeKeyAndOrderFront:(nullable id)sender;
@end

@class NSMenu;

@interface NSMenuItem : NSObject
- (instancetype)initWithTitle:(NSString*)string
                       action:(nullable SEL)selector
                keyEquivalent:(NSString*)charCode;
@property(nullable, strong) NSMenu* submenu;
@end

@interface NSMenu : NSObject
- (instancetype)initWithTitle:(NSString*)title;
- (void)addItem:(NSMenuItem*)newItem;
@end

// ---- The application and its alerts -----------------------------------------

typedef NSInteger NSModalResponse;
static const NSModalResponse NSAlertFirstButtonReturn = 1000;
static const NSModalResponse NSAlertSecondButtonReturn = 1001;

typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy) {
  NSApplicationActivationPolicyRegular,
  NSApplicationActivationPolicyAccessory,
  NSApplicationActivationPolicyProhibited,
};

typedef NS_ENUM(NSUInteger, NSApplicationTerminateReply) {
  NSTerminateCancel = 0,
  NSTerminateNow = 1,
  NSTerminateLater = 2,
};

@class NSApplication;

@class NSNotification;

@protocol NSApplicationDelegate <NSObject>
@optional
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender;
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
@property(nullable, weak) id<NSApplicationDelegate> delegate;
- (void)run;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)activateIgnoringOtherApps:(BOOL)ignoreOtherApps
    API_DEPRECATED("Use -activate instead.", macos(10.0, 14.0));
- (void)finishLaunching;
@property(nullable, strong) NSMenu* mainMenu;
- (void)terminate:(nullable id)sender;
@end

extern "C" __kindof NSApplication* _Null_unspecified NSApp;

@interface NSAlert : NSObject
@property(copy) NSString* messageText;
@property(copy) NSString* informativeText;
- (NSButton*)addButtonWithTitle:(NSString*)title;
@property(nullable, strong) NSView* accessoryView;
- (NSModalResponse)runModal;
@end

// ---- The workspace and running applications -------------------------------

@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier;
@property(nullable, readonly, copy) NSURL* bundleURL;
- (BOOL)terminate;
- (BOOL)forceTerminate;
@property(readonly, getter=isTerminated) BOOL terminated;
@end

API_AVAILABLE(macos(10.15))
@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (BOOL)openURL:(NSURL*)url;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable app,
                                                NSError* _Nullable error))completionHandler
    API_AVAILABLE(macos(10.15));
- (void)activateFileViewerSelectingURLs:(NSArray<NSURL*>*)fileURLs API_AVAILABLE(macos(10.6));
@end

NS_ASSUME_NONNULL_END

#endif  // TESVAR_MAC_SDK_APPKIT_H_
