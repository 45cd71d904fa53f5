// The uninstall job.
#ifndef TESVAR_FLOWS_UNINSTALL_H_
#define TESVAR_FLOWS_UNINSTALL_H_

// After the user confirms: the two guards, the reset of both approvals when
// the confirmation's checkbox was ticked, then the move of AppPath to the
// Bin and a dialog that reports the outcome. Nothing else is touched.
void Uninstall();

#endif  // TESVAR_FLOWS_UNINSTALL_H_
