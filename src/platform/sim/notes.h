// What was asked of the desktop, noted for a person answering the dialogs at
// the terminal: there is no desktop to see it happen.
#ifndef TESVAR_PLATFORM_SIM_NOTES_H_
#define TESVAR_PLATFORM_SIM_NOTES_H_

#include <string>

namespace sim {

// Notes what was just asked of the desktop ("opened", "Tesvar"), when the
// dialogs are answered at the terminal; never when they come from an answers
// file. The notes are shown by ShowNotes, or when the tool exits.
void NoteDesktopRequest(const std::string& verb, const std::string& object);

// Writes the requests noted since the last time on the terminal |tty| as one
// line, wrapped to its width ("(opened Tesvar and the Accessibility pane)"),
// and forgets them. Writes nothing when there are none.
void ShowNotes(int tty);

}  // namespace sim

#endif  // TESVAR_PLATFORM_SIM_NOTES_H_
