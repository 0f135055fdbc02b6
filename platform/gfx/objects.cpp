// Drawing objects and device contexts: the handle table, stock objects, pens,
// brushes, bitmaps, fonts, selection, saved states, clipping and the system
// colour table.
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/gfx/internal.h"

namespace platform {

namespace gfx {
namespace {

// The handle table: every live object with the number of device contexts it
// is selected into, and whether it is a stock object. `mutex` guards all of
// it; objects themselves are used by the painting thread without the lock.
struct Table {
    std::mutex mutex;
    // Keys are raw pointers the table doesn't own: DeleteObject erases the entry and then frees
    // the object itself.
    std::unordered_map<HGDIOBJ, std::pair<int, bool>> objects;  // holds, stock
    // Contexts are owned here, unlike objects: the key is the same pointer as the value, and
    // erasing the entry destroys the context.
    std::unordered_map<HDC__*, std::unique_ptr<HDC__>> dcs;
};

Table& TheTable() {
    static Table* t = new Table;  // objects may be released during static teardown
    return *t;
}

// The classic scheme: grey faces, navy captions, white windows.
constexpr COLORREF kClassicColors[kSysColorCount] = {
    RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128),
    RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(192, 192, 192), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 255),     RGB(16, 132, 208),
    RGB(181, 181, 181)};

struct SysColors {
    std::mutex mutex;  // guards colors
    COLORREF colors[kSysColorCount];
    SysColors() { std::copy(std::begin(kClassicColors), std::end(kClassicColors), colors); }
};

// Allocated once and left in place like the handle table, so colours can still be read during
// static teardown.
SysColors& TheSysColors() {
    static SysColors* s = new SysColors;
    return *s;
}

// Registers the new object as stock, which makes DeleteObject refuse it for good, whatever its
// hold count.
template <class T>
T* MakeStock() {
    T* object = new T;
    Register(object, true);
    return object;
}

// The shared objects every context starts from. Slots of `objects` that the constructor doesn't
// fill stay null, and GetStockObject hands that null on.
struct Stock {
    HGDIOBJ objects[DEFAULT_GUI_FONT + 1] = {};
    BrushObject* sysBrushes[kSysColorCount] = {};
    BitmapObject* defaultBitmap = nullptr;
    Stock() {
        auto brush = [](COLORREF c, bool null) {
            auto* b = MakeStock<BrushObject>();
            b->color = c;
            b->null = null;
            return b;
        };
        auto pen = [](COLORREF c, int style) {
            auto* p = MakeStock<PenObject>();
            p->color = c;
            p->style = style;
            return p;
        };
        objects[WHITE_BRUSH] = brush(RGB(255, 255, 255), false);
        objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), false);
        objects[GRAY_BRUSH] = brush(RGB(128, 128, 128), false);
        objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), false);
        objects[BLACK_BRUSH] = brush(RGB(0, 0, 0), false);
        objects[NULL_BRUSH] = brush(0, true);
        objects[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
        objects[BLACK_PEN] = pen(0, PS_SOLID);
        objects[NULL_PEN] = pen(0, PS_NULL);
        auto font = [](int weight) {
            auto* f = MakeStock<FontObject>();
            f->description.lfHeight = FontHeightForPoints(8);
            f->description.lfWeight = weight;
            f->description.lfFaceName = u"MS Sans Serif";
            return f;
        };
        objects[SYSTEM_FONT] = font(FW_BOLD);
        objects[DEFAULT_GUI_FONT] = font(FW_NORMAL);
        // Each brush stores only its index, so BrushObject::Color() reads the current table entry
        // and a brush handed out earlier follows SetSysColors.
        for (int i = 0; i < kSysColorCount; ++i) {
            sysBrushes[i] = MakeStock<BrushObject>();
            sysBrushes[i]->sysColor = i;
        }
        // A one-pixel bitmap stands in while no other is selected, so a context's bitmap pointer
        // is not null from creation on. Many contexts share it, so it is exempt from the
        // one-context rule for bitmaps.
        defaultBitmap = MakeStock<BitmapObject>();
        defaultBitmap->width = defaultBitmap->height = 1;
        defaultBitmap->pixels.assign(1, 0);
    }
};

// The first call runs the Stock constructor, which registers objects and so takes the table mutex.
// Don't make that call while holding the mutex: it isn't recursive.
Stock& TheStock() {
    static Stock* s = new Stock;
    return *s;
}

BitmapObject* MakeBitmap(int width, int height) {
    // Must come before the size check: a negative side converted to uint64_t would become a huge
    // number.
    if (width < 1 || height < 1) return nullptr;
    // The product is taken in 64 bits so it can't overflow int. 16384 x 16384 is exactly 2^28
    // pixels and still passes; at four bytes each that is the 1 GiB.
    if (uint64_t(width) * uint64_t(height) > uint64_t(1) << 28) return nullptr;  // 1 GiB
    auto* b = new BitmapObject;
    b->width = width;
    b->height = height;
    b->pixels.assign(size_t(width) * height, 0);
    Register(b, false);
    return b;
}

}  // namespace

// Compares the pointer with the table's keys and never dereferences it, so a handle already
// deleted can be asked about. A new object at the same address makes the old handle count as live
// again.
bool IsLive(HGDIOBJ object) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    return t.objects.count(object) != 0;
}

void Register(HGDIOBJ object, bool stock) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    t.objects[object] = {0, stock};
}

// Each call needs one matching Release; objects not in the table are ignored.
void Hold(HGDIOBJ object) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(object);
    if (it != t.objects.end()) ++it->second.first;
}

void Release(HGDIOBJ object) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(object);
    // The count stops at zero because CreateCompatibleDC puts stock objects into a context without
    // holding them. Selecting a first pen there releases BLACK_PEN, whose count may be 0 and then
    // stays 0.
    if (it != t.objects.end() && it->second.first > 0) --it->second.first;
}

// The lock covers the lookup only; the returned pointer is valid until DeleteDC erases the
// context.
HDC__* LookupDc(HDC dc) {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.dcs.find(dc);
    return it == t.dcs.end() ? nullptr : it->second.get();
}

}  // namespace gfx

using namespace gfx;

// ---- System colours ----

COLORREF GetSysColor(int index) {
    // An index out of range gives 0, which is the same value as black, so callers can't tell the
    // two apart.
    if (index < 0 || index >= kSysColorCount) return 0;
    SysColors& s = TheSysColors();
    std::lock_guard lock(s.mutex);
    return s.colors[index];
}

// Applies every valid entry even when others are bad; false means at least one index was skipped.
// One lock spans the whole list, so readers don't see half of the changes.
bool SetSysColors(const std::vector<std::pair<int, COLORREF>>& changes) {
    SysColors& s = TheSysColors();
    std::lock_guard lock(s.mutex);
    bool all = true;
    for (auto [index, color] : changes) {
        if (index < 0 || index >= kSysColorCount) {
            all = false;
            continue;
        }
        s.colors[index] = color & 0xFFFFFF;
    }
    return all;
}

void ResetSysColors() {
    SysColors& s = TheSysColors();
    std::lock_guard lock(s.mutex);
    std::copy(std::begin(kClassicColors), std::end(kClassicColors), s.colors);
}

Result<COLORREF> OleTranslateColor(OLE_COLOR color) {
    constexpr long kInvalidArg = static_cast<long>(0x80070057);
    // The top byte picks the form. 0x00 to 0x02 carry the colour in the low 24 bits; 0x80 carries
    // a system colour index. 0x8000000F gives index 15, which is RGB(192, 192, 192) in the classic
    // scheme.
    switch (color >> 24) {
        case 0x00:
        case 0x01:
        case 0x02: return COLORREF(color & 0xFFFFFF);
        case 0x80: {
            uint32_t index = color & 0xFFFFFF;
            // Index 25 is refused here although the table has an entry for it and GetSysColor
            // would return one.
            if (index >= uint32_t(kSysColorCount) || index == 25) {
                return Error{kInvalidArg, "unknown system colour index " + std::to_string(index)};
            }
            return GetSysColor(int(index));
        }
        default: return Error{kInvalidArg, "not a colour value"};
    }
}

// ---- Objects ----

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_NULL) return nullptr;
    auto* p = new PenObject;
    p->style = style;
    // Widths of zero or less become one pixel.
    p->width = width < 1 ? 1 : width;
    p->color = color & 0xFFFFFF;
    Register(p, false);
    return p;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new BrushObject;
    b->color = color & 0xFFFFFF;
    Register(b, false);
    return b;
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= kSysColorCount) return nullptr;
    return TheStock().sysBrushes[index];
}

HGDIOBJ GetStockObject(int which) {
    if (which < 0 || which > DEFAULT_GUI_FONT) return nullptr;
    return TheStock().objects[which];
}

// Refuses unknown handles, stock objects and objects that a current or saved state still holds.
bool DeleteObject(HGDIOBJ object) {
    Table& t = TheTable();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(object);
        if (it == t.objects.end() || it->second.second || it->second.first > 0) return false;
        // The entry goes before the memory does, so no lookup can find an object that is being
        // destroyed.
        t.objects.erase(it);
    }
    delete object;
    return true;
}

int GetObjectType(HGDIOBJ object) {
    // The liveness check must come first, since dynamic_cast reads the object itself.
    if (!IsLive(object)) return 0;
    if (dynamic_cast<PenObject*>(object)) return OBJ_PEN;
    if (dynamic_cast<BrushObject*>(object)) return OBJ_BRUSH;
    if (dynamic_cast<FontObject*>(object)) return OBJ_FONT;
    if (dynamic_cast<BitmapObject*>(object)) return OBJ_BITMAP;
    if (dynamic_cast<RegionObject*>(object)) return OBJ_REGION;
    return 0;
}

int GetGdiObjectCount() {
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    int count = static_cast<int>(t.dcs.size());
    // Stock objects are left out, so the count covers only what callers created: one context with
    // two pens gives 3.
    for (const auto& [object, state] : t.objects) count += state.second ? 0 : 1;
    return count;
}

// ---- Bitmaps ----

HBITMAP CreateBitmap32(int width, int height) {
    return MakeBitmap(width, height);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    return MakeBitmap(width, height);
}

SIZE GetBitmapSize(HBITMAP bitmap) {
    auto* b = Lookup<BitmapObject>(bitmap);
    return b ? SIZE{b->width, b->height} : SIZE{};
}

// The pixels lie row by row with no padding, so (x, y) is at y * width + x. The pointer lasts as
// long as the bitmap.
uint32_t* BitmapPixels(HBITMAP bitmap) {
    auto* b = Lookup<BitmapObject>(bitmap);
    return b ? b->pixels.data() : nullptr;
}

// ---- Fonts ----

HFONT CreateFontIndirect(const LOGFONT& font) {
    if (font.lfHeight > 2000 || font.lfHeight < -2000) return nullptr;
    auto* f = new FontObject;
    f->description = font;
    Register(f, false);
    return f;
}

bool GetObject(HFONT font, LOGFONT* out) {
    auto* f = Lookup<FontObject>(font);
    if (!f || !out) return false;
    *out = f->description;
    return true;
}

int32_t FontHeightForPoints(double points, int dpi) {
    // The result is negative, which in a LOGFONT means character height rather than cell height. 8
    // points at 96 dpi is 10.67, rounded to 11, giving -11.
    return -static_cast<int32_t>(std::lround(points * dpi / 72.0));
}

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC) {
    // Fetched before the table is locked below, because building the stock objects takes the same
    // mutex.
    Stock& s = TheStock();
    auto dc = std::make_unique<HDC__>();
    dc->state.pen = static_cast<PenObject*>(s.objects[BLACK_PEN]);
    dc->state.brush = static_cast<BrushObject*>(s.objects[WHITE_BRUSH]);
    dc->state.font = static_cast<FontObject*>(s.objects[SYSTEM_FONT]);
    dc->state.bitmap = s.defaultBitmap;
    HDC__* raw = dc.get();
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    t.dcs[raw] = std::move(dc);
    return raw;
}

namespace {

// Takes one hold on each of the four selected objects. The clip region needs none, being a copy
// inside the state.
void HoldState(const DcState& s) {
    Hold(s.pen);
    Hold(s.brush);
    Hold(s.font);
    Hold(s.bitmap);
}

void ReleaseState(const DcState& s) {
    Release(s.pen);
    Release(s.brush);
    Release(s.font);
    Release(s.bitmap);
}

// A bitmap is selected into one context at a time; saved states of the same
// context may hold it too.
bool BitmapFree(BitmapObject* b, HDC__* dc) {
    return b->selectedInto == nullptr || b->selectedInto == dc || b == TheStock().defaultBitmap;
}

// Moves only the `selectedInto` mark and the pointer; hold counts are left to the caller.
void SetBitmap(HDC__* dc, BitmapObject* b) {
    BitmapObject* old = dc->state.bitmap;
    bool stillUsed = false;
    for (const DcState& s : dc->saved) stillUsed = stillUsed || s.bitmap == old;
    // The old bitmap stays tied to this context while a saved state still names it. Clearing comes
    // before setting, so reselecting the same bitmap ends with its mark set.
    if (!stillUsed && old != TheStock().defaultBitmap) old->selectedInto = nullptr;
    if (b != TheStock().defaultBitmap) b->selectedInto = dc;
    dc->state.bitmap = b;
}

}  // namespace

bool DeleteDC(HDC dc) {
    HDC__* d = LookupDc(dc);
    if (!d) return false;
    for (DcState& s : d->saved) ReleaseState(s);
    // Emptied before SetBitmap runs, so that its scan finds no saved use and the current bitmap's
    // mark is cleared.
    d->saved.clear();
    ReleaseState(d->state);
    SetBitmap(d, TheStock().defaultBitmap);
    Table& t = TheTable();
    std::lock_guard lock(t.mutex);
    t.dcs.erase(d);
    return true;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    HDC__* d = LookupDc(dc);
    if (!d || !IsLive(object)) return nullptr;
    DcState& s = d->state;
    auto swap = [](auto*& slot, auto* next) -> HGDIOBJ {
        auto* previous = slot;
        // Hold comes before Release, so reselecting the current object takes its count from 1 to 2
        // and back without touching zero.
        Hold(next);
        Release(previous);
        slot = next;
        return previous;
    };
    if (auto* p = dynamic_cast<PenObject*>(object)) return swap(s.pen, p);
    if (auto* b = dynamic_cast<BrushObject*>(object)) return swap(s.brush, b);
    if (auto* f = dynamic_cast<FontObject*>(object)) return swap(s.font, f);
    if (auto* bm = dynamic_cast<BitmapObject*>(object)) {
        // A bitmap in use by another context is refused, and this context is left unchanged.
        if (!BitmapFree(bm, d)) return nullptr;
        BitmapObject* previous = s.bitmap;
        Hold(bm);
        Release(previous);
        SetBitmap(d, bm);
        return previous;
    }
    if (auto* r = dynamic_cast<RegionObject*>(object)) {
        // The region is copied, so it isn't held and may be deleted or changed afterwards. The
        // return value is the region passed in, not the previous clip.
        s.clip = r->data;
        return object;
    }
    return nullptr;
}

HPEN SelectObject(HDC dc, HPEN pen) {
    // The inner cast picks the HGDIOBJ overload; without it this function would call itself. The
    // outer cast fits because selecting a pen returns the previous pen or null.
    return static_cast<PenObject*>(SelectObject(dc, static_cast<HGDIOBJ>(pen)));
}
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    return static_cast<BrushObject*>(SelectObject(dc, static_cast<HGDIOBJ>(brush)));
}
HFONT SelectObject(HDC dc, HFONT font) {
    return static_cast<FontObject*>(SelectObject(dc, static_cast<HGDIOBJ>(font)));
}
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    return static_cast<BitmapObject*>(SelectObject(dc, static_cast<HGDIOBJ>(bitmap)));
}

HGDIOBJ GetCurrentObject(HDC dc, int type) {
    HDC__* d = LookupDc(dc);
    if (!d) return nullptr;
    switch (type) {
        case OBJ_PEN: return d->state.pen;
        case OBJ_BRUSH: return d->state.brush;
        case OBJ_FONT: return d->state.font;
        case OBJ_BITMAP: return d->state.bitmap;
        default: return nullptr;
    }
}

int SetPolyFillMode(HDC dc, int mode) {
    HDC__* d = LookupDc(dc);
    if (!d || (mode != ALTERNATE && mode != WINDING)) return 0;
    return std::exchange(d->state.fillMode, mode);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    HDC__* d = LookupDc(dc);
    return d ? std::exchange(d->state.textColor, color & 0xFFFFFF) : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    HDC__* d = LookupDc(dc);
    return d ? std::exchange(d->state.bkColor, color & 0xFFFFFF) : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    HDC__* d = LookupDc(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(d->state.bkMode, mode);
}

bool SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
    HDC__* d = LookupDc(dc);
    if (!d) return false;
    if (previous) *previous = d->state.origin;
    // Only later drawing and clipping calls use the new origin. A clip already set is in bitmap
    // pixels and doesn't move with it.
    d->state.origin = POINT{x, y};
    return true;
}

bool SelectClipRgn(HDC dc, HRGN region) {
    HDC__* d = LookupDc(dc);
    if (!d) return false;
    if (!region) {
        // No clip means the whole bitmap, whereas an empty region lets nothing through.
        d->state.clip.reset();
        return true;
    }
    auto* r = Lookup<RegionObject>(region);
    if (!r) return false;
    // Taken as it is, in bitmap pixels: the origin is not added, unlike in IntersectClipRect.
    d->state.clip = r->data;
    return true;
}

bool IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    HDC__* d = LookupDc(dc);
    if (!d) return false;
    DcState& s = d->state;
    // Converts logical to bitmap pixels: with origin (10, 20), the rectangle 0, 0, 5, 5 becomes
    // 10, 20, 15, 25.
    RegionData rect = RegionData::FromRect(left + s.origin.x, top + s.origin.y, right + s.origin.x,
                                           bottom + s.origin.y);
    // Without a clip the rectangle itself becomes the clip; otherwise the clip can only shrink.
    s.clip = s.clip ? RegionData::Combine(*s.clip, rect, RGN_AND) : rect;
    return true;
}

int GetClipBox(HDC dc, RECT* rect) {
    HDC__* d = LookupDc(dc);
    if (!d || !rect) return RGN_ERROR;
    *rect = SpanWriter(*d).VisibleBox();
    if (rect->Empty()) return NULLREGION;
    // The box is limited by the bitmap, but the kind describes the clip region as a whole.
    return d->state.clip ? d->state.clip->Kind() : SIMPLEREGION;
}

int SaveDC(HDC dc) {
    HDC__* d = LookupDc(dc);
    if (!d) return 0;
    // The saved copy gets holds of its own, so its objects can't be deleted even after others are
    // selected.
    HoldState(d->state);
    d->saved.push_back(d->state);
    // The new depth, counted from 1, is the number RestoreDC accepts to come back to this state.
    return int(d->saved.size());
}

bool RestoreDC(HDC dc, int saved) {
    HDC__* d = LookupDc(dc);
    if (!d) return false;
    int count = int(d->saved.size());
    // Negative numbers count back from the latest save: with three saved, -1 gives 3 and -3 gives
    // 1. Zero and anything beyond the stack are refused before any state changes.
    int target = saved < 0 ? count + saved + 1 : saved;
    if (target < 1 || target > count) return false;
    while (int(d->saved.size()) > target) {
        ReleaseState(d->saved.back());
        d->saved.pop_back();
    }
    // The holds taken by SaveDC pass to the current state with this move, so no new Hold is
    // needed.
    DcState restored = std::move(d->saved.back());
    d->saved.pop_back();
    ReleaseState(d->state);  // the saved copy keeps its own holds
    BitmapObject* current = d->state.bitmap;
    d->state = std::move(restored);
    BitmapObject* next = d->state.bitmap;
    // The outgoing bitmap is put back for a moment because SetBitmap reads it from the state to
    // decide whether its mark can be cleared.
    d->state.bitmap = current;
    SetBitmap(d, next);
    return true;
}

}  // namespace platform
