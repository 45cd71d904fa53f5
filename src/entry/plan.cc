#include "entry/plan.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/json.h"
#include "shared/constants.h"
#include "shared/services.h"

bool IsPlanRequested(int argc, const char* const argv[]) {
  // The program's own name is never examined; the first match decides.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plan") == 0) return true;
  }
  return false;
}

std::string PlanReport() {
  const std::vector<std::string> keys = {
      "bundle_id",
      "app_path",
      "services",
      "preserves_account_data",
      "requires_user_confirmation",
      "grants_permissions",
  };
  const std::vector<platform::ObjectRef> values = {
      platform::StringObject(AppID),        platform::StringObject(AppPath),
      platform::ArrayOfStrings(Services()), platform::BooleanObject(true),
      platform::BooleanObject(true),        platform::BooleanObject(false),
  };
  return platform::DataWithJSONObject(
      platform::DictionaryWithObjects(values, keys));
}

void PrintPlanReport() {
  // A reader that has gone away (a script that closed its end of a pipe)
  // must not end the tool, nor a file-size limit that the report would
  // cross: the write then fails unseen and the status stays 0. Standard
  // output may be written out only at exit, so the signals stay ignored for
  // the rest of the run.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string report = PlanReport();
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fputc('\n', stdout);
}
