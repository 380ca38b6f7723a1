/*
 * Brushes and fonts are heap objects tagged with their kind, and each object's address is its
 * handle. Counters track how many of each are alive, and one shared face brush serves every system
 * colour brush. The Win32-style free functions forward to these, and icons are found by id in the
 * current resource module. Each wrapper class owns at most one handle, and a CPaintDC hands its
 * paint record to the current back end when it is destroyed.
 */
#include "platform/ui/gdi.h"

#include "platform/ui/resources.h"
#include "platform/ui/window_model.h"

#include <atomic>

namespace ui {
namespace {

// Every brush and font handle points at one of these.
struct GdiObject {
    // The kind tag lets ToBrush and ToFont return nullptr for a handle of the other kind; only the
    // member it names carries data.
    enum class Kind { Brush, Font } kind;
    Brush brush;
    Font font;
};

// NewBrush and NewFont raise these, and only a successful DeleteGdiObject lowers them; the stock
// brush is never counted.
std::atomic<int> g_liveBrushes{0};
std::atomic<int> g_liveFonts{0};

// No check is made, so a non-null handle must have come from NewBrush, NewFont or StockFaceBrush.
GdiObject* Object(const void* h) {
    return reinterpret_cast<GdiObject*>(const_cast<void*>(h));
}

GdiObject& FaceBrush() {
    // Built once on first use; stock is true, so DeleteGdiObject refuses it, and its colour
    // matches GetSysColor.
    static GdiObject stock{GdiObject::Kind::Brush, {RGB(240, 240, 240), true}, {}};
    return stock;
}

} // namespace

const Brush* ToBrush(HBRUSH h) {
    GdiObject* o = Object(h);
    return o && o->kind == GdiObject::Kind::Brush ? &o->brush : nullptr;
}

const Font* ToFont(HFONT h) {
    GdiObject* o = Object(h);
    return o && o->kind == GdiObject::Kind::Font ? &o->font : nullptr;
}

int LiveBrushCount() {
    return g_liveBrushes.load();
}
int LiveFontCount() {
    return g_liveFonts.load();
}

HFONT NewFont(const wchar_t* face, int pointTenths) {
    // A null face is stored as an empty string.
    auto* o = new GdiObject{GdiObject::Kind::Font, {}, {face ? face : L"", pointTenths}};
    ++g_liveFonts;
    return reinterpret_cast<HFONT>(o);
}

HBRUSH NewBrush(COLORREF colour) {
    auto* o = new GdiObject{GdiObject::Kind::Brush, {colour, false}, {}};
    ++g_liveBrushes;
    return reinterpret_cast<HBRUSH>(o);
}

HBRUSH StockFaceBrush() {
    return reinterpret_cast<HBRUSH>(&FaceBrush());
}

bool DeleteGdiObject(HGDIOBJ h) {
    GdiObject* o = Object(h);
    // Null and the stock brush return false and leave the counters as they are.
    if (!o || (o->kind == GdiObject::Kind::Brush && o->brush.stock)) return false;
    if (o->kind == GdiObject::Kind::Brush)
        --g_liveBrushes;
    else
        --g_liveFonts;
    delete o;
    return true;
}

} // namespace ui

HBRUSH CreateSolidBrush(COLORREF colour) {
    return ui::NewBrush(colour);
}

HBRUSH GetSysColorBrush(int) {
    return ui::StockFaceBrush();
}

COLORREF GetSysColor(int) {
    return RGB(240, 240, 240);
}

BOOL DeleteObject(HGDIOBJ object) {
    return ui::DeleteGdiObject(object) ? TRUE : FALSE;
}

int GetSystemMetrics(int index) {
    if (ui::Backend* backend = ui::CurrentBackend()) return backend->SystemMetric(index);
    // With no back end, icon sizes fall back to 32 and every other metric to 0.
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    ui::DeviceContext* context = ui::ToDc(dc);
    if (!context || !icon) return FALSE;
    // Outside a paint there is nowhere to record the icon, yet the call still succeeds.
    if (context->paint) context->paint->icons.push_back({x, y, icon});
    return TRUE;
}

HINSTANCE AfxGetResourceHandle() {
    return reinterpret_cast<HINSTANCE>(
        const_cast<ui::ResourceModule*>(ui::CurrentResourceModule()));
}

HICON LoadIconW(HINSTANCE module, UINT id) {
    const auto* resources = reinterpret_cast<const ui::ResourceModule*>(module);
    // A null module finds nothing; otherwise the handle is the address of the first icon with that
    // id in the module's list.
    if (!resources) return nullptr;
    for (const ui::IconResource& icon : resources->icons)
        if (icon.id == id) return reinterpret_cast<HICON>(const_cast<ui::IconResource*>(&icon));
    return nullptr;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    const BOOL done = ::DeleteObject(m_hObject);
    // The handle is cleared even when deletion fails, as it does for the stock brush, so the
    // destructor never tries it again.
    m_hObject = nullptr;
    return done;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    // A wrapper that already holds a handle refuses a second one until DeleteObject is called.
    if (m_hObject) return FALSE;
    m_hObject = reinterpret_cast<HGDIOBJ>(::CreateSolidBrush(colour));
    return TRUE;
}

BOOL CFont::CreatePointFont(int pointTenths, const wchar_t* face, CDC*) {
    if (m_hObject) return FALSE;
    m_hObject = reinterpret_cast<HGDIOBJ>(ui::NewFont(face, pointTenths));
    return TRUE;
}

namespace {
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
}

COLORREF CDC::SetTextColor(COLORREF colour) {
    ui::DeviceContext* dc = ui::ToDc(m_hDC);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->text;
    dc->text = colour;
    return previous;
}

COLORREF CDC::SetBkColor(COLORREF colour) {
    ui::DeviceContext* dc = ui::ToDc(m_hDC);
    if (!dc) return CLR_INVALID;
    const COLORREF previous = dc->background;
    dc->background = colour;
    return previous;
}

int CDC::SetBkMode(int mode) {
    ui::DeviceContext* dc = ui::ToDc(m_hDC);
    if (!dc) return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_paint(std::make_unique<ui::PaintRecord>()) {
    m_context.window = wnd ? ui::FromHwnd(wnd->m_hWnd) : nullptr;
    m_context.paint = m_paint.get();
    // The handle points at the embedded context, so ToDc finds this object's colours and paint
    // record.
    m_hDC = reinterpret_cast<HDC>(&m_context);
}

CPaintDC::~CPaintDC() {
    // A destroyed window or a missing back end means the record is simply freed along with the
    // object.
    ui::Window* w = m_context.window;
    if (w && !w->destroyed)
        if (ui::Backend* backend = ui::CurrentBackend()) backend->Painted(*w, *m_paint);
}
