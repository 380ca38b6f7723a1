// A descriptor watched by the GTK back end: its handler runs in the loop where the modal loops
// wait, as the device notices' monitor needs, and no more once unwatched.
#include "platform/ui/gtk/gtk_backend.h"
#include "ui_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(GtkDescriptorWatch, HandlerRunsInTheModalLoopUntilUnwatched) {
    if (!gui::DisplayReady()) GTEST_SKIP() << "no X display";
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    ui::gtk::GtkBackend backend;
    ui::SetBackend(&backend);
    ui::BindUiThread();
    int handled = 0;
    ASSERT_TRUE(backend.WatchDescriptor(ends[0], [&] {
        char byte;
        while (::read(ends[0], &byte, 1) == 1) ++handled;
    }));
    const char bytes[2] = {1, 1};
    ASSERT_EQ(::write(ends[1], bytes, 2), 2);
    ui::RunModalLoop([&] { return handled == 2; });
    EXPECT_EQ(handled, 2);

    backend.UnwatchDescriptor(ends[0]);
    ASSERT_EQ(::write(ends[1], bytes, 1), 1);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_EQ(handled, 2);
    ui::SetBackend(nullptr);
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace
