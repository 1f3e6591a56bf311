#pragma once
// Input kept past the end of each command line, for work of several lines that must see
// the controls as they were when it began.
#include <memory>

namespace platform {

namespace detail {
class InputHold;
}

// While one is alive, the user input that Shell::Execute holds during a line is kept
// past the line's end and delivered when the outermost scope ends (scopes nest). What is
// kept, what waits behind it, what is dropped and what a quit leaves: the rules of held
// input, written in one place, platform/src/input_hold.h.
class InputHoldScope {
public:
    InputHoldScope();
    ~InputHoldScope();
    InputHoldScope(const InputHoldScope&) = delete;
    InputHoldScope& operator=(const InputHoldScope&) = delete;

private:
    std::unique_ptr<detail::InputHold> hold_;   // only in the outermost scope
};

} // namespace platform
