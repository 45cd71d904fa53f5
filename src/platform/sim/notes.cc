#include "platform/sim/notes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/sim/io.h"
#include "platform/sim/session.h"
#include "platform/sim/terminal.h"

namespace sim {
namespace {

// The notes of what was asked of the desktop, by verb, in the order made.
struct Note {
  std::string verb;
  std::vector<std::string> objects;
};

std::vector<Note>& PendingNotes() {
  static std::vector<Note> notes;
  return notes;
}

// "(opened Tesvar and the Accessibility pane)", or nothing; forgets the
// notes.
std::string TakeNotesLine() {
  std::vector<Note>& notes = PendingNotes();
  if (notes.empty()) return "";
  std::string line = "(";
  for (std::size_t n = 0; n < notes.size(); ++n) {
    if (n > 0) line += "; ";
    line += notes[n].verb;
    const std::vector<std::string>& objects = notes[n].objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
      line += i == 0 ? " " : i + 1 == objects.size() ? " and " : ", ";
      line += objects[i];
    }
  }
  notes.clear();
  return line + ")";
}

// At exit, the notes of the tool's last requests, which no dialog followed.
void ShowNotesLeftAtExit() {
  if (PendingNotes().empty()) return;
  int tty;
  do {
    tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (tty < 0 && errno == EINTR);
  if (tty < 0) return;
  ShowNotes(tty);
  close(tty);
}

}  // namespace

void NoteDesktopRequest(const std::string& verb, const std::string& object) {
  if (!CurrentSettings().answers.empty()) return;
  std::vector<Note>& notes = PendingNotes();
  static const bool shown_at_exit = atexit(ShowNotesLeftAtExit) == 0;
  (void)shown_at_exit;
  if (notes.empty() || notes.back().verb != verb) notes.push_back({verb, {}});
  notes.back().objects.push_back(object);
}

void ShowNotes(int tty) {
  const std::string line = TakeNotesLine();
  // Continuation lines stand under the text, after the parenthesis.
  if (!line.empty()) Write(tty, WrapLine(line, LineWidthOf(tty), 0, 1));
}

}  // namespace sim
