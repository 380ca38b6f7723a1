// A worker that sets a progress bar to the position it already shows gets its answer at once;
// any other progress call is carried out by the user-interface thread.
#include "platform/ui/headless/headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

// Runs the user-interface thread's posted calls until the worker's call has returned; the
// number of calls it had to carry out.
int CallsCarriedOut(std::future<LRESULT>& call) {
    int handled = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (call.wait_for(0s) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        if (ui::RunOnePosted()) ++handled;
    return handled;
}

TEST(ProgressPosition, OnlyAChangedPositionWaitsForTheUserInterfaceThread) {
    ui::headless::ScopedHeadless ui; // this thread is the user-interface thread
    ui::Window* dialog = ui::CreateWindowModel(nullptr, 102, L"#32770", 0, L"Camera Updater");
    ui::Window* bar = ui::CreateWindowModel(dialog, 1008, L"msctls_progress32", 0, L"");
    const HWND hwnd = ui::ToHwnd(bar);
    SendMessageW(hwnd, PBM_SETPOS, 250, 0);
    const size_t eventsBefore = ui.backend.Events().size();

    auto same =
        std::async(std::launch::async, [&] { return SendMessageW(hwnd, PBM_SETPOS, 250, 0); });
    EXPECT_EQ(CallsCarriedOut(same), 0);
    ASSERT_EQ(same.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(same.get(), 250);
    EXPECT_EQ(ui.backend.Events().size(), eventsBefore);

    auto moved =
        std::async(std::launch::async, [&] { return SendMessageW(hwnd, PBM_SETPOS, 251, 0); });
    EXPECT_EQ(CallsCarriedOut(moved), 1);
    ASSERT_EQ(moved.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(moved.get(), 250);
    EXPECT_EQ(bar->position, 251);
    EXPECT_EQ(ui.backend.Events().size(), eventsBefore + 1);
    ui::DestroyWindowModel(dialog);
}

} // namespace
