// The drawing layer's own types behind the handles of gdi.h: the objects, the
// region bands, the device context and the span writer every primitive draws
// through. Only the drawing layer's sources include this file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/gdi.h"

namespace platform::gfx {

// A region as horizontal bands: rows [top, bottom) that share the same sorted,
// disjoint, non-touching [x0, x1) spans. Bands are sorted and never empty.
struct Band {
    int top = 0;
    int bottom = 0;
    std::vector<std::pair<int, int>> spans;
    friend bool operator==(const Band&, const Band&) = default;
};

class RegionData {
  public:
    RegionData() = default;
    static RegionData FromRect(int left, int top, int right, int bottom);
    // Builds a region from one inclusive-exclusive span per row, starting at
    // row `top`; an empty span (x0 >= x1) leaves its row out.
    static RegionData FromRowSpans(int top, const std::vector<std::pair<int, int>>& rows);
    static RegionData Combine(const RegionData& a, const RegionData& b, int mode);

    bool Empty() const { return bands_.empty(); }
    bool Contains(int x, int y) const;
    RECT Box() const;
    int Kind() const;
    void Offset(int dx, int dy);
    // The spans of row y, or null when the row is outside every band.
    const std::vector<std::pair<int, int>>* RowSpans(int y) const;
    const std::vector<Band>& Bands() const { return bands_; }
    friend bool operator==(const RegionData&, const RegionData&) = default;

  private:
    void AppendBand(int top, int bottom, std::vector<std::pair<int, int>>&& spans);
    std::vector<Band> bands_;
};

struct PenObject : HPEN__ {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushObject : HBRUSH__ {
    bool null = false;
    COLORREF color = 0;
    int sysColor = -1;  // a system-colour brush follows the colour's current value
    COLORREF Color() const { return sysColor >= 0 ? GetSysColor(sysColor) : color; }
};

struct BitmapObject : HBITMAP__ {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    HDC selectedInto = nullptr;
};

struct FontObject : HFONT__ {
    LOGFONT description;
};

struct RegionObject : HRGN__ {
    RegionData data;
};

// The per-object bookkeeping of the handle table.
bool IsLive(HGDIOBJ object);
template <class T>
T* Lookup(HGDIOBJ object) {
    if (!object || !IsLive(object)) return nullptr;
    return dynamic_cast<T*>(object);
}
void Register(HGDIOBJ object, bool stock);

struct DcState {
    PenObject* pen = nullptr;
    BrushObject* brush = nullptr;
    FontObject* font = nullptr;
    BitmapObject* bitmap = nullptr;
    POINT origin;
    std::optional<RegionData> clip;  // in bitmap pixels; none: the whole bitmap
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int fillMode = ALTERNATE;
};

}  // namespace platform::gfx

// The device context. Current point and saved states belong to it alone.
struct HDC__ {
    platform::gfx::DcState state;
    platform::POINT position;
    std::vector<platform::gfx::DcState> saved;
};

namespace platform::gfx {

HDC__* LookupDc(HDC dc);
// Holds a selection on an object: objects with holders are not deleted.
void Hold(HGDIOBJ object);
void Release(HGDIOBJ object);

// Writes spans of one pixel value into the device context's bitmap, clipped to
// the bitmap and the clip region. Coordinates are logical (origin-relative).
class SpanWriter {
  public:
    explicit SpanWriter(HDC__& dc);
    // Fills columns [x0, x1) of row y.
    void Span(int y, int x0, int x1, uint32_t pixel);
    // One pixel; without a clip region a direct store (lines are drawn
    // pixel by pixel).
    void Pixel(int x, int y, uint32_t pixel) {
        if (dc_.state.clip) return Span(y, x, x + 1, pixel);
        unsigned bx = unsigned(x + ox_), by = unsigned(y + oy_);
        if (bx < unsigned(bitmap_.width) && by < unsigned(bitmap_.height)) {
            bitmap_.pixels[size_t(by) * bitmap_.width + bx] = pixel;
        }
    }
    // Where the pixels of the box from logical (x0, y0) to (x1, y1), both
    // corners included, are stored, for writing them directly: the bitmap
    // pixel of (x0, y0), or null when some of the box is clipped away or
    // lies outside the bitmap. Rows are Stride() pixels apart.
    uint32_t* Unclipped(int x0, int y0, int x1, int y1) const {
        if (dc_.state.clip) return nullptr;
        auto inside = [](int v, int size) { return unsigned(v) < unsigned(size); };
        if (!inside(x0 + ox_, bitmap_.width) || !inside(x1 + ox_, bitmap_.width) ||
            !inside(y0 + oy_, bitmap_.height) || !inside(y1 + oy_, bitmap_.height)) {
            return nullptr;
        }
        return At(x0, y0);
    }
    ptrdiff_t Stride() const { return bitmap_.width; }
    // The smallest logical rectangle around every pixel a write can change
    // (the bitmap within the clip region's box); empty when none can be.
    // Primitives loop over its rows and columns only, so that a shape far
    // larger than the bitmap costs what the bitmap can show.
    RECT VisibleBox() const;
    // Inverts the colour of one pixel.
    void Invert(int x, int y);
    bool Visible(int x, int y) const;
    uint32_t* At(int x, int y) const;  // bitmap pixel of logical (x, y); unchecked

  private:
    void Fill(int y, int x0, int x1, uint32_t pixel);
    HDC__& dc_;
    BitmapObject& bitmap_;
    int ox_, oy_;
};

// A shape's rows from row `top` down: the inclusive first and last column of
// each (first > last for a row with none).
struct ShapeRows {
    int top = 0;
    std::vector<std::pair<int, int>> rows;
};
// The rows [from, to) (clamped to the box) of the ellipse in the box
// [left, right) x [top, bottom), and of the rectangle rounded by an ellipse
// ew x eh at its corners. Only the rows asked for are computed.
ShapeRows EllipseRows(int left, int top, int right, int bottom, int from, int to);
ShapeRows RoundRectRows(int left, int top, int right, int bottom, int ew, int eh, int from, int to);

// Fills 32-bit pixels with wide stores.
void FillPixels(uint32_t* to, uint32_t pixel, size_t count);

}  // namespace platform::gfx
