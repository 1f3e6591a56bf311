#pragma once
// Making the Qt application, with a display that cannot be opened told plainly.
#include <QApplication>
#include <memory>

namespace platform::detail {

// The Qt application on argc and argv (both kept for its whole life). Qt's messages
// while it starts are held back and passed on once it has started. When it cannot start
// (Qt would abort, advising a reinstall), one line on standard error names what could
// not be opened: the platform QT_QPA_PLATFORM chose (after its display, when that is
// set), else the display (DISPLAY, else WAYLAND_DISPLAY); the process ends at once with
// status 1.
std::unique_ptr<QApplication> startApplication(int& argc, char** argv);

} // namespace platform::detail
