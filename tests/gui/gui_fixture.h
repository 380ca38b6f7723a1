// A test on the real window: the GTK back end installed on this thread with the updater's
// resources. Skips without an X display.
#pragma once
#include "platform/ui/gtk/gtk_backend.h"
#include "res/resources.h"
#include "ui_thread.h"

#include <gtest/gtest.h>

namespace gui {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DisplayReady()) GTEST_SKIP() << "no X display";
        ui::SetResourceModule(&res::Module());
        ui::SetBackend(&backend);
    }
    void TearDown() override { ui::SetBackend(nullptr); }

    ui::gtk::GtkBackend backend;
};

} // namespace gui
