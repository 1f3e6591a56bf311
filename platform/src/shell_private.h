#pragma once
// Not part of the layer's interface: what the runtime asks of the command runners.

namespace platform::detail {

// For the exit path of a run that ends through exit() (Qt's, when the display connection
// breaks): ends each runner's running line with every process it started, cuts a file its
// line was appending to back to its whole pages (unless the line had succeeded), and
// removes each runner's scratch folder. System calls only, no Qt.
void endLinesAtExit();

// Sets the signal dispositions the runners rely on: SIGCHLD not ignored and without
// SA_NOCLDWAIT, so each line's shell can be waited for (a process may be started with
// SIGCHLD ignored). Whether SIGCHLD is blocked does not matter: the runners never take it.
void setChildSignals();

} // namespace platform::detail
