// Child processes on the simulated Mac: real processes, started directly by
// their path under the simulated root.

#include "platform/task.h"

#include <signal.h>
#include <sys/wait.h>

#include "platform/sim/events.h"
#include "platform/sim/faults.h"
#include "platform/sim/objects.h"
#include "platform/sim/session.h"

namespace platform {

TaskRef NewTask() { return std::make_shared<Task>(); }

void SetExecutableURL(const TaskRef& task, const URLRef& executable) {
  task->executable = executable && executable->is_file ? executable->text : "";
}

void SetArguments(const TaskRef& task, const std::vector<std::string>& args) {
  task->arguments = args;
}

FileHandleRef FileHandleWithNullDevice() {
  return std::make_shared<FileHandle>();
}

void SetStandardOutput(const TaskRef& task, const FileHandleRef& handle) {
  task->output_to_null = handle != nullptr;
}

void SetStandardError(const TaskRef& task, const FileHandleRef& handle) {
  task->error_to_null = handle != nullptr;
}

bool LaunchAndReturnError(const TaskRef& task) {
  if (sim::FaultAt("LaunchAndReturnError")) return false;
  const std::string executable = sim::HostPath(task->executable);
  // Launched at most once; nothing in the Bin, which cannot be read, starts.
  if (!task->launched && !task->executable.empty() &&
      !sim::ReachesBin(executable))
    task->process = sim::Spawn(executable, task->arguments,
                               task->output_to_null && task->error_to_null);
  task->launched = true;
  sim::Event event = sim::MakeEvent("launch");
  event.update({{"path", task->executable},
                {"args", task->arguments},
                {"started", task->process != nullptr}});
  sim::RecordEvent(event);
  return task->process != nullptr;
}

bool IsRunning(const TaskRef& task) {
  return task->process && !task->process->HasExited();
}

void Terminate(const TaskRef& task) {
  if (!task->process) return;
  sim::Event event = sim::MakeEvent("task-terminate");
  event["path"] = task->executable;
  sim::RecordEvent(event);
  task->process->Signal(SIGTERM);
}

int TerminationStatus(const TaskRef& task) {
  if (sim::FaultAt("TerminationStatus")) return 1;
  // Never 0 unless the child was seen to exit with 0.
  const int status = IsRunning(task) || !task->process
                         ? -1
                         : task->process->status.value_or(-1);
  if (status != -1 && WIFEXITED(status)) return WEXITSTATUS(status);
  if (status != -1 && WIFSIGNALED(status)) return WTERMSIG(status);
  return -1;
}

}  // namespace platform
