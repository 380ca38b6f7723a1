// The framework's message boxes in a real window: title, text, buttons, icon, and the answer
// for each way a user can close them.
#include "gui_fixture.h"
#include "widgets.h"
#include "x_tools.h"

namespace {

using namespace gui;

// The fixture installs the GTK back end and the resources before each test and removes the back
// end after it.
class MessageBoxTest : public GuiTest {};

// Clicks the title bar's close button of a window.
void ClickClose(unsigned long xid, const std::string& title) {
    // Widgets are looked up inside Read, so they are touched only on the GTK thread, while the
    // click goes from the driver's thread. The first title-bar button found is taken as the close
    // button.
    const auto at = Read([&] {
        GtkWindow* w = Toplevel(title);
        const auto buttons = w ? FindAll(GTK_WIDGET(w), IsTitleButton) : std::vector<GtkWidget*>{};
        return CentreIn(w, buttons.empty() ? nullptr : buttons.front());
    });
    // A negative x from CentreIn is treated as no button found, whether the window or its button
    // is missing.
    ASSERT_GE(at.first, 0) << "no close button";
    ASSERT_TRUE(Click(xid, at.first, at.second));
}

// MessageBoxW blocks this thread in its modal loop while the driver thread waits for the box and
// answers it. Escape on an OK-only box still gives OK. Tab then Return gives Cancel, because focus
// starts on OK and Tab moves it to Cancel.
TEST_F(MessageBoxTest, EachWayOutGivesTheAnswerOfItsButtons) {
    const struct {
        const char* name;
        UINT style;
        const char* action; // xdotool keys, or "close" for the title bar's close button
        int answer;
    } cases[] = {
        {"ok-enter", MB_OK, "Return", IDOK},
        {"ok-escape", MB_OK, "Escape", IDOK},
        {"ok-close", MB_OK, "close", IDOK},
        {"okcancel-enter", MB_OKCANCEL, "Return", IDOK},
        {"okcancel-escape", MB_OKCANCEL, "Escape", IDCANCEL},
        {"okcancel-close", MB_OKCANCEL, "close", IDCANCEL},
        {"okcancel-tab-enter", MB_OKCANCEL, "Tab Return", IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int answer = 0;
        RunWithDriver([&] { answer = MessageBoxW(nullptr, L"Proceed?", L"Box Test", c.style); },
                      [&] {
                          unsigned long xid = 0;
                          ASSERT_TRUE(WaitForWindow("Box Test", &xid));
                          if (std::string(c.action) == "close")
                              ClickClose(xid, "Box Test");
                          else
                              ASSERT_TRUE(PressKeys(xid, c.action));
                      });
        EXPECT_EQ(answer, c.answer);
        // The box is taken off the screen once it is answered.
        EXPECT_TRUE(PollUntil([] { return VisibleWindows("Box Test").empty(); }));
    }
}

// Every style has to leave focus on OK and show the text unchanged, newline and tab included.
// MB_TASKMODAL changes nothing visible beside the warning icon.
TEST_F(MessageBoxTest, ShowsTextButtonsAndTheIconTheStyleAsksFor) {
    struct Shown {
        std::string text;
        std::vector<std::string> buttons;
        std::string icon;
        std::string focused;
    };
    const struct {
        UINT style;
        std::vector<std::string> buttons;
        std::string icon;
    } cases[] = {
        {MB_OK, {"OK"}, ""},
        {MB_OKCANCEL, {"OK", "Cancel"}, ""},
        {MB_OK | MB_ICONWARNING | MB_TASKMODAL, {"OK"}, "dialog-warning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        Shown shown;
        RunWithDriver(
            [&] {
                MessageBoxW(nullptr, L"The device has been pulled out \n \t Update falied",
                            L"Box Test", c.style);
            },
            [&] {
                unsigned long xid = 0;
                ASSERT_TRUE(WaitForWindow("Box Test", &xid));
                // All widget state is read in one call on the GTK thread. The message is the label
                // named message-text, and the buttons are all buttons except the title bar's.
                shown = Read([] {
                    Shown s;
                    GtkWindow* w = Toplevel("Box Test");
                    if (!w) return s;
                    for (GtkWidget* l : FindByType(GTK_WIDGET(w), GTK_TYPE_LABEL))
                        if (std::string(gtk_widget_get_name(l)) == "message-text")
                            s.text = gtk_label_get_text(GTK_LABEL(l));
                    for (GtkWidget* b : FindByType(GTK_WIDGET(w), GTK_TYPE_BUTTON))
                        if (!IsTitleButton(b)) s.buttons.push_back(ButtonLabel(b));
                    // Only images set by icon name count, and the one whose name starts with
                    // dialog- is taken as the box's icon, so other images leave the icon empty.
                    for (GtkWidget* i : FindByType(GTK_WIDGET(w), GTK_TYPE_IMAGE)) {
                        const char* name = nullptr;
                        if (gtk_image_get_storage_type(GTK_IMAGE(i)) == GTK_IMAGE_ICON_NAME)
                            gtk_image_get_icon_name(GTK_IMAGE(i), &name, nullptr);
                        if (name && std::string(name).rfind("dialog-", 0) == 0) s.icon = name;
                    }
                    if (GtkWidget* f = gtk_window_get_focus(w))
                        if (GTK_IS_BUTTON(f)) s.focused = ButtonLabel(f);
                    return s;
                });
                // The screenshot is named after the style's number. Escape then closes the box, so
                // the program call returns and RunWithDriver can finish.
                Capture(xid, "box-" + std::to_string(c.style));
                ASSERT_TRUE(PressKeys(xid, "Escape"));
            });
        EXPECT_EQ(shown.text, "The device has been pulled out \n \t Update falied");
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.focused, "OK");
    }
}

} // namespace
