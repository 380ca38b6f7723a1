// The GUI tests' two threads: the program runs on the GTK thread (the test's own), a driver
// acts on another thread as the user would, and reads widget state through calls that the
// GTK thread carries out.
#pragma once
#include <chrono>
#include <functional>

namespace gui {

// True once GTK is up on an X display; the tests skip without one.
bool DisplayReady();
void SetDisplayReady(bool ready);

// Runs the call on the GTK thread and waits for it; a call that is not handled within the
// timeout fails the test and ends the process, since the window is then stuck.
void OnUi(const std::function<void()>& call,
          std::chrono::milliseconds timeout = std::chrono::seconds(10));

template <typename F> auto Read(F f) {
    decltype(f()) value{};
    OnUi([&] { value = f(); });
    return value;
}

// Runs `program` here and `driver` on a thread of its own. Once the program has returned the
// GTK loop keeps turning until the driver is done; a program still running when the driver is
// done and `grace` has passed fails the test and ends the process.
void RunWithDriver(const std::function<void()>& program, const std::function<void()>& driver,
                   std::chrono::milliseconds grace = std::chrono::seconds(10));

} // namespace gui
