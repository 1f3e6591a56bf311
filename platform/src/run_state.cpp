// A run: its arguments, the Qt application it made, the application object, the event
// loop and the quit.
#include "platform/runtime.h"

#include "application_start.h"
#include "home_folder.h"
#include "quit_signals.h"
#include "runtime_private.h"
#include "shell_private.h"
#include "testing_private.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

struct RunState {
    int argc = 0;
    char** argv = nullptr;
    std::unique_ptr<QApplication> ownApplication;
    std::unique_ptr<Application> app;
    bool quitRequested = false;
    bool noDisplay = false;
};

RunState& state()
{
    static RunState s;
    return s;
}

// From the framework's set-up to RuntimeExit.
constinit std::atomic<bool> runGoing{false};

// exit() while the run goes on: Qt's, when the connection to the display breaks. The
// statics (the application object and the Qt application in RunState) would then be
// destroyed under the running program, and it would crash with the line still running.
// Registered after the run's statics were made, this runs before their destructors: it
// ends the lines as a quit does and the process with status 1, destroying nothing.
void exitDuringTheRun()
{
    if (!runGoing.exchange(false))
        return;   // the normal way out, after RuntimeExit
    detail::endLinesAtExit();
    std::fflush(nullptr);
    ::_exit(1);
}

// Qt aborts with advice to reinstall when it finds no display; this is checked first so
// the user is told what is missing instead.
bool displayChosen(int argc, char** argv)
{
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(var))
            return true;
    // Qt also takes the platform, or the X display, from the command line.
    for (int i = 1; i < argc && argv; ++i)
        for (const char* option : {"-platform", "--platform", "-display", "--display"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    return false;
}

} // namespace

void SetApplicationNames(const QString& name, const QString& displayName)
{
    // Static setters hold before the Qt application exists, so Qt never takes the
    // executable's file name instead.
    QCoreApplication::setApplicationName(name);
    QGuiApplication::setApplicationDisplayName(displayName);
}

namespace {

QString& desktopIconName()
{
    static QString name;
    return name;
}

// The icon's files of every size beside the executable's folder become the application's
// icon. Qt reads pictures only once its application has its platform: this runs then
// (from SetDesktopEntry when the application exists, else when the run makes it).
void setDesktopIcon()
{
    // No platform (an application without a GUI): no pictures to read.
    if (QGuiApplication::platformName().isEmpty())
        return;
    QIcon icon;
    if (!desktopIconName().isEmpty()) {
        const QString file = QStringLiteral("/apps/") + desktopIconName() + QStringLiteral(".png");
        const QDir hicolor(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor"));
        for (const QString& size : hicolor.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (QFileInfo(hicolor.filePath(size + file)).isFile())
                icon.addFile(hicolor.filePath(size + file));
    }
    QGuiApplication::setWindowIcon(icon);
}

} // namespace

void SetDesktopEntry(const QString& entryName, const QString& iconName)
{
    QGuiApplication::setDesktopFileName(entryName);
    desktopIconName() = iconName;
    // Without an application yet, the run sets it once it has made one.
    if (QCoreApplication::instance())
        setDesktopIcon();
}

void RuntimeInit(int argc, char** argv)
{
    RunState& s = state();
    s.argc = argc;
    s.argv = argv;
    s.quitRequested = false;
    s.noDisplay = false;
    detail::ResetUnhandledExceptionCount();
    detail::settleHomeFolder();   // before Qt or a command line reads HOME
    detail::setChildSignals();
}

std::int32_t RuntimeExit()
{
    RunState& s = state();
    runGoing.store(false);
    // Widgets must go before the QApplication they belong to.
    ReleaseWindowList();
    s.app.reset();
    // Before the application its notifier belongs to. A quit signal from now on does
    // nothing: the program is ending already.
    detail::endQuitSignals();
    s.ownApplication.reset();
    return UnhandledExceptionCount() > 0 || s.noDisplay ? 1 : 0;
}

void RunFrameworkInitialization(const std::function<void()>& startup)
{
    RunState& s = state();
    if (!QCoreApplication::instance()) {
        if (!displayChosen(s.argc, s.argv)) {
            std::fputs("This program needs a desktop session (or Xvfb): set DISPLAY or WAYLAND_DISPLAY.\n", stderr);
            s.noDisplay = true;
            return;
        }
        // QApplication keeps a reference to argc for its whole life. Without arguments
        // the program's name is unknown here; the program always passes its own.
        static char fallbackName[] = "application";
        static char* fallbackArgv[] = {fallbackName, nullptr};
        if (!s.argv || s.argc < 1) {
            s.argc = 1;
            s.argv = fallbackArgv;
        }
        s.ownApplication = detail::startApplication(s.argc, s.argv);
        if (!desktopIconName().isEmpty())
            setDesktopIcon();
    }
    detail::installQuitSignals();
    static const bool exitHandled = std::atexit(exitDuringTheRun) == 0;
    runGoing.store(exitHandled);
    if (startup)
        startup();
}

void RuntimeRun()
{
    // A quit asked for before the loop starts would otherwise be lost: Qt ignores exit()
    // while no loop runs.
    if (state().quitRequested || !QCoreApplication::instance())
        return;
    QCoreApplication::exec();
}

void RuntimeRegisterAppObject(std::unique_ptr<Application> app) { state().app = std::move(app); }

Application* detail::AppObject() { return state().app.get(); }

void YieldToNextThread() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Quit()
{
    state().quitRequested = true;
    // exit() rather than quit(): quit() may first try to close the windows, and the
    // quit item must end the loop unconditionally.
    if (QCoreApplication::instance())
        QCoreApplication::exit(0);
}

bool QuitRequested() { return state().quitRequested; }

} // namespace platform
