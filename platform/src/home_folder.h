#pragma once
// Not part of the layer's interface: the user's home folder when HOME does not give it.
#include <QString>

namespace platform::detail {

// When HOME is unset or empty (a service manager's environment, `env -i`), sets it to the
// home folder of the user's account entry (getpwuid(getuid())->pw_dir), as GLib takes it;
// leaves it so when the entry gives no absolute folder. Called at the start of a run, so
// that every part sees the one home: Qt (the preferences folder under ~/.config, the save
// dialog's start folder) and the command lines (curl's ~/.curlrc).
void settleHomeFolder();

// The home folder of the user's account entry (or what a test put in its place, see
// platform::test::SetAccountHome); empty when there is none.
QString accountHome();

} // namespace platform::detail
