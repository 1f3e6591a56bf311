// Every test process: the offscreen platform, a curl that can reach only 127.0.0.1, a Qt
// application object, and for each test a fresh start: its own empty preferences folder,
// curl configuration and scratch folders, a fresh runtime with no quit pending, and
// afterwards the process put back as the test found it (environment, umask, application
// name, desktop entry and icon, open windows, the quit signals). The offscreen platform's
// notes on what it does not do are held back, every other message printed.
#include "support/test_env.h"

#include "platform/runtime.h"
#include "platform/testing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// What the offscreen platform says, by the hundred, when a widget asks it for what only a
// window manager does: nothing about the test, and it buries the lines that are. Each
// matched whole, as a warning; any other message passes on.
const char* const kOffscreenNotes[] = {
    "This plugin does not support propagateSizeHints()",
    "This plugin does not support raise()",
    "This plugin does not support grabbing the keyboard",
};

QtMessageHandler passOn = nullptr;

void withoutOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        for (const char* note : kOffscreenNotes)
            if (text == QLatin1String(note))
                return;
    if (passOn)
        passOn(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

class FreshStatePerTest : public ::testing::EmptyTestEventListener {
public:
    FreshStatePerTest(const QString& root, int argc, char** argv) : root_(root), argc_(argc), argv_(argv) {}

    void OnTestStart(const ::testing::TestInfo&) override
    {
        const QString folder = root_ + QStringLiteral("/test-%1").arg(++count_);
        QDir().mkpath(folder);
        umask_ = ::umask(0);
        ::umask(umask_);
        applicationName_ = QCoreApplication::applicationName();
        desktopFileName_ = QGuiApplication::desktopFileName();
        windowIcon_ = QGuiApplication::windowIcon();
        folders_ = std::make_unique<pwtest::ScriptedFolders>(folder);
        pwtest::detail::SetScratchRoot(folders_->scratch());
        // Whatever an earlier test left pending.
        pwtest::ResumeAfterQuit(argc_, argv_);
    }

    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        // Windows a test left open, the application object of its run; then the
        // program's own objects (the test executable's hooks). The quit signals get back
        // what they had (the shut-down leaves them doing nothing, as a program needs).
        platform::RuntimeExit();
        platform::test::RestoreQuitSignals();
        pwtest::detail::RunTestEndHooks();
        folders_.reset();
        QDir(root_ + QStringLiteral("/test-%1").arg(count_)).removeRecursively();
        const mode_t now = ::umask(umask_);
        if (now != umask_)
            std::fprintf(stderr, "note: %s.%s left the umask at %03o; put back to %03o\n", test.test_suite_name(),
                         test.name(), unsigned(now), unsigned(umask_));
        QCoreApplication::setApplicationName(applicationName_);
        QGuiApplication::setDesktopFileName(desktopFileName_);
        QGuiApplication::setWindowIcon(windowIcon_);
    }

private:
    QString root_;
    int argc_;
    char** argv_;
    int count_ = 0;
    mode_t umask_ = 022;
    QString applicationName_;
    QString desktopFileName_;
    QIcon windowIcon_;
    std::unique_ptr<pwtest::ScriptedFolders> folders_;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pwtest::SetHeadlessLoopbackVariables();

    // A death test's child runs this main again and ends without returning: its folders
    // go inside the parent's, which takes them along when it goes.
    const QString parentRoot = qEnvironmentVariable("PW_TEST_ROOT");
    QTemporaryDir root(parentRoot.isEmpty() ? QDir::tempPath() + QStringLiteral("/pw-tests-XXXXXX")
                                            : parentRoot + QStringLiteral("/child-XXXXXX"));
    if (parentRoot.isEmpty())
        qputenv("PW_TEST_ROOT", QFile::encodeName(root.path()));
    // Outside any test (environments, listing), the process has folders of its own too.
    pwtest::ScriptedFolders processFolders(root.filePath(QStringLiteral("process")));
    pwtest::detail::SetScratchRoot(processFolders.scratch());

    platform::RuntimeInit(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pondwhirl-downloader"));
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        passOn = qInstallMessageHandler(withoutOffscreenNotes);

    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStatePerTest(root.path(), argc, argv));
    const int result = RUN_ALL_TESTS();
    pwtest::detail::SetScratchRoot(QString());
    return result;
}
