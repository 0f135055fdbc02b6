// The pixel rules of the drawing interface: spans, lines, rectangles,
// ellipses, polygons, pixels, block copies and 3-D edges. Every primitive
// ends in SpanWriter, which applies the origin and the clipping.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "platform/gfx/internal.h"

namespace platform {

namespace gfx {

void FillPixels(uint32_t* to, uint32_t pixel, size_t count) {
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide stores need 32-bit wchar_t");
    if (count <= 8) {  // the short spans of lines and small shapes: no call
        for (size_t i = 0; i < count; ++i) to[i] = pixel;
        return;
    }
    std::wmemset(reinterpret_cast<wchar_t*>(to), static_cast<wchar_t>(pixel), count);
}

SpanWriter::SpanWriter(HDC__& dc)
    : dc_(dc), bitmap_(*dc.state.bitmap), ox_(dc.state.origin.x), oy_(dc.state.origin.y) {}

uint32_t* SpanWriter::At(int x, int y) const {
    return bitmap_.pixels.data() + size_t(y + oy_) * bitmap_.width + (x + ox_);
}

bool SpanWriter::Visible(int x, int y) const {
    int bx = x + ox_, by = y + oy_;
    if (bx < 0 || by < 0 || bx >= bitmap_.width || by >= bitmap_.height) return false;
    return !dc_.state.clip || dc_.state.clip->Contains(bx, by);
}

void SpanWriter::Fill(int by, int bx0, int bx1, uint32_t pixel) {
    bx0 = std::max(bx0, 0);
    bx1 = std::min(bx1, bitmap_.width);
    if (bx0 >= bx1) return;
    FillPixels(bitmap_.pixels.data() + size_t(by) * bitmap_.width + bx0, pixel, size_t(bx1 - bx0));
}

void SpanWriter::Span(int y, int x0, int x1, uint32_t pixel) {
    int by = y + oy_;
    if (by < 0 || by >= bitmap_.height || x0 >= x1) return;
    int bx0 = x0 + ox_, bx1 = x1 + ox_;
    if (!dc_.state.clip) return Fill(by, bx0, bx1, pixel);
    const auto* spans = dc_.state.clip->RowSpans(by);
    if (!spans) return;
    for (auto [c0, c1] : *spans) {
        if (c0 >= bx1) break;
        Fill(by, std::max(bx0, c0), std::min(bx1, c1), pixel);
    }
}

void SpanWriter::Invert(int x, int y) {
    if (Visible(x, y)) *At(x, y) ^= 0xFFFFFF;
}

RECT SpanWriter::VisibleBox() const {
    RECT box{0, 0, bitmap_.width, bitmap_.height};
    if (dc_.state.clip) box = IntersectRects(box, dc_.state.clip->Box());
    if (box.Empty()) return RECT{};
    return OffsetRect(box, -ox_, -oy_);
}

namespace {

// Row y of the ellipse in the box: pixel centres inside the ellipse through
// the box's outer pixel centres, its radii widened by a quarter pixel (the
// 3 x 3 box gives the plus sign, larger boxes touch all four sides of the
// box). The lower half repeats the upper half's rows, so that the shape is
// symmetric top to bottom.
std::pair<int, int> EllipseRow(int left, int top, int right, int bottom, int y) {
    int w = right - left, h = bottom - top;
    int i = y - top;
    if (i >= h - h / 2) i = h - 1 - i;
    double cx = left + (w - 1) / 2.0, cy = top + (h - 1) / 2.0;
    double ra = (w - 1) / 2.0 + 0.25, rb = (h - 1) / 2.0 + 0.25;
    double dy = (top + i - cy) / rb;
    double q = 1.0 - dy * dy;
    if (q < 0) return {1, 0};
    double half = ra * std::sqrt(q);
    int first = std::max(int(std::ceil(cx - half - 1e-9)), left);
    return {first, left + right - 1 - first};
}

// The rows [from, to) of the box, clamped to it; the rows are sized, not set.
ShapeRows RowsWithin(int top, int bottom, int from, int to) {
    ShapeRows shape;
    shape.top = std::max(from, top);
    shape.rows.resize(size_t(std::max(0, std::min(to, bottom) - shape.top)));
    return shape;
}

}  // namespace

ShapeRows EllipseRows(int left, int top, int right, int bottom, int from, int to) {
    if (right <= left || bottom <= top) return ShapeRows{};
    ShapeRows shape = RowsWithin(top, bottom, from, to);
    for (size_t i = 0; i < shape.rows.size(); ++i) {
        shape.rows[i] = EllipseRow(left, top, right, bottom, shape.top + int(i));
    }
    return shape;
}

ShapeRows RoundRectRows(int left, int top, int right, int bottom, int ew, int eh, int from,
                        int to) {
    int w = right - left, h = bottom - top;
    if (w <= 0 || h <= 0) return ShapeRows{};
    ew = std::clamp(ew, 0, w);
    eh = std::clamp(eh, 0, h);
    bool corners = ew >= 2 && eh >= 2;
    ShapeRows shape = RowsWithin(top, bottom, from, to);
    for (size_t k = 0; k < shape.rows.size(); ++k) {
        // Rows within half a corner's height of the top or bottom are inset
        // as the corner ellipse's upper rows are.
        int i = shape.top + int(k) - top;
        int fromEdge = std::min(i, h - 1 - i);
        int inset = corners && fromEdge < eh / 2 ? EllipseRow(0, 0, ew, eh, fromEdge).first : 0;
        shape.rows[k] = {left + inset, right - 1 - inset};
    }
    return shape;
}

}  // namespace gfx

using namespace gfx;

namespace {

int64_t CeilDiv(int64_t n, int64_t d) {  // d > 0
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

struct Painter {
    HDC__& dc;
    SpanWriter w;
    explicit Painter(HDC__& d) : dc(d), w(d) {}

    const PenObject& pen() const { return *dc.state.pen; }
    bool penNull() const { return pen().style == PS_NULL; }
    bool brushNull() const { return dc.state.brush->null; }
    uint32_t penPixel() const { return PixelFromColor(pen().color); }
    uint32_t brushPixel() const { return PixelFromColor(dc.state.brush->Color()); }

    void PenSpan(int y, int x0, int x1) {
        int width = pen().width;
        if (width <= 1) return w.Span(y, x0, x1, penPixel());
        int lo = width / 2;
        for (int dy = 0; dy < width; ++dy)
            w.Span(y - lo + dy, x0 - lo, x1 - lo + width, penPixel());
    }
    void PenPixel(int x, int y) {
        if (pen().width <= 1) return w.Pixel(x, y, penPixel());
        PenSpan(y, x, x + 1);
    }

    // The diamond rule, last pixel excluded. Along the major axis, pixel i
    // sits at the minor offset ceil((2 i d - D) / 2D) (d the minor and D the
    // major extent): the nearest pixel, ties to the upper or left one. The
    // division is carried incrementally: q is the offset, r = q * 2D - n.
    void Line(int x0, int y0, int x1, int y1) {
        if (penNull()) return;
        int64_t dx = x1 - x0, dy = y1 - y0;
        int64_t adx = std::abs(dx), ady = std::abs(dy);
        if (dy == 0) {
            if (dx > 0) PenSpan(y0, x0, x1);
            if (dx < 0) PenSpan(y0, x1 + 1, x0 + 1);
            return;
        }
        bool xMajor = adx >= ady;
        int64_t major = xMajor ? adx : ady, minor = xMajor ? dy : dx;
        int step = (xMajor ? dx : dy) > 0 ? 1 : -1;
        int64_t twice = 2 * major, q = 0, r = major;
        // Every pixel lies in the box of the two ends: a thin pen on a line
        // wholly visible writes them directly, walking a pointer.
        if (uint32_t* at = pen().width <= 1 ? w.Unclipped(x0, y0, x1, y1) : nullptr) {
            const ptrdiff_t along = xMajor ? step : step * w.Stride(),
                            across = xMajor ? w.Stride() : 1;
            const uint32_t pixel = penPixel();
            for (int64_t i = 0; i < major; ++i) {
                *at = pixel;
                at += along;
                r -= 2 * minor;
                if (r < 0) {
                    r += twice;
                    at += across;
                } else if (r >= twice) {
                    r -= twice;
                    at -= across;
                }
            }
            return;
        }
        for (int64_t i = 0; i < major; ++i) {
            int along = int(i) * step, across = int(q);
            if (xMajor) {
                PenPixel(x0 + along, y0 + across);
            } else {
                PenPixel(x0 + across, y0 + along);
            }
            r -= 2 * minor;
            while (r < 0) {
                ++q;
                r += twice;
            }
            while (r >= twice) {
                --q;
                r -= twice;
            }
        }
    }

    // A convex-by-rows shape given as one inclusive span per row: outlined in
    // the pen (every pixel with a side neighbour outside the shape) and
    // filled inside with the brush. Only rows [from, to) are drawn; `shape`
    // holds the rows just above and below them too, where the shape has them.
    void Shape(const ShapeRows& shape, int from, int to) {
        const auto& rows = shape.rows;
        int n = int(rows.size());
        auto empty = [&](int i) { return i < 0 || i >= n || rows[i].first > rows[i].second; };
        for (int i = std::max(0, from - shape.top); i < std::min(n, to - shape.top); ++i) {
            auto [a, b] = rows[i];
            if (a > b) continue;
            int y = shape.top + i;
            if (penNull()) {
                if (!brushNull()) w.Span(y, a, b + 1, brushPixel());
                continue;
            }
            int lo = a + 1, hi = b - 1;
            if (empty(i - 1) || empty(i + 1)) {
                lo = b + 1;
                hi = b;
            } else {
                lo = std::max({lo, rows[i - 1].first, rows[i + 1].first});
                hi = std::min({hi, rows[i - 1].second, rows[i + 1].second});
            }
            if (lo > hi) {
                PenSpan(y, a, b + 1);
                continue;
            }
            PenSpan(y, a, lo);
            if (!brushNull()) w.Span(y, lo, hi + 1, brushPixel());
            PenSpan(y, hi + 1, b + 1);
        }
    }

    // An edge of a polygon on its way down: its crossing with the current
    // row is x = num / den; q = ceil(x) is the first pixel right of it, kept
    // with r = q * den - num as the rows advance.
    // Left uninitialised until built (every field is set before use), so
    // that a polygon's stack arrays cost nothing to set up.
    struct Edge {
        int yTop, yEnd, direction;
        int64_t q, r, den, stepQ, stepR;
        void Start(const POINT& s, const POINT& e, int y) {
            den = e.y - s.y;
            int64_t num = int64_t(s.x) * den + int64_t(y - s.y) * (e.x - s.x);
            q = CeilDiv(num, den);
            r = q * den - num;
            int64_t dx = e.x - s.x;
            stepQ = dx >= 0 ? dx / den : -CeilDiv(-dx, den);  // floor
            stepR = dx - stepQ * den;
        }
        void Next() {
            q += stepQ;
            r -= stepR;
            if (r < 0) {
                ++q;
                r += den;
            }
        }
    };

    // Where an edge crosses a row, and which way it runs, packed in one
    // number that orders as the pair (x, direction): 4 x + direction + 1.
    // x is a column between the edge's ends, so it fits.
    using Crossing = int64_t;
    static Crossing CrossingAt(int64_t x, int direction) { return x * 4 + direction + 1; }
    static int64_t CrossingX(Crossing c) { return c >> 2; }
    static int CrossingDirection(Crossing c) { return int(c & 3) - 1; }

    // A row of a small polygon has a few crossings: an insertion sort
    // orders them faster than the general sort does.
    static void SortCrossings(Crossing* crossings, int found) {
        if (found > 16) return std::sort(crossings, crossings + found);
        for (int k = 1; k < found; ++k) {
            Crossing c = crossings[k];
            int m = k;
            for (; m > 0 && c < crossings[m - 1]; --m) crossings[m] = crossings[m - 1];
            crossings[m] = c;
        }
    }

    void FillPolygon(const POINT* p, int count) {
        if (brushNull()) return;
        const BitmapObject& bm = *dc.state.bitmap;
        int visibleTop = -dc.state.origin.y, visibleEnd = bm.height - dc.state.origin.y;
        // Small polygons, drawn in their thousands, keep their edges and
        // crossings on the stack; larger ones take them from the heap.
        constexpr int kLocal = 16;
        Edge localEdges[kLocal];
        Crossing localCrossings[kLocal];
        std::vector<Edge> heapEdges;
        std::vector<Crossing> heapCrossings;
        Edge* edges = localEdges;
        Crossing* crossings = localCrossings;
        if (count > kLocal) {
            heapEdges.resize(size_t(count));
            heapCrossings.resize(size_t(count));
            edges = heapEdges.data();
            crossings = heapCrossings.data();
        }
        int edgeCount = 0;
        int ymin = INT32_MAX, ymax = INT32_MIN, xmin = INT32_MAX, xmax = INT32_MIN;
        for (int i = 0; i < count; ++i) {
            const POINT& a = p[i];
            const POINT& b = p[i + 1 == count ? 0 : i + 1];
            xmin = std::min(xmin, a.x);
            xmax = std::max(xmax, a.x);
            if (a.y == b.y) continue;
            const POINT& s = a.y < b.y ? a : b;
            const POINT& e = a.y < b.y ? b : a;
            int yTop = std::max(s.y, visibleTop), yEnd = std::min(e.y, visibleEnd);
            if (yTop >= yEnd) continue;
            Edge& edge = edges[edgeCount++];  // built in place, never copied
            edge.yTop = yTop;
            edge.yEnd = yEnd;
            edge.direction = a.y < b.y ? 1 : -1;
            edge.Start(s, e, yTop);
            ymin = std::min(ymin, yTop);
            ymax = std::max(ymax, yEnd);
        }
        // Per row: the first pixel right of each crossing, and its direction.
        uint32_t pixel = brushPixel();
        bool winding = dc.state.fillMode == WINDING;
        // Every span lies within the points' columns: a polygon wholly
        // visible is written directly, row by row.
        const bool direct = edgeCount > 0 && w.Unclipped(xmin, ymin, xmax, ymax - 1);
        for (int y = ymin; y < ymax; ++y) {
            int found = 0;
            for (int i = 0; i < edgeCount; ++i) {
                Edge& edge = edges[i];
                if (y < edge.yTop || y >= edge.yEnd) continue;
                crossings[found++] = CrossingAt(edge.q, edge.direction);
                edge.Next();
            }
            SortCrossings(crossings, found);
            int inside = 0;
            for (int k = 0; k + 1 < found; ++k) {
                inside = winding ? inside + CrossingDirection(crossings[k]) : inside ^ 1;
                if (inside == 0) continue;
                int64_t x0 = std::max<int64_t>(CrossingX(crossings[k]), INT32_MIN / 2);
                int64_t x1 = std::min<int64_t>(CrossingX(crossings[k + 1]), INT32_MAX / 2);
                if (direct) {
                    FillPixels(w.At(int(x0), y), pixel, size_t(x1 - x0));
                } else {
                    w.Span(y, int(x0), int(x1), pixel);
                }
            }
        }
    }
};

HDC__* Dc(HDC dc) {
    return LookupDc(dc);
}

void NormaliseBox(int& left, int& top, int& right, int& bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

}  // namespace

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
    HDC__* d = Dc(dc);
    if (!d) return false;
    if (previous) *previous = d->position;
    d->position = POINT{x, y};
    return true;
}

bool LineTo(HDC dc, int x, int y) {
    HDC__* d = Dc(dc);
    if (!d) return false;
    Painter(*d).Line(d->position.x, d->position.y, x, y);
    d->position = POINT{x, y};
    return true;
}

bool Polyline(HDC dc, const POINT* points, int count) {
    HDC__* d = Dc(dc);
    if (!d || !points || count < 2) return false;
    Painter painter(*d);
    for (int i = 0; i + 1 < count; ++i) {
        painter.Line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    }
    return true;
}

namespace {

// The pen-outlined shapes: `rowsOf` gives the shape's rows in the box, which
// the null pen shrinks by its right and bottom edges.
template <class Rows>
bool DrawShape(HDC dc, int left, int top, int right, int bottom, Rows rowsOf) {
    HDC__* d = Dc(dc);
    if (!d) return false;
    NormaliseBox(left, top, right, bottom);
    Painter painter(*d);
    if (painter.penNull()) {
        --right;
        --bottom;
    }
    // Only rows that can show are built: the visible ones and, either side,
    // as many as the pen is wide, plus one more whose emptiness decides
    // where the outline of its neighbour runs.
    RECT visible = painter.w.VisibleBox();
    if (visible.Empty()) return true;
    int reach = std::max(1, painter.pen().width);
    int from = visible.top - reach, to = visible.bottom + reach;
    painter.Shape(rowsOf(left, top, right, bottom, from - 1, to + 1), from, to);
    return true;
}

}  // namespace

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return DrawShape(dc, left, top, right, bottom,
                     [](int l, int t, int r, int b, int from, int to) {
                         return RoundRectRows(l, t, r, b, 0, 0, from, to);
                     });
}

bool RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    return DrawShape(dc, left, top, right, bottom,
                     [&](int l, int t, int r, int b, int from, int to) {
                         return RoundRectRows(l, t, r, b, width, height, from, to);
                     });
}

bool Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return DrawShape(dc, left, top, right, bottom, EllipseRows);
}

bool Polygon(HDC dc, const POINT* points, int count) {
    HDC__* d = Dc(dc);
    if (!d || !points || count < 2) return false;
    Painter painter(*d);
    painter.FillPolygon(points, count);
    for (int i = 0; i < count; ++i) {
        const POINT& a = points[i];
        const POINT& b = points[(i + 1) % count];
        painter.Line(a.x, a.y, b.x, b.y);
    }
    return true;
}

bool FillRect(HDC dc, const RECT& rect, HBRUSH brush) {
    HDC__* d = Dc(dc);
    auto* b = Lookup<BrushObject>(brush);
    if (!d || !b) return false;
    if (b->null) return true;
    SpanWriter w(*d);
    uint32_t pixel = PixelFromColor(b->Color());
    RECT visible = IntersectRects(rect, w.VisibleBox());
    for (int y = visible.top; y < visible.bottom; ++y) w.Span(y, rect.left, rect.right, pixel);
    return true;
}

bool FrameRect(HDC dc, const RECT& rect, HBRUSH brush) {
    HDC__* d = Dc(dc);
    auto* b = Lookup<BrushObject>(brush);
    if (!d || !b) return false;
    if (rect.Empty() || b->null) return true;
    SpanWriter w(*d);
    uint32_t pixel = PixelFromColor(b->Color());
    w.Span(rect.top, rect.left, rect.right, pixel);
    w.Span(rect.bottom - 1, rect.left, rect.right, pixel);
    RECT visible = w.VisibleBox();
    for (int y = std::max(rect.top + 1, visible.top); y < std::min(rect.bottom - 1, visible.bottom);
         ++y) {
        w.Pixel(rect.left, y, pixel);
        w.Pixel(rect.right - 1, y, pixel);
    }
    return true;
}

bool DrawFocusRect(HDC dc, const RECT& rect) {
    HDC__* d = Dc(dc);
    if (!d) return false;
    if (rect.Empty()) return true;
    SpanWriter w(*d);
    // Every other pixel of the outline, by the parity of x + y.
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0) w.Invert(x, y);
    };
    RECT visible = w.VisibleBox();
    for (int x = std::max(rect.left, visible.left); x < std::min(rect.right, visible.right); ++x) {
        dot(x, rect.top);
        if (rect.bottom - 1 > rect.top) dot(x, rect.bottom - 1);
    }
    for (int y = std::max(rect.top + 1, visible.top); y < std::min(rect.bottom - 1, visible.bottom);
         ++y) {
        dot(rect.left, y);
        if (rect.right - 1 > rect.left) dot(rect.right - 1, y);
    }
    return true;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    HDC__* d = Dc(dc);
    if (!d) return CLR_INVALID;
    SpanWriter w(*d);
    if (!w.Visible(x, y)) return CLR_INVALID;
    *w.At(x, y) = PixelFromColor(color);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    HDC__* d = Dc(dc);
    if (!d) return CLR_INVALID;
    SpanWriter w(*d);
    if (!w.Visible(x, y)) return CLR_INVALID;
    return ColorFromPixel(*w.At(x, y));
}

bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, uint32_t rop) {
    HDC__* d = Dc(dest);
    if (!d || width < 0 || height < 0) return false;
    SpanWriter w(*d);
    if (rop != SRCCOPY) {
        uint32_t pixel;
        switch (rop) {
            case BLACKNESS: pixel = 0; break;
            case WHITENESS: pixel = 0xFFFFFF; break;
            case PATCOPY:
                if (d->state.brush->null) return true;
                pixel = PixelFromColor(d->state.brush->Color());
                break;
            case DSTINVERT:
                for (int row = y; row < y + height; ++row)
                    for (int col = x; col < x + width; ++col) w.Invert(col, row);
                return true;
            default: return false;
        }
        for (int row = y; row < y + height; ++row) w.Span(row, x, x + width, pixel);
        return true;
    }
    HDC__* s = Dc(source);
    if (!s || sw <= 0 || sh <= 0) return false;
    const BitmapObject& sb = *s->state.bitmap;
    int bx = sx + s->state.origin.x, by = sy + s->state.origin.y;
    // Read the source first, so that a copy within one bitmap sees the
    // pixels as they were. Pixels outside the source bitmap are not copied.
    std::vector<uint32_t> rows(size_t(width) * height);
    std::vector<char> valid(rows.size());
    for (int r = 0; r < height; ++r) {
        int srcY = by + int(int64_t(r) * sh / height);
        for (int c = 0; c < width; ++c) {
            int srcX = bx + int(int64_t(c) * sw / width);
            if (srcX < 0 || srcY < 0 || srcX >= sb.width || srcY >= sb.height) continue;
            rows[size_t(r) * width + c] = sb.pixels[size_t(srcY) * sb.width + srcX];
            valid[size_t(r) * width + c] = 1;
        }
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width;) {
            size_t i = size_t(r) * width + c;
            if (!valid[i]) {
                ++c;
                continue;
            }
            // Runs of one value become one span; the clip applies per span.
            int end = c + 1;
            while (end < width && valid[i + (end - c)] && rows[i + (end - c)] == rows[i]) ++end;
            w.Span(y + r, x + c, x + end, rows[i]);
            c = end;
        }
    }
    return true;
}

bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
            uint32_t rop) {
    HDC__* d = Dc(dest);
    if (!d || width < 0 || height < 0) return false;
    if (rop != SRCCOPY || width == 0 || height == 0) {
        return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
    }
    HDC__* s = Dc(source);
    if (!s) return false;
    const BitmapObject& sb = *s->state.bitmap;
    BitmapObject& db = *d->state.bitmap;
    // The common case, an unclipped copy: clip the rectangle to both bitmaps
    // and move whole rows.
    if (d->state.clip) {
        return StretchBlt(dest, x, y, width, height, source, sx, sy, width, height, rop);
    }
    int srcX = sx + s->state.origin.x, srcY = sy + s->state.origin.y;
    int dstX = x + d->state.origin.x, dstY = y + d->state.origin.y;
    int left = std::max({0, -srcX, -dstX});
    int top = std::max({0, -srcY, -dstY});
    int right = std::min({width, sb.width - srcX, db.width - dstX});
    int bottom = std::min({height, sb.height - srcY, db.height - dstY});
    if (left >= right || top >= bottom) return true;
    size_t count = size_t(right - left);
    bool upward = &sb == &db && dstY > srcY;
    for (int i = 0; i < bottom - top; ++i) {
        int r = upward ? bottom - 1 - i : top + i;
        const uint32_t* from = sb.pixels.data() + size_t(srcY + r) * sb.width + (srcX + left);
        uint32_t* to = db.pixels.data() + size_t(dstY + r) * db.width + (dstX + left);
        std::memmove(to, from, count * sizeof(uint32_t));
    }
    return true;
}

bool DrawEdge(HDC dc, RECT* rect, unsigned edge, unsigned flags) {
    HDC__* d = Dc(dc);
    if (!d || !rect) return false;
    SpanWriter w(*d);
    RECT r = *rect;
    RECT visible = w.VisibleBox();
    auto ring = [&](int topLeftColor, int bottomRightColor) {
        if (r.Empty()) return;
        uint32_t tl = PixelFromColor(GetSysColor(topLeftColor));
        uint32_t br = PixelFromColor(GetSysColor(bottomRightColor));
        int top = std::max(r.top, visible.top), bottom = std::min(r.bottom, visible.bottom);
        if (flags & BF_TOP) w.Span(r.top, r.left, r.right - 1, tl);
        if (flags & BF_LEFT)
            for (int y = top; y < std::min(r.bottom - 1, bottom); ++y) w.Pixel(r.left, y, tl);
        if (flags & BF_BOTTOM) w.Span(r.bottom - 1, r.left, r.right, br);
        if (flags & BF_RIGHT)
            for (int y = top; y < bottom; ++y) w.Pixel(r.right - 1, y, br);
        r = RECT{r.left + ((flags & BF_LEFT) ? 1 : 0), r.top + ((flags & BF_TOP) ? 1 : 0),
                 r.right - ((flags & BF_RIGHT) ? 1 : 0), r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)};
    };
    bool soft = flags & BF_SOFT;
    if (edge & BDR_RAISEDOUTER) ring(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    if (edge & BDR_SUNKENOUTER) ring(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (edge & BDR_RAISEDINNER) ring(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    if (edge & BDR_SUNKENINNER) ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    if (flags & BF_ADJUST) *rect = r;
    return true;
}

}  // namespace platform
