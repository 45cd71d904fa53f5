// The simulated Mac's platform objects, shared by its implementation files.
#ifndef TESVAR_PLATFORM_SIM_OBJECTS_H_
#define TESVAR_PLATFORM_SIM_OBJECTS_H_

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/sim/process.h"

namespace platform {

class URL {
 public:
  // A Mac path for a file URL, the whole link otherwise.
  std::string text;
  bool is_file;
};

class Checkbox {
 public:
  std::string title;
  long state = kControlStateValueOff;
  Rect frame{0.0, 0.0, 0.0, 0.0};
};

class Alert {
 public:
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  CheckboxRef accessory;
};

class Date {
 public:
  std::chrono::steady_clock::time_point when;
};

class FileHandle {};  // Only ever the null device.

class Task {
 public:
  std::string executable;  // A Mac path.
  std::vector<std::string> arguments;
  bool output_to_null = false;
  bool error_to_null = false;
  bool launched = false;
  std::shared_ptr<sim::Process> process;
};

class RunningApplication {
 public:
  RunningApplication() = default;
  ~RunningApplication();
  RunningApplication(const RunningApplication&) = delete;
  RunningApplication& operator=(const RunningApplication&) = delete;
  pid_t pid = 0;
  std::string bundle;  // A Mac path.
  int entry = -1;      // Its check-in, open; its lock says whether it runs.
  int pidfd = -1;      // -1 where the kernel gives none.
  // Set instead for an app this process opened that has not checked in.
  std::shared_ptr<sim::Process> launch;
};

class OpenConfiguration {};

class Object {
 public:
  nlohmann::ordered_json value;
};

}  // namespace platform

#endif  // TESVAR_PLATFORM_SIM_OBJECTS_H_
