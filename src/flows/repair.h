// The permission repair job.
#ifndef TESVAR_FLOWS_REPAIR_H_
#define TESVAR_FLOWS_REPAIR_H_

// After the user confirms: the two guards, the reset of both approvals, then
// the guidance dialog with its buttons that open Tesvar and the privacy
// panes, shown again after each of them until the user is done.
void Repair();

#endif  // TESVAR_FLOWS_REPAIR_H_
