// What the macOS tests put in place of framework calls that work only
// inside an extension process that Finder talks to, or that would launch an
// application.
#pragma once

#import <AppKit/AppKit.h>
#import <FinderSync/FinderSync.h>
#import <objc/runtime.h>

@interface RecordingController : NSObject
@property(nonatomic, strong) NSSet<NSURL*>* directoryURLs;
@property(nonatomic, strong) NSArray<NSURL*>* selectedItemURLs;
@end

namespace skiffwise {

// A block in place of a method's implementation while this lives.
class Substitution {
 public:
  Substitution(Method method, id block)
      : method_(method), original_(method_setImplementation(method, imp_implementationWithBlock(block))) {}
  Substitution(const Substitution&) = delete;
  Substitution& operator=(const Substitution&) = delete;
  ~Substitution() { imp_removeBlock(method_setImplementation(method_, original_)); }

 private:
  Method method_;
  IMP original_;
};

// +[FIFinderSyncController defaultController] gives controller while this
// lives.
class RecordedController {
 public:
  RecordedController();

  RecordingController* const controller = [[RecordingController alloc] init];

 private:
  Substitution defaultController_;
};

// -[NSWorkspace openApplicationAtURL:configuration:completionHandler:]
// only notes what it was given while this lives.
class RecordedOpening {
 public:
  struct Opened {
    int calls = 0;
    NSURL* url;
    NSWorkspaceOpenConfiguration* configuration;
    void (^completionHandler)(NSRunningApplication*, NSError*);
  };

  RecordedOpening();

  Opened opened;

 private:
  Substitution openCall_;
};

}  // namespace skiffwise
