#pragma once
// Not part of the layer's interface: the signals from outside that quit the run.

namespace platform::detail {

// From now on SIGTERM (a logout, kill), SIGINT (Ctrl+C in the terminal) and SIGHUP (the
// terminal gone) quit the run as Quit() does, once the event loop takes them: a command
// line then running is ended and cleaned up exactly as on a quit from the menu. A signal
// this process was started ignoring (nohup, a background job) stays ignored. Needs the Qt
// application; a second call does nothing.
void installQuitSignals();
// The run's end: closes the pipe, and the signals stay taken but do nothing from now on,
// so that a second quit signal (a closing terminal may send SIGHUP twice) cannot end the
// program half-way through its shut-down. A later installQuitSignals takes them up again.
void endQuitSignals();
// endQuitSignals, then puts back the dispositions the signals had before they were first
// taken (tests, which go on in the same process); nothing for a signal not taken.
void restoreQuitSignals();

} // namespace platform::detail
