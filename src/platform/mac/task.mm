#include "platform/task.h"
#include "platform/mac/objects.h"

namespace platform {
namespace {

// Tasks sent a termination request and let go of by their caller, held for
// the life of the process. NSTask collects the exit of a child whose task
// object lives, as it does for every child the tool awaits; one that the
// tool stops awaiting at its deadline is kept so that it is collected the
// same way when it ends, and is not left a zombie until the tool exits.
// Nothing waits for it here: the request stays one that is not awaited.
// Touched only by the main thread, which runs the tool's logic.
NSMutableArray<NSTask*>* ending_tasks;

}  // namespace

TaskRef NewTask() { return Wrap<Task>([NSTask new]); }

void SetExecutableURL(const TaskRef& task, const URLRef& executable) {
  task->task.executableURL = executable ? executable->url : nil;
}

void SetArguments(const TaskRef& task, const std::vector<std::string>& args) {
  @autoreleasepool {
    NSMutableArray* arguments = [NSMutableArray arrayWithCapacity:args.size()];
    task->has_unusable_argument = false;
    for (const std::string& arg : args) {
      NSString* argument = ToNSString(arg);
      // addObject: raises on nil; the task is then never started.
      if (!argument) {
        task->has_unusable_argument = true;
        continue;
      }
      [arguments addObject:argument];
    }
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
  if (task->has_unusable_argument) return false;
  @autoreleasepool {
    NSError* error = nil;
    task->launched = [task->task launchAndReturnError:&error];
    return task->launched;
  }
}

bool IsRunning(const TaskRef& task) { return task->task.isRunning; }

void Terminate(const TaskRef& task) {
  // Once the child has ended, terminate has no effect (Apple's
  // documentation); before the start it raises.
  if (!task->launched) return;
  [task->task terminate];
  if (!ending_tasks) ending_tasks = [NSMutableArray arrayWithCapacity:2];
  [ending_tasks addObject:task->task];
}

int TerminationStatus(const TaskRef& task) {
  // terminationStatus raises while the child runs, and before it started.
  if (!task->launched || task->task.isRunning) return 1;
  return task->task.terminationStatus;
}

}  // namespace platform
