// Child processes.
#ifndef TESVAR_PLATFORM_TASK_H_
#define TESVAR_PLATFORM_TASK_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/url.h"

namespace platform {

class Task;        // Defined by each platform.
class FileHandle;  // Defined by each platform.
using TaskRef = std::shared_ptr<Task>;
using FileHandleRef = std::shared_ptr<const FileHandle>;

// The configuration calls build an object in memory and cannot fail; isRunning
// and terminate cannot either (isRunning is asked once per slice of a wait):
// the fault switch leaves them out.

// NSTask new: a child-process object not yet configured or started.
TaskRef NewTask();
// setExecutableURL:.
void SetExecutableURL(const TaskRef& task, const URLRef& executable);
// setArguments:.
void SetArguments(const TaskRef& task, const std::vector<std::string>& args);
// NSFileHandle fileHandleWithNullDevice.
FileHandleRef FileHandleWithNullDevice();
// setStandardOutput:.
void SetStandardOutput(const TaskRef& task, const FileHandleRef& handle);
// setStandardError:.
void SetStandardError(const TaskRef& task, const FileHandleRef& handle);
// launchAndReturnError:. True when the child was started; the error is not
// handed out because no caller looks at it. Fails with false, nothing
// started.
bool LaunchAndReturnError(const TaskRef& task);
// isRunning: true from the start until the child has stopped.
bool IsRunning(const TaskRef& task);
// terminate: one termination request.
void Terminate(const TaskRef& task);
// terminationStatus: the exit status, meaningful once the child has stopped.
// Fails with 1, as a reset tool that could not do its work exits.
int TerminationStatus(const TaskRef& task);

}  // namespace platform

#endif  // TESVAR_PLATFORM_TASK_H_
