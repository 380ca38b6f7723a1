// What a person sees of the updater's windows: texts readable under a light and a dark theme,
// controls at the size their template gives them, message boxes with the desktop's margins, and
// no text drawn with missing-glyph boxes.
#include "updater_session.h"

#include "app/about_dlg.h"
#include "platform/ui/gtk/dialog_units.h"
#include "platform/ui/resources.h"
#include "res/resource.h"

#include <cmath>
#include <sstream>

namespace {

using namespace gui;

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(const GdkRGBA& c) {
    // Turns an sRGB channel in 0..1 into linear light: linear below the threshold, a 2.4 power
    // curve above it; for example, 0.5 gives about 0.214.
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double Contrast(const GdkRGBA& a, const GdkRGBA& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The larger luminance always goes on top, so argument order does not matter; the ratio runs
    // from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

GdkRGBA Over(const GdkRGBA& top, const GdkRGBA& below) {
    // Source-over blending with the top colour's alpha as its weight, and the result is opaque;
    // for example, black at alpha 0.5 over white gives grey 0.5.
    const auto mix = [&](double t, double b) { return t * top.alpha + b * (1 - top.alpha); };
    return {mix(top.red, below.red), mix(top.green, below.green), mix(top.blue, below.blue), 1};
}

// What is painted behind a widget: its own background colour over its parents' ones, down to
// the first opaque one.
GdkRGBA BackgroundOf(GtkWidget* widget) {
    std::vector<GdkRGBA> layers;
    // Walks from the widget up through its parents. Widgets with no background colour are skipped,
    // and the walk stops at the first opaque layer, since nothing behind it shows through.
    for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
        GtkStyleContext* style = gtk_widget_get_style_context(w);
        GdkRGBA* colour = nullptr;
        gtk_style_context_get(style, gtk_style_context_get_state(style),
                              GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &colour, nullptr);
        if (!colour) continue;
        layers.push_back(*colour);
        // The colour returned by gtk_style_context_get belongs to the caller, so it is copied into
        // the vector and then freed.
        gdk_rgba_free(colour);
        if (layers.back().alpha >= 1) break;
    }
    // The layers are blended from the outermost one inward, starting on white, so when no layer is
    // opaque the result is as if white lay behind them all.
    GdkRGBA result{1, 1, 1, 1};
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) result = Over(*it, result);
    return result;
}

GdkRGBA TextColourOf(GtkWidget* widget) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    GdkRGBA colour{};
    gtk_style_context_get_color(style, gtk_style_context_get_state(style), &colour);
    return colour;
}

// Rounds each channel to 0..255 and formats it as #rrggbb, dropping alpha; eight bytes hold the
// seven characters and the NUL.
std::string Hex(const GdkRGBA& c) {
    char buffer[8];
    std::snprintf(
        buffer, sizeof buffer, "#%02x%02x%02x", static_cast<int>(std::lround(c.red * 255)),
        static_cast<int>(std::lround(c.green * 255)), static_cast<int>(std::lround(c.blue * 255)));
    return buffer;
}

// The client area of a dialog window: the container its template's controls sit in.
GtkWidget* ClientOf(GtkWindow* window) {
    // The client container is found by its widget name. When there is none the result is nullptr,
    // and ControlsOf then returns no controls.
    const auto found = FindAll(GTK_WIDGET(window), [](GtkWidget* w) {
        return std::string(gtk_widget_get_name(w)) == "dialog-client";
    });
    return found.empty() ? nullptr : found.front();
}

// The controls of a dialog window in template order.
std::vector<GtkWidget*> ControlsOf(GtkWindow* window) {
    std::vector<GtkWidget*> controls;
    GtkWidget* client = window ? ClientOf(window) : nullptr;
    if (!client) return controls;
    // The caller frees the list returned by gtk_container_get_children but not the widgets in it;
    // the child order is what gives the template order.
    GList* children = gtk_container_get_children(GTK_CONTAINER(client));
    for (GList* c = children; c; c = c->next) controls.push_back(GTK_WIDGET(c->data));
    g_list_free(children);
    return controls;
}

struct TextLook {
    std::string window;
    std::string text;
    GdkRGBA colour;
    GdkRGBA background;
};

// The text controls on screen in a window, with their colours.
std::vector<TextLook> TextsOf(const std::string& title) {
    std::vector<TextLook> texts;
    GtkWindow* window = Toplevel(title);
    // Counts only labels that are mapped and have non-empty text; a window that is not found
    // yields an empty list.
    for (GtkWidget* w : window ? ControlsOf(window) : std::vector<GtkWidget*>{})
        if (GTK_IS_LABEL(w) && gtk_widget_get_mapped(w) && *gtk_label_get_text(GTK_LABEL(w)))
            texts.push_back(
                {title, gtk_label_get_text(GTK_LABEL(w)), TextColourOf(w), BackgroundOf(w)});
    return texts;
}

// Asks for the light or the dark variant of the theme while it lives.
class ThemeVariant {
public:
    explicit ThemeVariant(bool dark) {
        GtkSettings* settings = gtk_settings_get_default();
        // The previous preference is saved so the destructor can restore it, keeping one theme's
        // setting from leaking into the next iteration or into later tests.
        g_object_get(settings, "gtk-application-prefer-dark-theme", &m_old, nullptr);
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    }
    ~ThemeVariant() {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", m_old,
                     nullptr);
    }
    ThemeVariant(const ThemeVariant&) = delete;
    ThemeVariant& operator=(const ThemeVariant&) = delete;

private:
    gboolean m_old = FALSE;
};

class AppearanceTest : public UpdaterSession {};

TEST_F(AppearanceTest, EveryTextIsReadableUnderALightAndADarkTheme) {
    constexpr double kMinContrast = 4.5;
    const struct {
        const char* name;
        bool dark;
    } themes[] = {{"light", false}, {"dark", true}};
    for (const auto& theme : themes) {
        SCOPED_TRACE(theme.name);
        // Each theme starts from an emptied simulated device list, a fresh factory camera and a
        // newer image, so both runs go through the same update to "Done".
        devenum::sim::Clear();
        PlugFactoryCamera();
        PutImage(NewerImage());
        ThemeVariant variant(theme.dark);
        std::vector<TextLook> texts;
        GdkRGBA dialogBackground{};
        // The first function runs the updater. The second drives it from outside: it waits for the
        // main window to show "Done", captures it, opens the About box through the window menu
        // (alt+space, then a), reads the colours, and closes both windows.
        RunWithDriver(
            [&] { Run(); },
            [&] {
                unsigned long xid = 0;
                ASSERT_TRUE(WaitForMain(&xid));
                ASSERT_TRUE(PollUntil([] { return Control(1002).text == "Done"; }));
                Capture(xid, std::string(theme.name) + "-main");
                ASSERT_TRUE(PressKeys(xid, "alt+space a"));
                unsigned long about = 0;
                ASSERT_TRUE(WaitForWindow(kAboutTitle, &about));
                // Colours follow the first paint: wait until every text has the colours it
                // keeps, then read them all.
                const auto read = [&] {
                    texts = Read([] {
                        std::vector<TextLook> all = TextsOf(kMainTitle);
                        for (TextLook& t : TextsOf(kAboutTitle)) all.push_back(t);
                        return all;
                    });
                    dialogBackground =
                        Read([] { return BackgroundOf(ClientOf(Toplevel(kAboutTitle))); });
                };
                // Keeps re-reading until exactly four texts are seen and all of them reach the
                // minimum contrast, or until 3 s pass. The poll's result is not asserted, so a
                // timeout is caught by the checks below instead.
                PollUntil(
                    [&] {
                        read();
                        for (const TextLook& t : texts)
                            if (Contrast(t.colour, t.background) < kMinContrast) return false;
                        return texts.size() == 4;
                    },
                    3s);
                // One more read outside the poll fixes the values that the checks after the driver
                // judge.
                read();
                Capture(about, std::string(theme.name) + "-about");
                ASSERT_TRUE(PressKeys(about, "Escape"));
                ASSERT_TRUE(PollUntil([] { return VisibleWindows(kAboutTitle).empty(); }));
                ASSERT_TRUE(PressKeys(xid, "alt+F4"));
            });
        // The theme asked for is the one on screen.
        if (theme.dark)
            EXPECT_LT(Luminance(dialogBackground), 0.1) << Hex(dialogBackground);
        else
            EXPECT_GT(Luminance(dialogBackground), 0.5) << Hex(dialogBackground);
        std::vector<std::string> seen;
        for (const TextLook& t : texts) {
            // The message shows the ratio rounded to one decimal; for example, 4.567 becomes
            // 45.67, then 46, then 4.6.
            const double ratio = Contrast(t.colour, t.background);
            std::ostringstream line;
            line << t.window << ": \"" << t.text << "\" " << Hex(t.colour) << " on "
                 << Hex(t.background) << ", " << std::round(ratio * 10) / 10 << ":1";
            EXPECT_GE(ratio, kMinContrast) << line.str();
            seen.push_back(t.text);
            // The status lines keep the dialog's own black on green whatever the theme.
            if (t.window == kMainTitle) {
                EXPECT_EQ(Hex(t.colour), "#000000") << line.str();
                EXPECT_EQ(Hex(t.background), "#00ff00") << line.str();
            }
            std::printf("%s %s\n", theme.name, line.str().c_str());
        }
        // The expected order is the main window's two texts followed by the About box's two,
        // because TextsOf is called in that order and each window lists its controls in template
        // order.
        EXPECT_EQ(seen, (std::vector<std::string>{"Update complete!", "Done", "Camera Updater",
                                                  "Copyright (C) 2020 Vaneo"}));
    }
}

class AboutBoxTest : public GuiTest {};

TEST_F(AboutBoxTest, ControlsTakeTheSizeOfTheirTemplate) {
    struct Placed {
        Rect actual;
        Rect expected;
    };
    std::vector<Placed> placed;
    RunWithDriver(
        [&] {
            CAboutDlg about;
            about.DoModal();
        },
        [&] {
            unsigned long xid = 0;
            ASSERT_TRUE(WaitForWindow(kAboutTitle, &xid));
            // Runs inside Read: the template's font is measured in the window's Pango context to
            // get the base units that convert dialog units to pixels. Controls are paired with
            // template entries by index, up to the shorter of the two lists.
            placed = Read([] {
                std::vector<Placed> all;
                GtkWindow* window = Toplevel(kAboutTitle);
                const ui::DialogTemplate* t = ui::FindDialogTemplate(IDD_ABOUTBOX);
                if (!window || !t) return all;
                ui::gtk::FontSpec font;
                font.face = t->fontFace;
                font.points = t->fontPoints;
                font.weight = t->fontWeight;
                const ui::gtk::BaseUnits units = ui::gtk::MeasureBaseUnits(
                    gtk_widget_get_pango_context(GTK_WIDGET(window)), font);
                GtkWidget* client = ClientOf(window);
                const std::vector<GtkWidget*> controls = ControlsOf(window);
                for (size_t i = 0; i < controls.size() && i < t->controls.size(); ++i) {
                    const ui::ControlTemplate& c = t->controls[i];
                    const ui::gtk::PixelRect r =
                        ui::gtk::DialogToPixels(c.x, c.y, c.cx, c.cy, units);
                    int x = 0, y = 0;
                    // The position is taken relative to the client container, since the template
                    // gives its coordinates in that space.
                    gtk_widget_translate_coordinates(controls[i], client, 0, 0, &x, &y);
                    all.push_back({{x, y, gtk_widget_get_allocated_width(controls[i]),
                                    gtk_widget_get_allocated_height(controls[i])},
                                   {r.x, r.y, r.width, r.height}});
                }
                return all;
            });
            Capture(xid, "about");
            ASSERT_TRUE(PressKeys(xid, "Escape"));
        });
    // The About box must yield four placed controls; with any other count the test stops before
    // the per-control checks.
    ASSERT_EQ(placed.size(), 4u);
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        const Placed& p = placed[i];
        std::printf("about control %zu: %dx%d at %d,%d (template %dx%d at %d,%d)\n", i,
                    p.actual.width, p.actual.height, p.actual.x, p.actual.y, p.expected.width,
                    p.expected.height, p.expected.x, p.expected.y);
        // Each edge must match the template's pixels exactly, with no tolerance.
        EXPECT_EQ(p.actual.x, p.expected.x);
        EXPECT_EQ(p.actual.y, p.expected.y);
        EXPECT_EQ(p.actual.width, p.expected.width);
        EXPECT_EQ(p.actual.height, p.expected.height);
    }
}

class MessageBoxLookTest : public GuiTest {};

TEST_F(MessageBoxLookTest, ButtonsKeepTheDesktopsMarginsAndSpacing) {
    // -1 marks a measure that was never found, so a missing button, label or image fails its check
    // rather than passing by chance.
    struct Edges {
        int right = -1, bottom = -1, between = -1, textLeft = -1, textTop = -1;
    };
    Edges edges;
    RunWithDriver(
        [&] {
            MessageBoxW(nullptr, L"Updating firmware. Do you really want to quit?", L"Margins",
                        MB_OKCANCEL | MB_ICONWARNING);
        },
        [&] {
            unsigned long xid = 0;
            ASSERT_TRUE(WaitForWindow("Margins", &xid));
            edges = Read([] {
                Edges e;
                GtkWindow* w = Toplevel("Margins");
                if (!w) return e;
                // Measured inside the window's content, below its title bar.
                GtkWidget* content = gtk_bin_get_child(GTK_BIN(w));
                const int width = gtk_widget_get_allocated_width(content);
                const int height = gtk_widget_get_allocated_height(content);
                const auto box = [&](GtkWidget* x) {
                    int left = 0, top = 0;
                    gtk_widget_translate_coordinates(x, content, 0, 0, &left, &top);
                    return Rect{left, top, gtk_widget_get_allocated_width(x),
                                gtk_widget_get_allocated_height(x)};
                };
                std::vector<Rect> buttons;
                for (GtkWidget* b : FindByType(content, GTK_TYPE_BUTTON)) buttons.push_back(box(b));
                for (GtkWidget* l : FindByType(content, GTK_TYPE_LABEL))
                    if (std::string(gtk_widget_get_name(l)) == "message-text") {
                        const Rect r = box(l);
                        e.textTop = r.y;
                    }
                // The icon's left edge stands for the text's left margin; if there are several
                // images, the last one found wins.
                for (GtkWidget* i : FindByType(content, GTK_TYPE_IMAGE)) e.textLeft = box(i).x;
                // Exactly two buttons are needed for OK and Cancel; otherwise the button measures
                // stay at -1.
                if (buttons.size() != 2) return e;
                // The two buttons are ordered by x, whatever order the widget tree gives them, so
                // the margins come from the rightmost button and the gap from the space between
                // the two.
                const Rect& first = buttons[0].x < buttons[1].x ? buttons[0] : buttons[1];
                const Rect& last = buttons[0].x < buttons[1].x ? buttons[1] : buttons[0];
                // For example, a content width of 300 with the last button at x 200 and width 88
                // gives a right margin of 12.
                e.right = width - (last.x + last.width);
                e.bottom = height - (last.y + last.height);
                e.between = last.x - (first.x + first.width);
                return e;
            });
            Capture(xid, "box");
            ASSERT_TRUE(PressKeys(xid, "Escape"));
        });
    std::printf("box: buttons %d px from the right, %d from the bottom, %d apart; icon %d px "
                "from the left, text %d from the top\n",
                edges.right, edges.bottom, edges.between, edges.textLeft, edges.textTop);
    EXPECT_EQ(edges.right, 12);
    EXPECT_EQ(edges.bottom, 12);
    EXPECT_EQ(edges.between, 6);
    EXPECT_EQ(edges.textLeft, 12);
    // The text's top is only bounded from below.
    EXPECT_GE(edges.textTop, 12);
}

class GlyphTest : public GuiTest {};

TEST_F(GlyphTest, BoxTextsDrawEveryCharacterWithAFontThatHasIt) {
    const wchar_t* texts[] = {
        L"No 64k size fireware\xFF01",
        L"No 128k size fireware\xFF01",
        L"\x5E94\x7528\x7A0B\x5E8F\x5411\x5BFC\x751F\x6210\x7684\x672C\x5730\x5E94\x7528\x7A0B"
        L"\x5E8F",
    };
    for (size_t i = 0; i < std::size(texts); ++i) {
        const wchar_t* text = texts[i];
        int unknown = -1;
        std::string shown;
        // Each text gets its own message box run, which is captured and then closed with Return.
        RunWithDriver([&] { MessageBoxW(nullptr, text, L"Glyphs", MB_OK); },
                      [&] {
                          unsigned long xid = 0;
                          ASSERT_TRUE(WaitForWindow("Glyphs", &xid));
                          // Reads the unknown-glyph count from the message label's Pango layout,
                          // along with the text shown. A pair of -1 and an empty string means no
                          // message label was found, and that fails both checks below.
                          std::tie(unknown, shown) = Read([] {
                              GtkWindow* w = Toplevel("Glyphs");
                              for (GtkWidget* l : FindByType(GTK_WIDGET(w), GTK_TYPE_LABEL))
                                  if (std::string(gtk_widget_get_name(l)) == "message-text") {
                                      PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(l));
                                      return std::pair{
                                          pango_layout_get_unknown_glyphs_count(layout),
                                          std::string(gtk_label_get_text(GTK_LABEL(l)))};
                                  }
                              return std::pair{-1, std::string()};
                          });
                          Capture(xid, "box-" + std::to_string(i));
                          ASSERT_TRUE(PressKeys(xid, "Return"));
                      });
        SCOPED_TRACE(shown);
        EXPECT_FALSE(shown.empty());
        // A count of zero means font fallback found a font with a glyph for every character.
        EXPECT_EQ(unknown, 0);
    }
}

} // namespace
