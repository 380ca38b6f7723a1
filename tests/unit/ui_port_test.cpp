/*
 * Checks that controls built in the headless window model record their changes as backend events,
 * and that framework and plain message boxes record caption, style and answer.
 */
#include "platform/ui/headless/headless.h"

#include <gtest/gtest.h>

namespace {

using ui::headless::ScopedHeadless;

TEST(UiPort, ControlsRecordTextVisibilityAndProgress) {
    ScopedHeadless ui;
    ui::Window* dialog = ui::CreateWindowModel(nullptr, 102, L"#32770", 0, L"Camera Updater");
    ui::CreateWindowModel(dialog, 1008, L"msctls_progress32", 0, L"");
    CWnd* progress = dialog->object->GetDlgItem(1008);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(dialog->object->GetDlgItem(9999), nullptr);

    // FALSE is the earlier visibility: the new control was hidden.
    EXPECT_EQ(progress->ShowWindow(SW_SHOWNORMAL), FALSE);
    SendMessageW(progress->GetSafeHwnd(), PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
    // PBM_SETPOS answers with the earlier position, 0.
    EXPECT_EQ(SendMessageW(progress->GetSafeHwnd(), PBM_SETPOS, 999, 0), 0);
    progress->SetWindowText(L"x");
    EXPECT_EQ(progress->GetWindowText(), L"x");
    EXPECT_EQ(progress->GetDlgCtrlID(), 1008);

    auto events = ui.backend.Events();
    // Only the show, the range, the position and the text change make events; reading the text or
    // the id adds none.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].what, ui::Change::Visibility);
    EXPECT_TRUE(events[0].visible);
    EXPECT_EQ(events[1].value, 1000);
    EXPECT_EQ(events[2].value, 999);
    EXPECT_EQ(events[3].text, L"x");
    ui::DestroyWindowModel(dialog);
}

TEST(UiPort, FrameworkBoxTakesTheApplicationNameAndExclamationIcon) {
    ScopedHeadless ui;
    ui::SetApplicationName(L"updater");
    // With no answer set, the box gives IDOK.
    EXPECT_EQ(AfxMessageBox(L"get chip id failed!", MB_OK), IDOK);
    ui.backend.SetAnswer([](const auto&) { return IDCANCEL; });
    EXPECT_EQ(MessageBoxW(nullptr, L"w", nullptr, MB_TASKMODAL | MB_ICONWARNING), IDCANCEL);
    auto boxes = ui.backend.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, L"updater");
    // The framework box uses the application name as its caption and adds the exclamation icon.
    EXPECT_EQ(boxes[0].style, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[1].caption, L"Error");
    // MB_TASKMODAL | MB_ICONWARNING, under the default caption because none was passed.
    EXPECT_EQ(boxes[1].style, 0x2030u);
    // Sets the name back so the one set here does not carry into other tests.
    ui::SetApplicationName(L"camera-updater");
}

} // namespace
