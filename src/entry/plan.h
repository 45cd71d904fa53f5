// The plan report: what the tool acts on, for scripts and other programs.
#ifndef TESVAR_ENTRY_PLAN_H_
#define TESVAR_ENTRY_PLAN_H_

#include <string>

// True when an argument after the program's own name is exactly "--plan".
bool IsPlanRequested(int argc, const char* const argv[]);

// The plan report as compact JSON text, without the line feed.
std::string PlanReport();

// Writes the plan report and one line feed to standard output. Reads nothing
// from the system and sets up nothing of the application.
void PrintPlanReport();

#endif  // TESVAR_ENTRY_PLAN_H_
