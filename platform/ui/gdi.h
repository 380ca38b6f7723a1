// Drawing objects as the dialog code uses them: brushes, fonts, icons and device contexts. The
// objects are the framework's own; a back end reads them when it renders.
#pragma once
#include "platform/ui/handles.h"
#include "platform/ui/ui.h"

#include <memory>
#include <string>

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int COLOR_BTNFACE = 15;

namespace ui {

struct Brush {
    COLORREF colour = 0;
    bool stock = false;
};

struct Font {
    std::wstring face;
    int pointTenths = 0;
};

struct PaintRecord;
struct Window;

// What one device context holds while a window draws with it.
struct DeviceContext {
    Window* window = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    PaintRecord* paint = nullptr; // set while the context belongs to a paint
};

// What a handle stands for; nullptr for none or a handle of another kind.
const Brush* ToBrush(HBRUSH h);
const Font* ToFont(HFONT h);
inline DeviceContext* ToDc(HDC h) {
    return reinterpret_cast<DeviceContext*>(h);
}

// Brushes and fonts made and not yet deleted.
int LiveBrushCount();
int LiveFontCount();

} // namespace ui

HBRUSH CreateSolidBrush(COLORREF colour);
// The system's shared brush of a colour element; never deleted.
HBRUSH GetSysColorBrush(int index);
COLORREF GetSysColor(int index);
BOOL DeleteObject(HGDIOBJ object);
int GetSystemMetrics(int index);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// The current resource module; icons are loaded from it.
HINSTANCE AfxGetResourceHandle();
// An icon of the resources, by id; nullptr when there is none. Shared: never destroyed.
HICON LoadIconW(HINSTANCE module, UINT id);

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL DeleteObject();

protected:
    HGDIOBJ m_hObject = nullptr;
};

class CBrush : public CGdiObject {
public:
    BOOL CreateSolidBrush(COLORREF colour);
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    // A font of `pointTenths` tenths of a point; the device context is only used to convert.
    BOOL CreatePointFont(int pointTenths, const wchar_t* face, CDC* dc = nullptr);
    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
};

class CDC {
public:
    CDC() = default;
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

    HDC m_hDC = nullptr;
};

// Paints a window for the life of the object.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

private:
    ui::DeviceContext m_context;
    std::unique_ptr<ui::PaintRecord> m_paint;
};
