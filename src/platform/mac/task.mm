#include "platform/task.h"
#include "platform/mac/objects.h"

namespace platform {

TaskRef NewTask() { return Wrap<Task>([NSTask new]); }

void SetExecutableURL(const TaskRef& task, const URLRef& executable) {
  task->task.executableURL = executable ? executable->url : nil;
}

void SetArguments(const TaskRef& task, const std::vector<std::string>& args) {
  @autoreleasepool {
    NSMutableArray* arguments = [NSMutableArray arrayWithCapacity:args.size()];
    for (const std::string& arg : args) [arguments addObject:ToNSString(arg)];
    task->task.arguments = arguments;
  }
}

FileHandleRef FileHandleWithNullDevice() {
  @autoreleasepool {
    return Wrap<FileHandle>([NSFileHandle fileHandleWithNullDevice]);
  }
}

void SetStandardOutput(const TaskRef& task, const FileHandleRef& handle) {
  task->task.standardOutput = handle->handle;
}

void SetStandardError(const TaskRef& task, const FileHandleRef& handle) {
  task->task.standardError = handle->handle;
}

bool LaunchAndReturnError(const TaskRef& task) {
  @autoreleasepool {
    NSError* error = nil;
    return [task->task launchAndReturnError:&error];
  }
}

bool IsRunning(const TaskRef& task) { return task->task.isRunning; }

void Terminate(const TaskRef& task) { [task->task terminate]; }

int TerminationStatus(const TaskRef& task) { return task->task.terminationStatus; }

}  // namespace platform
