// The updater in a real window: the update under way and at its end, the keys that must not
// close the dialog, the quit confirmation, the About box, and start-up failures.
#include "updater_session.h"

#include "platform/ui/gtk/dialog_units.h"
#include "platform/ui/resources.h"
#include "res/resource.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using namespace gui;

// These are the main dialog's control ids; ViewOf finds each one by the widget name control-<id>.
constexpr int kStatus = 1001;
constexpr int kDone = 1002;
constexpr int kProgress = 1008;

class UpdaterWindowTest : public UpdaterSession {
protected:
    // Every test here starts with the factory camera plugged in and the image written to the
    // working directory before any program runs.
    void SetUp() override {
        UpdaterSession::SetUp();
        if (IsSkipped()) return;
        PlugFactoryCamera();
        PutImage(NewerImage());
    }

    // Holds the update at an address (set before the program runs for the first hold, or the
    // update may be past it) and checks the window as it is then: the status line black on
    // green, the bar at about `share`. Returns the bar's filled share on screen.
    double CheckUnderWay(unsigned long xid, uint32_t address, double share,
                         const std::string& shot) {
        // Moving the target ends a hold at the previous address, so a second call lets the worker
        // run on from the first hold to this address.
        gate.HoldAt(address);
        EXPECT_TRUE(gate.WaitHeld());
        const ControlView status = Control(kStatus);
        const ControlView progress = Control(kProgress);
        EXPECT_EQ(status.text, "Applying update...");
        EXPECT_TRUE(status.visible);
        EXPECT_TRUE(progress.visible);
        // 0x4000 and 0xC000 are a quarter and three quarters of 0x10000, and the callers pair them
        // with 0.25 and 0.75.
        EXPECT_NEAR(progress.fraction, share, 0.001);
        EXPECT_FALSE(Control(kDone).visible);
        // The window needs a moment to lay out and paint what it was told; poll the screen.
        std::optional<Image> image;
        double filled = 0;
        std::string seen;
        // The rects are read again on each try, because layout can still move the controls between
        // screenshots.
        EXPECT_TRUE(PollUntil([&] {
            const Rect line = Control(kStatus).rect;
            const Rect bar = Control(kProgress).rect;
            image = Capture(xid, shot);
            if (!image) return false;
            filled = FilledShare(*image, bar);
            seen = DescribeArea(*image, line) + "; fill " + std::to_string(filled);
            // The screen tolerance is wider than the widget's 0.001 because a single pixel row is
            // counted: on a 200-pixel bar, 0.03 allows six pixels either way.
            return BlackOnGreen(*image, line) && std::abs(filled - share) < 0.03;
        })) << seen;
        return filled;
    }
};

TEST_F(UpdaterWindowTest, UpdateShowsProgressAndEndsWithDone) {
    // The target is set before Run so the first programming request at 0x4000 is caught; later
    // targets are set from the driver.
    gate.HoldAt(0x4000);
    RunWithDriver([&] { Run(); },
                  [&] {
                      unsigned long xid = 0;
                      ASSERT_TRUE(WaitForMain(&xid));
                      const double early = CheckUnderWay(xid, 0x4000, 0.25, "under-way-early");
                      const double late = CheckUnderWay(xid, 0xC000, 0.75, "under-way-late");
                      // The bar measured on screen must have grown between the two holds, not only
                      // the widget's fraction.
                      EXPECT_GT(late, early);
                      gate.Release();

                      // Done's text marks the end of the update, and the status and bar are read
                      // only after it.
                      ASSERT_TRUE(PollUntil([] { return Control(kDone).text == "Done"; }));
                      EXPECT_EQ(Control(kStatus).text, "Update complete!");
                      EXPECT_TRUE(Control(kDone).visible);
                      EXPECT_TRUE(Control(kProgress).visible);
                      EXPECT_NEAR(Control(kProgress).fraction, 0.999, 0.0005);
                      std::string seen;
                      EXPECT_TRUE(PollUntil([&] {
                          const Rect status = Control(kStatus).rect;
                          const Rect done = Control(kDone).rect;
                          const std::optional<Image> end = Capture(xid, "end");
                          if (!end) return false;
                          seen = DescribeArea(*end, status) + "; " + DescribeArea(*end, done);
                          return BlackOnGreen(*end, status) && BlackOnGreen(*end, done);
                      })) << seen;
                      // Closing the window ends Run, which lets RunWithDriver return so the flash
                      // can be compared.
                      ASSERT_TRUE(PressKeys(xid, "alt+F4"));
                  });
    // Every byte of flash matches the image, so the update ran to its end despite the holds.
    EXPECT_EQ(camera->controller.flash.memory, NewerImage());
}

TEST_F(UpdaterWindowTest, ControlsSitWhereTheTemplatePutsThemInItsFontsUnits) {
    struct Placed {
        int id;
        Rect actual;
        Rect expected;
    };
    struct Layout {
        Rect client;
        Rect expectedClient;
        std::vector<Placed> controls;
        int icons = 0;
    };
    // The hold at 0x4000 makes the layout get read while the update runs, when the status line,
    // the bar and the frame are the mapped controls.
    gate.HoldAt(0x4000);
    Layout layout;
    RunWithDriver([&] { Run(); },
                  [&] {
                      unsigned long xid = 0;
                      ASSERT_TRUE(WaitForMain(&xid));
                      ASSERT_TRUE(gate.WaitHeld());
                      // Read runs the lambda on the GTK thread and hands its result back to the
                      // driver, so all widget access stays on that thread.
                      layout = Read([] {
                          Layout l;
                          GtkWindow* main = Toplevel(kMainTitle);
                          const ui::DialogTemplate* t = ui::FindDialogTemplate(IDD_UPDATER_DIALOG);
                          // A missing window or template leaves the control list empty, and the
                          // check for three controls below rejects that.
                          if (!main || !t) return l;
                          ui::gtk::FontSpec font;
                          font.face = t->fontFace;
                          font.points = t->fontPoints;
                          font.weight = t->fontWeight;
                          // The base units come from the template's own face, size and weight,
                          // measured in the main window's Pango context; every expected rect is
                          // converted with them.
                          const ui::gtk::BaseUnits units = ui::gtk::MeasureBaseUnits(
                              gtk_widget_get_pango_context(GTK_WIDGET(main)), font);
                          const auto named = [&](const std::string& name) {
                              const auto found = FindAll(GTK_WIDGET(main), [&](GtkWidget* w) {
                                  return name == gtk_widget_get_name(w);
                              });
                              return found.empty() ? nullptr : found.front();
                          };
                          GtkWidget* client = named("dialog-client");
                          if (!client) return l;
                          const auto px = [&](int x, int y, int cx, int cy) {
                              const ui::gtk::PixelRect r =
                                  ui::gtk::DialogToPixels(x, y, cx, cy, units);
                              return Rect{r.x, r.y, r.width, r.height};
                          };
                          // The client area is compared by size only; control positions are taken
                          // relative to this widget, so its own origin counts as 0,0.
                          l.client = {0, 0, gtk_widget_get_allocated_width(client),
                                      gtk_widget_get_allocated_height(client)};
                          l.expectedClient = px(0, 0, t->cx, t->cy);
                          for (const ui::ControlTemplate& c : t->controls) {
                              GtkWidget* w = named("control-" + std::to_string(c.id));
                              // Controls that the template lists but that are not mapped during
                              // the update are skipped, which is why exactly three remain.
                              if (!w || !gtk_widget_get_mapped(w)) continue;
                              int x = 0, y = 0;
                              gtk_widget_translate_coordinates(w, client, 0, 0, &x, &y);
                              l.controls.push_back({c.id,
                                                    {x, y, gtk_widget_get_allocated_width(w),
                                                     gtk_widget_get_allocated_height(w)},
                                                    px(c.x, c.y, c.cx, c.cy)});
                          }
                          // The returned list is freed but not its pixbufs, which the window still
                          // owns.
                          GList* icons = gtk_window_get_icon_list(main);
                          l.icons = static_cast<int>(g_list_length(icons));
                          g_list_free(icons);
                          return l;
                      });
                      gate.Release();
                      ASSERT_TRUE(PollUntil([] { return Control(kDone).text == "Done"; }));
                      ASSERT_TRUE(PressKeys(xid, "alt+F4"));
                  });
    // These checks run after the driver has closed the program, so a mismatch here never leaves
    // the window open or the worker held.
    EXPECT_EQ(layout.client.width, layout.expectedClient.width);
    EXPECT_EQ(layout.client.height, layout.expectedClient.height);
    // The status line, the progress bar and the frame are on screen while the update runs.
    ASSERT_EQ(layout.controls.size(), 3u);
    for (const Placed& p : layout.controls) {
        SCOPED_TRACE(p.id);
        EXPECT_EQ(p.actual.x, p.expected.x);
        EXPECT_EQ(p.actual.y, p.expected.y);
        EXPECT_EQ(p.actual.width, p.expected.width);
        EXPECT_EQ(p.actual.height, p.expected.height);
    }
    // The icon's pictures, for the window manager to choose from.
    EXPECT_GT(layout.icons, 0);
}

TEST_F(UpdaterWindowTest, EscapeAndEnterLeaveTheDialogOpen) {
    // The hold at 0x8000 is halfway through 0x10000, so the keys arrive while the update is under
    // way.
    gate.HoldAt(0x8000);
    RunWithDriver([&] { Run(); },
                  [&] {
                      unsigned long xid = 0;
                      ASSERT_TRUE(WaitForMain(&xid));
                      ASSERT_TRUE(gate.WaitHeld());
                      // Keys are handled in order: once the quit question is up, Escape and
                      // Enter before it have been handled and left the dialog open.
                      ASSERT_TRUE(PressKeys(xid, "Escape Return alt+F4"));
                      unsigned long box = 0;
                      ASSERT_TRUE(WaitForWindow("Warning", &box));
                      // Escape answers the question without quitting: the update still goes on to
                      // Done below.
                      ASSERT_TRUE(PressKeys(box, "Escape"));
                      gate.Release();
                      ASSERT_TRUE(PollUntil([] { return Control(kDone).text == "Done"; }));

                      // After the update too; the About box now shows the keys went by.
                      ASSERT_TRUE(PressKeys(xid, "Escape Return alt+space a"));
                      unsigned long about = 0;
                      ASSERT_TRUE(WaitForWindow(kAboutTitle, &about));
                      EXPECT_TRUE(Control(kStatus).visible);
                      ASSERT_TRUE(PressKeys(about, "Escape"));
                      // The wait for the About box to close makes alt+F4 go to the main dialog and
                      // not to the box.
                      ASSERT_TRUE(PollUntil([] { return VisibleWindows(kAboutTitle).empty(); }));
                      ASSERT_TRUE(PressKeys(xid, "alt+F4"));
                  });
}

TEST_F(UpdaterWindowTest, CloseDuringTheUpdateAsksAndCancelLetsItFinish) {
    // The hold makes the close request arrive during the update, when it has to ask first.
    gate.HoldAt(0x4000);
    RunWithDriver([&] { Run(); },
                  [&] {
                      unsigned long xid = 0;
                      ASSERT_TRUE(WaitForMain(&xid));
                      ASSERT_TRUE(gate.WaitHeld());
                      // The title bar's close button is the close request.
                      const auto close = Read([] {
                          GtkWindow* w = Toplevel(kMainTitle);
                          const auto b =
                              w ? FindAll(GTK_WIDGET(w), IsTitleButton) : std::vector<GtkWidget*>{};
                          return CentreIn(w, b.empty() ? nullptr : b.front());
                      });
                      ASSERT_TRUE(Click(xid, close.first, close.second));
                      unsigned long box = 0;
                      ASSERT_TRUE(WaitForWindow("Warning", &box));
                      // The message is the label named message-text; an empty string means no such
                      // label was found.
                      const std::string text = Read([] {
                          GtkWindow* w = Toplevel("Warning");
                          for (GtkWidget* l : FindByType(GTK_WIDGET(w), GTK_TYPE_LABEL))
                              if (std::string(gtk_widget_get_name(l)) == "message-text")
                                  return std::string(gtk_label_get_text(GTK_LABEL(l)));
                          return std::string();
                      });
                      EXPECT_EQ(text, "Updating firmware. Do you really want to quit?");
                      Capture(box, "quit-question");

                      // The update goes on behind the question.
                      gate.HoldAt(0xC000);
                      ASSERT_TRUE(gate.WaitHeld());
                      EXPECT_NEAR(Control(kProgress).fraction, 0.75, 0.01);
                      EXPECT_FALSE(VisibleWindows("Warning").empty());

                      const auto cancel = Read([] {
                          GtkWindow* w = Toplevel("Warning");
                          for (GtkWidget* b : FindByType(GTK_WIDGET(w), GTK_TYPE_BUTTON))
                              if (ButtonLabel(b) == "Cancel") return CentreIn(w, b);
                          // -1,-1 marks a missing Cancel button, and the check below turns that
                          // into a failure before any click.
                          return std::pair{-1, -1};
                      });
                      ASSERT_GE(cancel.first, 0);
                      ASSERT_TRUE(Click(box, cancel.first, cancel.second));
                      ASSERT_TRUE(PollUntil([] { return VisibleWindows("Warning").empty(); }));
                      // The gate is released only once the question has closed, so the update is
                      // shown to have survived Cancel.
                      gate.Release();
                      ASSERT_TRUE(PollUntil([] { return Control(kDone).text == "Done"; }));
                      EXPECT_EQ(Control(kStatus).text, "Update complete!");
                      // Ended: a close request ends the dialog without a question.
                      ASSERT_TRUE(Click(xid, close.first, close.second));
                  });
    // The full image is in flash, so the cancelled quit did not cut the update short.
    EXPECT_EQ(camera->controller.flash.memory, NewerImage());
}

// OK to the quit question while the worker is in the pause after the erase: the abandon ends
// the pause, so the program ends while the pause is still held. Only the order of events counts.
TEST_F(UpdaterWindowTest, QuitDuringAPauseEndsThePauseAndTheProgram) {
    // Events are noted from the clock hook, the driver and the thread running the program, so the
    // list is kept under its own mutex.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    auto note = [&](const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
        changed.notify_all();
    };
    clock.clock.HoldPauses(1000); // the pauses after the erase and the restart
    std::atomic<uint64_t> atPause{0};
    // The hook sees every pause length, but only 1000 ms counts; the virtual time at that moment
    // is kept to show later that the abandoned pause took none.
    clock.clock.SetHook([&](DWORD ms) {
        if (ms != 1000) return;
        atPause = clock.clock.NowMs();
        note("pause");
    });
    RunWithDriver(
        [&] {
            Run();
            note("program ended");
        },
        [&] {
            unsigned long xid = 0;
            ASSERT_TRUE(WaitForMain(&xid));
            {
                std::unique_lock lock(mutex);
                // The first event is expected to be the held pause, so the quit is asked while the
                // worker waits in it; the 20 s bound ends a failed run.
                ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return !events.empty(); }));
            }
            // The window may still be laying out its title bar.
            std::pair<int, int> close{-1, -1};
            ASSERT_TRUE(PollUntil([&] {
                close = Read([] {
                    GtkWindow* w = Toplevel(kMainTitle);
                    const auto b =
                        w ? FindAll(GTK_WIDGET(w), IsTitleButton) : std::vector<GtkWidget*>{};
                    return CentreIn(w, b.empty() ? nullptr : b.front());
                });
                // Coordinates above zero are taken to mean the title-bar button has been placed.
                return close.first > 0 && close.second > 0;
            })) << close.first
                << "," << close.second;
            ASSERT_TRUE(Click(xid, close.first, close.second));
            unsigned long box = 0;
            ASSERT_TRUE(WaitForWindow("Warning", &box));
            const auto ok = Read([] {
                GtkWindow* w = Toplevel("Warning");
                for (GtkWidget* b : FindByType(GTK_WIDGET(w), GTK_TYPE_BUTTON))
                    if (ButtonLabel(b) == "OK") return CentreIn(w, b);
                return std::pair{-1, -1};
            });
            ASSERT_GE(ok.first, 0);
            note("OK"); // before the click: the program may end before Click returns
            ASSERT_TRUE(Click(box, ok.first, ok.second));
            EXPECT_TRUE(PollUntil([] {
                return VisibleWindows(kMainTitle).empty() && VisibleWindows("Warning").empty();
            }));
            {
                std::unique_lock lock(mutex);
                // This waits up to 10 s for any event after OK, expected to be the program ending
                // while the pause is still held; events is never empty at this point.
                changed.wait_for(lock, 10s, [&] { return events.back() != "OK"; });
            }
            note("pause let go");
            // The held pause is let go only after the program has ended, which fixes the order of
            // the last two events.
            clock.clock.ReleasePauses();
        });
    // The pauses are released again in case a failed assert left the driver before its own
    // release, so no pause stays held after the test.
    clock.clock.ReleasePauses();
    EXPECT_EQ(events, (std::vector<std::string>{"pause", "OK", "program ended", "pause let go"}));
    // Exactly one pause was ended by the abandon.
    EXPECT_EQ(clock.clock.AbandonedPauses(), 1u);
    EXPECT_EQ(clock.clock.NowMs(), atPause.load())
        << "the pause that the abandon ended took no time";
}

TEST_F(UpdaterWindowTest, AboutEntryOpensTheAboutBox) {
    struct About {
        std::vector<std::string> texts;
        bool picture = false;
        std::string focused;
        bool modal = false;
    };
    // The hold at 0x8000 keeps the update running while the About box is opened and closed.
    gate.HoldAt(0x8000);
    RunWithDriver(
        [&] { Run(); },
        [&] {
            unsigned long xid = 0;
            ASSERT_TRUE(WaitForMain(&xid));
            ASSERT_TRUE(gate.WaitHeld());

            // The entry sits behind the title bar's menu button, with A as its access key.
            const auto button = Read([] {
                GtkWindow* w = Toplevel(kMainTitle);
                const auto found =
                    w ? FindAll(GTK_WIDGET(w),
                                [](GtkWidget* x) {
                                    return std::string(gtk_widget_get_name(x)) == "system-menu";
                                })
                      : std::vector<GtkWidget*>{};
                return CentreIn(w, found.empty() ? nullptr : found.front());
            });
            ASSERT_GE(button.first, 0);
            // Every menu item label in the main window is collected, with separators as "-", so
            // the check below shows the menu has exactly one entry.
            const std::vector<std::string> entries = Read([] {
                std::vector<std::string> labels;
                GtkWindow* w = Toplevel(kMainTitle);
                for (GtkWidget* item : FindByType(GTK_WIDGET(w), GTK_TYPE_MENU_ITEM))
                    labels.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item)
                                         ? "-"
                                         : gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
                return labels;
            });
            EXPECT_EQ(entries, std::vector<std::string>{"About Vaneo Camera Updater(_A)..."});
            ASSERT_TRUE(Click(xid, button.first, button.second));
            // The key is sent only once a menu is mapped, so that the a reaches the open menu.
            ASSERT_TRUE(PollUntil([] {
                return Read([] {
                    GtkWindow* w = Toplevel(kMainTitle);
                    for (GtkWidget* m : FindByType(GTK_WIDGET(w), GTK_TYPE_MENU))
                        if (gtk_widget_get_mapped(m)) return true;
                    return false;
                });
            }));
            // xdotool sends the key to whichever window has focus, which is why no window id is
            // given.
            ASSERT_TRUE(RunTool({"xdotool", "key", "a"}).exitCode == 0);
            unsigned long about = 0;
            ASSERT_TRUE(WaitForWindow(kAboutTitle, &about));
            const About shown = Read([] {
                About a;
                GtkWindow* w = Toplevel(kAboutTitle);
                if (!w) return a;
                // Only mapped labels outside buttons and the header bar count, so button captions
                // and the title stay out of texts.
                for (GtkWidget* l : FindByType(GTK_WIDGET(w), GTK_TYPE_LABEL))
                    if (gtk_widget_get_mapped(l) && !gtk_widget_get_ancestor(l, GTK_TYPE_BUTTON) &&
                        !gtk_widget_get_ancestor(l, GTK_TYPE_HEADER_BAR))
                        a.texts.push_back(gtk_label_get_text(GTK_LABEL(l)));
                for (GtkWidget* i : FindByType(GTK_WIDGET(w), GTK_TYPE_IMAGE))
                    if (gtk_image_get_storage_type(GTK_IMAGE(i)) == GTK_IMAGE_PIXBUF)
                        a.picture = true;
                if (GtkWidget* f = gtk_window_get_focus(w))
                    if (GTK_IS_BUTTON(f)) a.focused = ButtonLabel(f);
                a.modal = gtk_window_get_modal(w);
                return a;
            });
            EXPECT_EQ(shown.texts,
                      (std::vector<std::string>{"Camera Updater", "Copyright (C) 2020 Vaneo"}));
            EXPECT_TRUE(shown.picture);
            EXPECT_EQ(shown.focused, "OK");
            EXPECT_TRUE(shown.modal);
            Capture(about, "about");

            // The update goes on behind the About box.
            gate.HoldAt(0xC000);
            ASSERT_TRUE(gate.WaitHeld());
            EXPECT_NEAR(Control(kProgress).fraction, 0.75, 0.01);
            ASSERT_TRUE(PressKeys(about, "Escape"));
            ASSERT_TRUE(PollUntil([] { return VisibleWindows(kAboutTitle).empty(); }));

            // Again from the keyboard; Enter presses its default button.
            ASSERT_TRUE(PressKeys(xid, "alt+space a"));
            ASSERT_TRUE(WaitForWindow(kAboutTitle, &about));
            // Return closes the box through OK, the button that had focus.
            ASSERT_TRUE(PressKeys(about, "Return"));
            ASSERT_TRUE(PollUntil([] { return VisibleWindows(kAboutTitle).empty(); }));

            // Without this release the worker would stay held until the gate's 60 s bound and Done
            // would not come in time.
            gate.Release();
            ASSERT_TRUE(PollUntil([] { return Control(kDone).text == "Done"; }));
            ASSERT_TRUE(PressKeys(xid, "alt+F4"));
        });
}

} // namespace

namespace {

using namespace gui;

// Titles of the top-level windows as they come on screen, in order.
class MappedWindows {
public:
    MappedWindows() {
        // The widget class is referenced first so that the map signal is registered before
        // g_signal_lookup asks for it.
        g_type_class_ref(GTK_TYPE_WIDGET);
        m_signal = g_signal_lookup("map", GTK_TYPE_WIDGET);
        // An emission hook sees the map of every widget in every window for as long as this object
        // lives.
        m_hook = g_signal_add_emission_hook(m_signal, 0, OnMap, this, nullptr);
    }
    ~MappedWindows() { g_signal_remove_emission_hook(m_signal, m_hook); }
    // The object cannot be copied, since the hook holds its address.
    MappedWindows(const MappedWindows&) = delete;
    MappedWindows& operator=(const MappedWindows&) = delete;

    std::vector<std::string> titles;

private:
    static gboolean OnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer self) {
        auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
        // Only true top-level windows count, not popups such as menus, which are windows too.
        if (GTK_IS_WINDOW(widget) && gtk_widget_is_toplevel(widget) &&
            gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_TOPLEVEL) {
            const char* title = gtk_window_get_title(GTK_WINDOW(widget));
            // A window without a title is recorded as an empty string.
            static_cast<MappedWindows*>(self)->titles.push_back(title ? title : "");
        }
        // Returning TRUE keeps the hook installed for later maps.
        return TRUE;
    }
    guint m_signal = 0;
    gulong m_hook = 0;
};

class StartupFailureTest : public UpdaterSession {};

// Each case runs the program once and expects exactly its error boxes, in order, with no other
// top-level window on screen.
TEST_F(StartupFailureTest, ShowsOnlyItsBoxes) {
    struct Box {
        std::string caption;
        std::string text;
    };
    const struct {
        const char* name;
        bool camera;
        size_t imageSize;
        std::vector<Box> boxes;
    } cases[] = {
        {"no-camera", false, 0x10000, {{"Error", "No camera device found"}}},
        {"image-size",
         true,
         1000,
         {{"CameraUpdater", "No 64k size fireware\xEF\xBC\x81"},
          {"ERROR", "Failed to load fireware"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Devices are cleared for every case so that a camera plugged in for an earlier case is
        // not found.
        devenum::sim::Clear();
        if (c.camera) PlugFactoryCamera();
        std::vector<uint8_t> image = NewerImage();
        // The no-camera case gets 0x10000 bytes, so only the missing device is wrong; the other
        // case has a camera and gets 1000 bytes.
        image.resize(c.imageSize);
        PutImage(image);
        // It is made per case, before Run, so it records only this run's windows; its destructor
        // removes the hook at the end of the iteration.
        MappedWindows mapped;
        std::vector<Box> seen;
        RunWithDriver([&] { Run(); },
                      [&] {
                          for (const Box& expected : c.boxes) {
                              unsigned long xid = 0;
                              ASSERT_TRUE(WaitForWindow(expected.caption, &xid));
                              const std::string text = Read([&] {
                                  GtkWindow* w = Toplevel(expected.caption);
                                  for (GtkWidget* l : FindByType(GTK_WIDGET(w), GTK_TYPE_LABEL))
                                      if (std::string(gtk_widget_get_name(l)) == "message-text")
                                          return std::string(gtk_label_get_text(GTK_LABEL(l)));
                                  return std::string();
                              });
                              seen.push_back({expected.caption, text});
                              Capture(xid, std::string(c.name) + "-" + expected.caption);
                              // Return dismisses the box, and the next expected caption is waited
                              // for afterwards.
                              ASSERT_TRUE(PressKeys(xid, "Return"));
                          }
                      });
        // The sizes are asserted before indexing, so a driver that stopped early cannot make the
        // loop read past seen.
        ASSERT_EQ(seen.size(), c.boxes.size());
        std::vector<std::string> captions;
        // Texts are compared box by box; each caption already matched when its window was found by
        // that caption.
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].text, c.boxes[i].text);
            captions.push_back(c.boxes[i].caption);
        }
        // The boxes and nothing else: the main dialog never came on screen.
        EXPECT_EQ(mapped.titles, captions);
    }
}

} // namespace
