#pragma once
// Not part of the layer's interface: the input a window receives while a command line
// runs.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

namespace platform::detail {

// THE RULES OF HELD INPUT. This is the one place they are written; shell.h,
// input_hold_scope.h and the developer notes point here.
//
// 1. While a command line runs (Shell::Execute waiting for it), user input reaches
//    neither the program's controls nor its shortcuts:
//    - typed keys, and what else is not a press (the wheel, mouse moves), are held and
//      posted again, in order, when the line ends;
//    - a press of the mouse (or of a pen, or a touch) is dropped, with its release, its
//      double click and the context menu it asks for, as a busy window drops it: posted
//      later it would press whatever the control has become meanwhile.
// 2. The ways to quit stay open at any moment: the menu bar and its menus (looked
//    through, closed, and quit from; during a line, choosing any other item is dropped,
//    between lines the menus work as ever), the quit item's shortcut, and closing a
//    window (not input).
// 3. While an InputHoldScope lives (only the outermost of nested ones counts), what each
//    line held is kept instead of posted when the line ends. Between lines, input waits
//    behind what is kept (a press is dropped, as during a line), unless nothing is kept
//    yet or a modal window is up (a message box takes its own input). All that is kept
//    is posted, in order, when the outermost scope ends, by an exception too.
// 4. Once quit has been asked for, nothing held or kept is delivered: the program only
//    winds down.
//
// Input reaches the windows themselves, which pass it on to a widget; it is judged there,
// where its target is known. A hold of Span::Line is made by Shell::Execute for each
// line; a hold of Span::Scope (one at a time) by the outermost InputHoldScope.
class InputHold : public QObject {
public:
    enum class Span { Line, Scope };
    explicit InputHold(Span span = Span::Line);
    ~InputHold() override;
    bool eventFilter(QObject* receiver, QEvent* event) override;

    // Whether a hold of Span::Scope exists.
    static bool scopeOpen() { return scope_ != nullptr; }

private:
    using Held = std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>>;

    const Span span_;
    Held held_;
    static InputHold* scope_;
};

} // namespace platform::detail
