// GTK is started once per process, before any test; without a display the tests skip.
#include "ui_thread.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (!::testing::GTEST_FLAG(list_tests)) gui::SetDisplayReady(gtk_init_check(&argc, &argv));
    return RUN_ALL_TESTS();
}
