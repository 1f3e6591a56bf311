/*
 * Tests drive the platform window layer over Qt through TestWindow. Each test sets the onLayout,
 * onCreateControls and onOpen callbacks and then calls Constructor, which raises those events and
 * records their names in events. Property records built with Record are applied through
 * SetProperties to the window and its controls. The tests then check the Qt widgets and the
 * platform::test accessors: geometry under the menu bar, focus order, control values, event
 * handlers, closing and quitting, the desktop icon and canvas painting. The menu bar from
 * FileMenuBar and the quit state are shared between tests, so the close tests restore the quit
 * state on exit.
 */
#include "ui_test_window.h"

#include "support/test_env.h"

#include "platform/exceptions.h"
#include "platform/menus.h"
#include "platform/testing.h"
#include "platform/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <limits>

using pwtest::Record;
using pwtest::TestWindow;

namespace {

// Builds the File menu with a Quit item (shortcut Cmd+Q) once, in a function-local static, and
// returns a pointer to that same bar on every call, so the bar outlives every window that is given
// it.
platform::MenuBar* FileMenuBar()
{
    static platform::MenuBar bar;
    // Later calls find the items already there and skip this block, so repeated SetMenuBar calls
    // never append a second File menu.
    if (bar.Count() == 0) {
        auto file = std::make_unique<platform::MenuItem>();
        file->SetName("FileMenu");
        file->SetText("&File");
        auto quit = std::make_unique<platform::QuitMenuItem>();
        quit->SetName("FileQuit");
        quit->SetText("&Quit");
        quit->SetKeyboardShortcut("Cmd+Q");
        file->Append(std::move(quit));
        bar.Append(std::move(file));
    }
    return &bar;
}

// The main window's own record, as the program's Layout applies it.
Record MainWindowRecord()
{
    Record r;
    // Width 332 and Height 225 describe the content area; the tests expect the Qt window to be
    // taller by the menu bar's height, and the minimum and maximum sizes to grow the same way.
    r.integer("Placement", 0).integer("Width", 332).integer("Height", 225).integer("MinWidth", 64)
        .integer("MinHeight", 64).integer("MaxWidth", 32000).integer("MaxHeight", 32000).integer("Frame", 0)
        .boolean("Composite", false).boolean("HasBackColor", true).color("BackColor", 0xFF, 0xFF, 0xFF)
        .string("Title", "PondWhirl Data Downloader").boolean("Visible", true).boolean("FullScreen", false)
        .boolean("MenuBarVisible", true).boolean("CloseButton", true).boolean("Resizeable", true)
        .boolean("LiveResize", true).boolean("MaximizeButton", false).boolean("MinimizeButton", true)
        .integer("MacProcID", 0);
    return r;
}

// Sets only the four geometry keys, so the control keeps whatever it had for every other property.
Record Place(int left, int top, int width, int height)
{
    Record r;
    r.integer("Left", left).integer("Top", top).integer("Width", width).integer("Height", height);
    return r;
}

TEST(WindowConstructor, RaisesLayoutCreateControlsAndOpenOnceInThatOrder)
{
    // Only this test calls RuntimeInit; the other tests here construct windows without calling it.
    platform::RuntimeInit(0, nullptr);
    TestWindow window;
    bool controlsAtOpen = false;
    bool registeredAtLayout = false;
    window.onLayout = [&](TestWindow& w) {
        // By the time Layout runs, the window is already registered as the implicit window under
        // this name, and no control exists yet.
        registeredAtLayout = platform::GetImplicitWindow("TestWindow.TestWindow") == &w;
        EXPECT_EQ(w.ControlByName("field"), nullptr);
    };
    window.onCreateControls = [](TestWindow& w) { w.make<platform::TextField>("field"); };
    window.onOpen = [&](TestWindow& w) { controlsAtOpen = w.ControlByName("field") != nullptr; };

    window.Constructor();

    EXPECT_EQ(window.events, QStringList({"Layout", "CreateControls", "Open"}));
    EXPECT_TRUE(registeredAtLayout);
    EXPECT_TRUE(controlsAtOpen);
    EXPECT_EQ(platform::RuntimeWindowControlByName(&window, "field"), window.ControlByName("field"));
    // Name lookup is case-sensitive: "Field" finds nothing, and a null window gives null instead
    // of failing.
    EXPECT_EQ(platform::RuntimeWindowControlByName(&window, "Field"), nullptr);
    EXPECT_EQ(platform::RuntimeWindowControlByName(nullptr, "field"), nullptr);
}

TEST(WindowConstructor, ExceptionFromAHandlerPropagatesAndStopsTheRest)
{
    TestWindow window;
    // The throw aborts Constructor after CreateControls, so Open never runs, and the exception
    // reaches the caller instead of being counted as unhandled.
    window.onCreateControls = [](TestWindow&) { throw platform::NilObjectException("no such control"); };
    EXPECT_THROW(window.Constructor(), platform::NilObjectException);
    EXPECT_EQ(window.events, QStringList({"Layout", "CreateControls"}));
    EXPECT_EQ(platform::UnhandledExceptionCount(), 0);
}

TEST(WindowProperties, ContentIsTheSizeUnderTheMenuBar)
{
    TestWindow window;
    window.onLayout = [](TestWindow& w) {
        w.SetMenuBar(FileMenuBar());
        platform::SetProperties(w, MainWindowRecord().bytes());
    };
    window.onCreateControls = [](TestWindow& w) {
        platform::SetProperties(w.make<platform::PushButton>("button"), Place(23, 161, 289, 20).bytes());
    };
    window.Constructor();

    QMainWindow* qt = platform::test::QtWindow(window);
    ASSERT_NE(qt->menuWidget(), nullptr);
    const int barHeight = qt->menuWidget()->height();
    EXPECT_GT(barHeight, 0);
    EXPECT_TRUE(window.Visible());
    EXPECT_EQ(platform::test::Title(window), "PondWhirl Data Downloader");
    EXPECT_EQ(platform::test::Width(window), 332);
    EXPECT_EQ(platform::test::Height(window), 225);
    // The content sits below the bar at y = barHeight and keeps the record's 332x225, so the Qt
    // window measures 332 by 225 + barHeight.
    EXPECT_EQ(window.content()->geometry(), QRect(0, barHeight, 332, 225));
    EXPECT_EQ(qt->size(), QSize(332, 225 + barHeight));
    EXPECT_EQ(qt->minimumSize(), QSize(64, 64 + barHeight));
    EXPECT_EQ(qt->maximumSize(), QSize(32000, 32000 + barHeight));

    const Qt::WindowFlags flags = qt->windowFlags();
    // These flags follow the record's CloseButton true, MinimizeButton true and MaximizeButton
    // false.
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    // HasBackColor true with BackColor FF,FF,FF turns on background filling in white.
    EXPECT_TRUE(window.content()->autoFillBackground());
    EXPECT_EQ(window.content()->palette().color(QPalette::Window), QColor(Qt::white));

    // Resizing moves and stretches no control, and the content follows the window.
    QWidget* button = window.ControlByName("button")->widget();
    // Resizing the Qt window to 500 by 400 + barHeight gives content of 500x400, while the button
    // keeps its 23,161,289,20 geometry.
    qt->resize(500, 400 + barHeight);
    EXPECT_EQ(platform::test::Width(window), 500);
    EXPECT_EQ(platform::test::Height(window), 400);
    EXPECT_EQ(button->geometry(), QRect(23, 161, 289, 20));

    // The limits are the content's.
    qt->resize(10, 10);
    // A 10x10 request is clamped by the minimum size of 64 by 64 + barHeight, so the content reads
    // 64x64.
    EXPECT_EQ(platform::test::Width(window), 64);
    EXPECT_EQ(platform::test::Height(window), 64);
}

TEST(WindowControls, SitAtTheirPositionsUnderTheBarStackedInCreationOrder)
{
    TestWindow window;
    window.onLayout = [](TestWindow& w) {
        w.SetMenuBar(FileMenuBar());
        platform::SetProperties(w, MainWindowRecord().bytes());
    };
    window.onCreateControls = [](TestWindow& w) {
        platform::SetProperties(w.make<platform::Canvas>("canvas"), Place(105, 0, 125, 174).bytes());
        platform::SetProperties(w.make<platform::TextField>("field"), Place(135, 63, 177, 22).bytes());
        platform::SetProperties(w.make<platform::ProgressBar>("bar"), Place(23, 193, 289, 20).bytes());
    };
    window.Constructor();

    platform::RectControl* canvas = window.ControlByName("canvas");
    platform::RectControl* field = window.ControlByName("field");
    // Controls are children of the content widget, so their geometry is in content coordinates;
    // mapped to the Qt window, the field's origin moves down by barHeight.
    EXPECT_EQ(canvas->widget()->parentWidget(), window.content());
    EXPECT_EQ(field->widget()->geometry(), QRect(135, 63, 177, 22));
    EXPECT_EQ((std::vector<int>{platform::test::Left(*field), platform::test::Top(*field),
                                platform::test::Width(*field), platform::test::Height(*field)}),
              (std::vector<int>{135, 63, 177, 22}));
    const int barHeight = platform::test::QtWindow(window)->menuWidget()->height();
    EXPECT_EQ(field->widget()->mapTo(platform::test::QtWindow(window), QPoint(0, 0)), QPoint(135, 63 + barHeight));

    // Where the field lies over the canvas, the field is on top; beside it, the canvas.
    EXPECT_EQ(window.content()->childAt(140, 70), field->widget());
    EXPECT_EQ(window.content()->childAt(110, 70), canvas->widget());
    EXPECT_TRUE(field->widget()->isVisible());

    std::vector<platform::RectControl*> expected{canvas, field, window.ControlByName("bar")};
    // Controls() lists controls in creation order, not by position or stacking.
    EXPECT_EQ(window.Controls(), expected);
}

TEST(WindowControls, TabOrderFollowsTabIndexAndLabelsTakeNoFocus)
{
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) {
        auto tab = [](int index) { return Record().integer("TabIndex", index); };
        platform::SetProperties(w.make<platform::Canvas>("canvas"), tab(0).bytes());
        platform::SetProperties(w.make<platform::TextField>("field"), tab(3).bytes());
        platform::SetProperties(w.make<platform::StaticText>("label"), tab(1).bytes());
        platform::SetProperties(w.make<platform::PopupMenu>("popup"), tab(2).bytes());
        platform::SetProperties(w.make<platform::PushButton>("button"), tab(4).bytes());
        w.make<platform::ProgressBar>("bar");
    };
    window.Constructor();

    auto widget = [&](const char* name) { return window.ControlByName(name)->widget(); };
    // The canvas, the label and the progress bar take no focus at all, whatever their TabIndex.
    for (const char* name : {"canvas", "label", "bar"})
        EXPECT_EQ(widget(name)->focusPolicy(), Qt::NoFocus) << name;

    // Initial focus goes to the popup, which has the lowest TabIndex (2) among the focusable
    // controls.
    EXPECT_EQ(platform::test::QtWindow(window)->focusWidget(), widget("popup"));
    std::vector<QWidget*> chain;
    // Walks the Qt focus chain once around from the popup, keeping only the widgets that accept
    // Tab focus. The order found is popup (2), field (3), button (4), so Tab follows TabIndex and
    // skips controls that take no focus.
    QWidget* w = widget("popup");
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != widget("popup") && chain.size() < 10);
    EXPECT_EQ(chain, (std::vector<QWidget*>{widget("popup"), widget("field"), widget("button")}));
}

TEST(PopupMenu, RowsFromInitialValueSelectionAndAddedRows)
{
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) {
        // The InitialValue rows are separated by carriage returns, so four rows are created, and
        // ListIndex 0 selects the first, "Microblogging".
        platform::SetProperties(w.make<platform::PopupMenu>("platforms"),
                                Record().string("InitialValue", "Microblogging\rWebsite\rVideo\rFacebook")
                                    .integer("ListIndex", 0).bytes());
        platform::SetProperties(w.make<platform::PopupMenu>("empty"), Record().string("InitialValue", "").bytes());
    };
    window.Constructor();
    auto& platforms = static_cast<platform::PopupMenu&>(*window.ControlByName("platforms"));
    auto& empty = static_cast<platform::PopupMenu&>(*window.ControlByName("empty"));

    EXPECT_EQ(platform::test::ListCount(platforms), 4);
    EXPECT_EQ(platform::test::List(platforms, 3), "Facebook");
    EXPECT_EQ(platforms.ListIndex(), 0);
    EXPECT_EQ(platforms.Text(), "Microblogging");
    platform::test::SetListIndex(platforms, 2);
    EXPECT_EQ(platforms.Text(), "Video");
    // AddRow appends at index 4 and leaves the selection at 2.
    platforms.AddRow("Other");
    EXPECT_EQ(platform::test::ListCount(platforms), 5);
    EXPECT_EQ(platform::test::List(platforms, 4), "Other");
    EXPECT_EQ(platforms.ListIndex(), 2);

    // Adding a row selects nothing: Qt alone would select the first row added.
    EXPECT_EQ(platform::test::ListCount(empty), 0);
    // With no rows, ListIndex is -1 and Text stays empty.
    EXPECT_EQ(empty.ListIndex(), -1);
    EXPECT_EQ(empty.Text(), "");
    empty.AddRow("Select One");
    EXPECT_EQ(empty.ListIndex(), -1);
    EXPECT_EQ(empty.Text(), "");
    platform::test::SetListIndex(empty, 0);
    EXPECT_EQ(empty.Text(), "Select One");
}

TEST(TextField, LimitTextZeroMeansNoLimitAndTheKeyShowsAsTyped)
{
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) {
        platform::SetProperties(w.make<platform::TextField>("open"), Record().integer("LimitText", 0)
                                                                          .boolean("Password", false)
                                                                          .string("CueText", "key here")
                                                                          .string("TextFont", "System")
                                                                          .bytes());
        platform::SetProperties(w.make<platform::TextField>("short"), Record().integer("LimitText", 5).bytes());
        platform::SetProperties(w.make<platform::TextField>("secret"), Record().boolean("Password", true).bytes());
    };
    window.Constructor();
    auto& open = static_cast<platform::TextField&>(*window.ControlByName("open"));
    auto& limited = static_cast<platform::TextField&>(*window.ControlByName("short"));
    auto* edit = static_cast<QLineEdit*>(open.widget());

    const QString longText(40000, QLatin1Char('k'));
    // 40000 characters is more than Qt's default QLineEdit maxLength of 32767, so keeping all of
    // them shows that LimitText 0 lifts the limit entirely.
    open.SetText(longText);
    EXPECT_EQ(open.Text(), longText);
    // A limit of 5 cuts "1234567" down to "12345".
    limited.SetText("1234567");
    EXPECT_EQ(limited.Text(), "12345");

    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(static_cast<QLineEdit*>(window.ControlByName("secret")->widget())->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->placeholderText(), "key here");
    // The font name "System" maps to the application font's family.
    EXPECT_EQ(edit->font().family(), QApplication::font().family());
}

TEST(ProgressBar, KeepsAnyValueAndShowsItClampedToTheRange)
{
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) {
        platform::SetProperties(w.make<platform::ProgressBar>("bar"),
                                Record().integer("Value", 0).integer("Maximum", 100).bytes());
    };
    window.Constructor();
    auto& bar = static_cast<platform::ProgressBar&>(*window.ControlByName("bar"));
    EXPECT_EQ(platform::test::ShownValue(bar), 0);

    // Each row follows the previous one: after an out-of-range value the bar still moves.
    const struct {
        int value;
        int shown;
    } steps[] = {{57, 57}, {120, 100}, {40, 40}, {10000, 100}, {100, 100}, {-5, 0}, {1, 1}};
    for (const auto& step : steps) {
        bar.SetValue(step.value);
        // Value() returns exactly what was set, while the widget shows it clamped to 0..Maximum.
        // For example, 120 shows 100 and -5 shows 0.
        EXPECT_EQ(bar.Value(), step.value);
        EXPECT_EQ(platform::test::ShownValue(bar), step.shown) << step.value;
        EXPECT_EQ(static_cast<QProgressBar*>(bar.widget())->value(), step.shown) << step.value;
    }

    // A stored 150 shows as 100 under a Maximum of 100. After SetMaximum(200) it is shown again as
    // 150, so a change of range re-applies the stored value.
    bar.SetValue(150);
    bar.SetMaximum(200);
    EXPECT_EQ(platform::test::ShownValue(bar), 150);
    EXPECT_EQ(bar.Maximum(), 200);
}

TEST(PushButton, ClickAndPushRaiseActionAndTheButtonIsNotDefault)
{
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) {
        platform::SetProperties(w.make<platform::PushButton>("button"),
                                Record().string("Caption", "Fetch Via API").boolean("Default", false)
                                    .boolean("Cancel", false).integer("Width", 120).integer("Height", 24).bytes());
    };
    window.Constructor();
    auto& button = static_cast<platform::PushButton&>(*window.ControlByName("button"));
    auto* qt = static_cast<QPushButton*>(button.widget());
    EXPECT_EQ(button.Caption(), "Fetch Via API");
    // With Default false, Qt's default and autoDefault are both off, so Enter does not activate
    // this button.
    EXPECT_FALSE(qt->isDefault());
    EXPECT_FALSE(qt->autoDefault());

    int actions = 0;
    button.Push();   // no handler yet: nothing happens
    // The handler receives the button that raised Action, and each click or Push raises it once.
    button.InstallEventHandler("Action", [&](platform::PushButton& sender) {
        EXPECT_EQ(&sender, &button);
        ++actions;
    });
    platform::test::QtWindow(window)->show();
    QTest::mouseClick(qt, Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    button.Push();
    EXPECT_EQ(actions, 2);

    // Installing an empty handler removes it, so the next Push changes nothing.
    button.InstallEventHandler("Action", {});
    button.Push();
    EXPECT_EQ(actions, 2);
    // PushButton has no Paint event, so installing a handler for that name throws.
    EXPECT_THROW(button.InstallEventHandler("Paint", {}), platform::RuntimeException);
}

// A desktop theme may add accelerator marks to a button's text; the caption is what the
// program set, through the record or SetCaption.
TEST(PushButton, CaptionIsWhatWasSetWhateverTheWidgetShows)
{
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) {
        platform::SetProperties(w.make<platform::PushButton>("button"), Record().string("Caption", "Fetch Via API").bytes());
    };
    window.Constructor();
    auto& button = static_cast<platform::PushButton&>(*window.ControlByName("button"));
    auto* qt = static_cast<QPushButton*>(button.widget());
    EXPECT_EQ(qt->text(), "Fetch Via API");
    // This imitates a theme adding an accelerator mark; Caption still returns the text that was
    // set.
    qt->setText("&Fetch Via API");
    EXPECT_EQ(button.Caption(), "Fetch Via API");

    button.SetCaption("Validate API Key");
    EXPECT_EQ(qt->text(), "Validate API Key");
    qt->setText("Validate &API Key");
    EXPECT_EQ(button.Caption(), "Validate API Key");
}

// The close button or Alt+F4 reaches the window as a close event on its Qt window; it
// quits even while a handler is busy, and that handler sees it at its next yield.
TEST(WindowClose, QuitsTheApplicationEvenWhileAHandlerRuns)
{
    // The scope guard calls ResumeAfterQuit on every way out of the test, failed assertions
    // included.
    const auto restore = qScopeGuard([] { pwtest::ResumeAfterQuit(); });
    TestWindow window;
    window.onCreateControls = [](TestWindow& w) { w.make<platform::PushButton>("button"); };
    window.Constructor();
    platform::test::QtWindow(window)->show();
    auto& button = static_cast<platform::PushButton&>(*window.ControlByName("button"));

    bool quitSeen = false;
    QElapsedTimer clock;
    button.InstallEventHandler("Action", [&](platform::PushButton&) {
        // The window manager's close arrives while the handler works and yields.
        QCoreApplication::postEvent(platform::test::QtWindow(window)->windowHandle(), new QCloseEvent);
        clock.start();
        // The handler keeps yielding, which lets the close event be delivered. The 5000 ms bound
        // makes the test fail instead of hanging if the quit never comes.
        while (!platform::QuitRequested() && clock.elapsed() < 5000)
            platform::YieldToNextThread();
        quitSeen = platform::QuitRequested();
    });
    button.Push();
    EXPECT_TRUE(quitSeen) << "still running after " << clock.elapsed() << " ms";
    // The window is hidden once the quit is seen, even though the handler was still running when
    // the close arrived.
    EXPECT_FALSE(window.Visible());
}

TEST(WindowClose, WithNothingRunningEndsTheEventLoop)
{
    const auto restore = qScopeGuard([] { pwtest::ResumeAfterQuit(); });
    TestWindow window;
    window.Constructor();
    platform::test::QtWindow(window)->show();
    bool loopStillRan = false;
    // A zero-delay timer fires only once RuntimeRun's event loop is running, so the close happens
    // inside that loop.
    QTimer::singleShot(0, platform::test::QtWindow(window), [&] { platform::test::QtWindow(window)->close(); });
    // Bound to this test: left for a later one, it would end that test's loop and write here.
    QObject scope;
    // This is a watchdog: if the close does not end the loop, it exits after 10 s and sets
    // loopStillRan, so the test fails instead of running forever.
    QTimer::singleShot(10000, &scope, [&] {
        loopStillRan = true;
        QCoreApplication::exit(1);
    });
    platform::RuntimeRun();
    EXPECT_TRUE(platform::QuitRequested());
    EXPECT_FALSE(loopStillRan);
}

// The entry's name goes to Qt as given; the icon is the file of the given name in
// share/icons/hicolor/<size>/apps next to the executable's folder (the build tree holds
// the program's icon there, as an installed tree does), and a window shows it. No file
// of that name: no icon.
TEST(DesktopEntry, IsNamedAndTheWindowsShowTheIconBesideTheExecutable)
{
    // The icon path is resolved relative to the executable's folder, as the comment above the test
    // describes.
    const QString hicolor = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons/hicolor");
    const QImage file(hicolor + QStringLiteral("/128x128/apps/pondwhirl-downloader.png"));
    // Fails early if the icon file is absent, instead of failing later as an icon-size mismatch.
    ASSERT_FALSE(file.isNull());

    platform::SetDesktopEntry(QStringLiteral("an-entry"), QStringLiteral("pondwhirl-downloader"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("an-entry"));
    TestWindow window;
    window.Constructor();
    // The window icon has exactly one size, the file's own, so it was loaded from that file.
    EXPECT_EQ(platform::test::QtWindow(window)->windowIcon().availableSizes(), QList<QSize>{file.size()});

    platform::SetDesktopEntry(QStringLiteral("another-entry"), QStringLiteral("no-such-icon-pw"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("another-entry"));
    // The window built under the first entry loses its icon when the entry names an icon that has
    // no file.
    EXPECT_TRUE(platform::test::QtWindow(window)->windowIcon().isNull());
}

TEST(Canvas, PaintsItsBackdropAtTheTopLeft)
{
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    TestWindow window;
    window.onCreateControls = [&](TestWindow& w) {
        auto& canvas = w.make<platform::Canvas>("canvas");
        // The backdrop is passed as a shared_ptr, so the canvas shares ownership of the picture.
        canvas.SetBackdrop(std::make_shared<platform::Picture>(red));
        platform::SetProperties(canvas, Place(0, 0, 40, 40).bytes());
        w.make<platform::Canvas>("bare");
    };
    window.Constructor();
    const QImage painted = window.ControlByName("canvas")->widget()->grab().toImage();
    // The 10x10 backdrop covers pixel (5,5) but not (20,20) of the 40x40 canvas. A canvas with no
    // backdrop is not red even at (5,5).
    EXPECT_EQ(painted.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_NE(painted.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_NE(window.ControlByName("bare")->widget()->grab().toImage().pixelColor(5, 5), QColor(Qt::red));
}

} // namespace
