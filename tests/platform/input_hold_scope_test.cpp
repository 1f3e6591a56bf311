#include "platform/input_hold_scope.h"

#include "platform/runtime.h"
#include "platform/shell.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <stdexcept>

using platform::InputHoldScope;

namespace {

void postKeys(QWidget& widget, const QString& text)
{
    for (const QChar c : text)
        QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier,
                                                           QString(c)));
}

// Runs a line during which text is typed into widget; the line ends once the keys have
// come in, after afterKeys has run.
void runLineTyping(QWidget& widget, const QString& text, std::function<void()> afterKeys = {})
{
    const QString marker = QDir(pwtest::ScratchFolder()).filePath(QStringLiteral("typed"));
    QTimer::singleShot(0, &widget, [&widget, text, marker, afterKeys] {
        postKeys(widget, text);
        // Posted after the keys, so it runs once they have been dealt with.
        QMetaObject::invokeMethod(&widget,
                                  [marker, afterKeys] {
                                      if (afterKeys)
                                          afterKeys();
                                      QFile(marker).open(QIODevice::WriteOnly);
                                  },
                                  Qt::QueuedConnection);
    });
    platform::Shell shell;
    shell.Execute(QStringLiteral("for i in $(seq 400); do [ -e '%1' ] && break; sleep 0.05; done; rm -f '%1'")
                      .arg(marker));
}

class InputHoldScopeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        field.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    }
    // What reaches the field once every posted event has been delivered.
    QString delivered()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return field.text();
    }

    QLineEdit field;
};

TEST_F(InputHoldScopeTest, LinesKeepTheirInputUntilTheOutermostScopeEndsByAnExceptionToo)
{
    {
        const InputHoldScope outer;
        runLineTyping(field, QStringLiteral("a"));
        EXPECT_EQ(delivered(), QString());
        try {
            const InputHoldScope inner;
            runLineTyping(field, QStringLiteral("b"));
            throw std::runtime_error("left early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(delivered(), QString());   // the inner scope delivers nothing
        runLineTyping(field, QStringLiteral("c"));
        EXPECT_EQ(delivered(), QString());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("abc"); }, 5000))
        << field.text().toStdString();

    try {
        const InputHoldScope only;
        runLineTyping(field, QStringLiteral("d"));
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("abcd"); }, 5000))
        << field.text().toStdString();
}

// Between lines, input waits only behind input kept before it; a modal dialog takes its
// own input all the same.
TEST_F(InputHoldScopeTest, BetweenLinesInputWaitsBehindKeptInputButAModalDialogTakesItsOwn)
{
    {
        const InputHoldScope scope;
        postKeys(field, QStringLiteral("a"));
        EXPECT_EQ(delivered(), QStringLiteral("a"));   // nothing kept yet
        runLineTyping(field, QStringLiteral("b"));
        postKeys(field, QStringLiteral("c"));
        EXPECT_EQ(delivered(), QStringLiteral("a"));

        QDialog dialog;
        auto* own = new QLineEdit(&dialog);
        dialog.setModal(true);
        QTimer::singleShot(0, &dialog, [&] {
            QTest::keyClicks(own, QStringLiteral("m"));
            dialog.accept();
        });
        dialog.exec();
        EXPECT_EQ(own->text(), QStringLiteral("m"));
        EXPECT_EQ(delivered(), QStringLiteral("a"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("abc"); }, 5000))
        << field.text().toStdString();
}

TEST_F(InputHoldScopeTest, AfterAQuitNothingKeptIsDelivered)
{
    const auto resume = qScopeGuard([] { pwtest::ResumeAfterQuit(); });
    {
        const InputHoldScope scope;
        runLineTyping(field, QStringLiteral("a"));
        platform::Quit();
    }
    QTest::qWait(100);
    EXPECT_EQ(field.text(), QString());

    // Without a scope: what one line held is dropped when quit was asked for during it.
    pwtest::ResumeAfterQuit();
    runLineTyping(field, QStringLiteral("b"), [] { platform::Quit(); });
    QTest::qWait(100);
    EXPECT_EQ(field.text(), QString());
}

} // namespace

// In pwtest, where the table printer (support/printers.h) finds it.
namespace pwtest {
inline namespace {

// A way the user presses with the mouse, acted on a window at a point.
struct PressCase {
    const char* label;
    std::function<void(QWindow*, QPoint)> act;
};

} // namespace
} // namespace pwtest

namespace {

using pwtest::PressCase;

// A window with a button that counts its clicks and a field; any context menu that opens
// is closed at once and counted, so none can hang the test.
class PressWindow : public QWidget {
public:
    PressWindow()
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Press"), this);
        field = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(field);
        QObject::connect(button, &QPushButton::clicked, button, [this] { ++clicks; });
        QObject::connect(&closePopups_, &QTimer::timeout, &closePopups_, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++popups;
                popup->close();
            }
        });
        closePopups_.start(10);
    }
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(this, widget->rect().center()); }

    QPushButton* button;
    QLineEdit* field;
    int clicks = 0;
    int popups = 0;

private:
    QTimer closePopups_;
};

class PressDuringALine : public ::testing::TestWithParam<PressCase> {};

// A press given while a line runs is dropped, with its release, double click or context
// menu, as a busy window drops it: once the line ends it presses nothing. Typed keys wait
// and arrive, with a scope or without.
TEST_P(PressDuringALine, IsDroppedWhileTypedKeysWaitAndArrive)
{
    PressWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow* handle = window.windowHandle();
    const PressCase& c = GetParam();
    // The keys typed reach the field; no press reached the button or the field.
    const auto typedButNothingPressed = [&](const QString& typed) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.field->text() == typed; }, 5000))
            << window.field->text().toStdString();
        QTest::qWait(50);
        EXPECT_EQ(window.clicks, 0);
        EXPECT_EQ(window.popups, 0);
        EXPECT_FALSE(window.button->isDown());
    };

    // Without a scope: on the button, and on the field (its context menu).
    runLineTyping(*window.field, QStringLiteral("a"), [&] {
        c.act(handle, window.centreOf(window.button));
        c.act(handle, window.centreOf(window.field));
    });
    typedButNothingPressed(QStringLiteral("a"));

    // In a scope: during a line, and between lines behind kept keys.
    {
        const InputHoldScope scope;
        runLineTyping(*window.field, QStringLiteral("b"), [&] { c.act(handle, window.centreOf(window.button)); });
        c.act(handle, window.centreOf(window.button));
        runLineTyping(*window.field, QStringLiteral("c"), [&] { c.act(handle, window.centreOf(window.field)); });
    }
    typedButNothingPressed(QStringLiteral("abc"));

    // Between lines with nothing kept, and with no line at all, a press works as ever.
    QTest::mouseClick(handle, Qt::LeftButton, {}, window.centreOf(window.button));
    EXPECT_EQ(window.clicks, 1);
}

INSTANTIATE_TEST_SUITE_P(
    InputHold, PressDuringALine,
    ::testing::Values(
        PressCase{"Click", [](QWindow* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }},
        PressCase{"DoubleClick", [](QWindow* w, QPoint at) { QTest::mouseDClick(w, Qt::LeftButton, {}, at); }},
        PressCase{"RightClick", [](QWindow* w, QPoint at) { QTest::mouseClick(w, Qt::RightButton, {}, at); }},
        PressCase{"PressAlone", [](QWindow* w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, {}, at); }}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
