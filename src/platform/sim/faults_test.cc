#include "platform/sim/faults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace {

// The rows of the change table in README's "Faults": name and what is done.
std::vector<std::pair<std::string, std::string>> ReadmeChanges() {
  std::ifstream in(std::string(TESVAR_SOURCE_DIR) +
                   "/src/platform/sim/README.md");
  std::vector<std::pair<std::string, std::string>> rows;
  bool in_table = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "| change | what is done |") {
      in_table = true;
    } else if (in_table && line.starts_with("|---")) {
      continue;
    } else if (in_table && line.starts_with("| `")) {
      const std::size_t name_end = line.find("` | ");
      if (name_end == std::string::npos || !line.ends_with(" |")) {
        ADD_FAILURE() << "not a row of name and what is done: " << line;
        continue;
      }
      rows.emplace_back(
          line.substr(3, name_end - 3),
          line.substr(name_end + 4, line.size() - 2 - (name_end + 4)));
    } else if (in_table) {
      break;
    }
  }
  return rows;
}

TEST(FaultSwitch, ReadmeNamesEveryChangeAsTheSwitchMakesIt) {
  std::vector<std::pair<std::string, std::string>> switch_changes;
  for (const Change& change : Changes())
    switch_changes.emplace_back(change.name, change.does);
  ASSERT_FALSE(switch_changes.empty());
  EXPECT_EQ(ReadmeChanges(), switch_changes);
}

}  // namespace
}  // namespace sim
