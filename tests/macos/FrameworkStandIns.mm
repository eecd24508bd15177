#import "tests/macos/FrameworkStandIns.h"

@implementation RecordingController
@end

namespace skiffwise {

RecordedController::RecordedController()
    : defaultController_(class_getClassMethod([FIFinderSyncController class], @selector(defaultController)),
                         ^id(id) {
                           return controller;
                         }) {}

RecordedOpening::RecordedOpening()
    : openCall_(class_getInstanceMethod([NSWorkspace class],
                                        @selector(openApplicationAtURL:configuration:completionHandler:)),
                ^(id, NSURL* url, NSWorkspaceOpenConfiguration* configuration,
                  void (^completionHandler)(NSRunningApplication*, NSError*)) {
                  ++opened.calls;
                  opened.url = url;
                  opened.configuration = configuration;
                  opened.completionHandler = completionHandler;
                }) {}

}  // namespace skiffwise
