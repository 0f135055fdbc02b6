// The paint of the seven-segment display.
#include "glowplate/segments.h"

#include <array>

#include "paint/paint.h"

namespace glowplate {

using paint::Point64;
using platform::HDC;

// Draws a row of seven-segment digits with decimal points. ComputeGeometry turns style, thickness
// and height into the measures that place cells and size segments, and PaintPlate uses them to
// draw border, background and cells off screen. For each of two colours, PaintPlate runs Pass,
// which walks the cells, picks the segments whose mask bit fits and gets each outline from
// SegmentShape. The geometry must come from the same style, thickness and height as the
// appearance, since the shapes mix both. With thickness 3 and height 23 the pitch is 13 + 3 + 2 =
// 18, and the segment length is 8 in style 0 and 11 in style 1.
Geometry ComputeGeometry(int32_t style, int32_t thickness, int32_t height) {
    const int64_t t = thickness, h = height;
    Geometry g;
    g.halfThickness = t / 2;
    g.pitch = (h + t) / 2 + t + 2;
    g.segmentLength = style == 1 ? (h + t) / 2 - 2 : (h - t) / 2 - 2;
    return g;
}

namespace {

// The segments in drawing order, with their bits.
constexpr std::array<int32_t, 8> kOrder = {kSegTop,        kSegMiddle,     kSegBottom,
                                           kSegUpperLeft,  kSegUpperRight, kSegLowerLeft,
                                           kSegLowerRight, kSegPoint};

// Room for the largest outline, a hexagon. Trapezoids fill four entries and leave the rest at
// zero, so only the first count points may be drawn.
struct Shape {
    std::array<Point64, 6> points;
    int count = 0;
};

// (a, b) is the left tip, r the half thickness and l the distance from tip to tip. From (2, 1)
// with r = 1 and l = 8 the outline runs (2, 1), (3, 0), (9, 0), (10, 1), (9, 2), (3, 2).
Shape Horizontal(int64_t a, int64_t b, int64_t r, int64_t l) {
    return {{{{a, b},
              {a + r, b - r},
              {a + l - r, b - r},
              {a + l, b},
              {a + l - r, b + r},
              {a + r, b + r}}},
            6};
}

// The same hexagon turned upright: (a, b) is the top tip and (a, b + l) the bottom one.
Shape Vertical(int64_t a, int64_t b, int64_t r, int64_t l) {
    return {{{{a, b},
              {a + r, b + r},
              {a + r, b + l - r},
              {a, b + l},
              {a - r, b + l - r},
              {a - r, b + r}}},
            6};
}

// The shape of one segment (not the point) of the cell at (x, y).
Shape SegmentShape(int32_t segment, int32_t style, int64_t x, int64_t y, const Appearance& ap,
                   const Geometry& g) {
    const int64_t r = g.halfThickness, w = g.pitch, l = g.segmentLength;
    const int64_t t = ap.thickness, h = ap.height, half = h / 2;
    // The added ones and twos keep neighbouring tips apart. With thickness 3 and height 23 the top
    // segment spans x + 2 to x + 10 at y + 1, while the vertical ones have their centre lines at x
    // + 1 and x + 11 and start at y + 2.
    if (style == 0) {
        switch (segment) {
            case kSegTop: return Horizontal(x + r + 1, y + r, r, l);
            case kSegMiddle: return Horizontal(x + r + 1, y + half, r, l);
            case kSegBottom: return Horizontal(x + r + 1, y + h - r - 1, r, l);
            case kSegUpperLeft: return Vertical(x + r, y + r + 1, r, l);
            case kSegUpperRight: return Vertical(x + l + r + 2, y + r + 1, r, l);
            case kSegLowerLeft: return Vertical(x + r, y + half + 1, r, l);
            default: return Vertical(x + l + r + 2, y + half + 1, r, l);
        }
    }
    // The long outer edge is at a, and the inner edge is t - 1 pixels further in and shorter by as
    // much at each end, which makes the 45-degree corners. For t = 3 and half = 11 the outer edge
    // runs from b to b + 9, the inner one from b + 2 to b + 7.
    auto left = [&](int64_t a, int64_t b) {
        return Shape{
            {{{a, b}, {a + t - 1, b + t - 1}, {a + t - 1, b + half - t - 1}, {a, b + half - 2}}},
            4};
    };
    auto right = [&](int64_t a, int64_t b) {
        return Shape{
            {{{a, b}, {a - t + 1, b + t - 1}, {a - t + 1, b + half - t - 1}, {a, b + half - 2}}},
            4};
    };
    switch (segment) {
        case kSegTop: {
            int64_t a = x + 1, b = y;
            return {{{{a, b}, {a + l - 1, b}, {a + l - t, b + t - 1}, {a + t - 1, b + t - 1}}}, 4};
        }
        case kSegMiddle: {
            int64_t a = x + 1, b = y + half;
            return {{{{a, b},
                      {a + r, b - r},
                      {a + l - r - 1, b - r},
                      {a + l - 1, b},
                      {a + l - r - 1, b + r},
                      {a + r, b + r}}},
                    6};
        }
        case kSegBottom: {
            int64_t a = x + 1, b = y + h - 1;
            return {{{{a, b}, {a + l - 1, b}, {a + l - t, b - t + 1}, {a + t - 1, b - t + 1}}}, 4};
        }
        case kSegUpperLeft: return left(x, y + 1);
        // w - t - 3 equals l + 1 in this style, so the outer edge lies one pixel beyond the end of
        // the top segment at x + l.
        case kSegUpperRight: return right(x + w - t - 3, y + 1);
        case kSegLowerLeft: return left(x, y + half + 1);
        default: return right(x + w - t - 3, y + half + 1);
    }
}

// One pass: the segments of every cell whose bit equals `lit`.
void Pass(HDC dc, int32_t width, int32_t height, const platform::RECT& content,
          const Appearance& ap, const Geometry& g, std::span<const int32_t> cells, bool lit) {
    const int64_t r = g.halfThickness;
    for (size_t j = 0; j < cells.size(); ++j) {
        // Widening to 64 bits before adding keeps large offsets from overflowing. With
        // content.left 2, offset 10 and pitch 18, cell 3 starts at 2 + 10 + 54 = 66.
        const int64_t x = int64_t{content.left} + ap.offsetLeft + static_cast<int64_t>(j) * g.pitch;
        const int64_t y = int64_t{content.top} + ap.offsetTop;
        for (int32_t segment : kOrder) {
            // A cell with only the top and point bits set gives those two to the lit pass and the
            // other six to the unlit one, so each segment is drawn in exactly one pass.
            if (((cells[j] & segment) != 0) != lit) continue;
            if (segment == kSegPoint) {
                // The point sits in the gap before the next cell, level with the bottom segment.
                // At thickness 3, height 23 its centre is (x + 15, y + 21); the extra 1 on the far
                // corner allows for GDI leaving out the right and bottom edges.
                const int64_t px = x + g.pitch - r - 2, py = y + ap.height - r - 1;
                paint::ClippedEllipse(dc, width, height, Point64{px - r, py - r},
                                      Point64{px + r + 1, py + r + 1});
                continue;
            }
            Shape s = SegmentShape(segment, ap.style, x, y, ap, g);
            paint::ClippedPolygon(dc, width, height,
                                  std::span<const Point64>(s.points.data(), size_t(s.count)));
        }
    }
}

}  // namespace

bool PaintPlate(HDC target, const platform::RECT& bounds, const Appearance& ap, const Geometry& g,
                std::span<const int32_t> cells) {
    return paint::PaintOffscreen(target, bounds, [&](HDC dc, int32_t width, int32_t height) {
        using paint::GdiObject;
        using paint::Selection;
        struct Ink {
            GdiObject pen, brush;
            explicit Ink(platform::COLORREF c)
                : pen(platform::CreatePen(platform::PS_SOLID, 0, c)),
                  brush(platform::CreateSolidBrush(c)) {}
        };
        // The inks are declared outside the selection scopes below, because GDI objects must not
        // be deleted while selected into a device context.
        Ink back(paint::TranslateColor(ap.backColor)),
            active(paint::TranslateColor(ap.activeColor)),
            unActive(paint::TranslateColor(ap.unActiveColor));
        platform::SetPolyFillMode(dc, platform::WINDING);

        platform::RECT content = paint::DrawBorder(dc, ap.borderStyle, width, height);
        {
            // The pen has the background colour too, so the rectangle shows no outline.
            Selection pen(dc, back.pen.get()), brush(dc, back.brush.get());
            // A control too small for its border has an inverted content
            // rectangle, which the rectangle rule turns round.
            platform::Rectangle(dc, content.left, content.top, content.right, content.bottom);
        }
        if (ap.style != 0 && ap.style != 1) return;
        // The order counts where shapes overlap at small heights: the unlit colour is drawn last
        // and covers the lit one.
        for (const Ink* ink : {&active, &unActive}) {
            Selection pen(dc, ink->pen.get()), brush(dc, ink->brush.get());
            Pass(dc, width, height, content, ap, g, cells, ink == &active);
        }
    });
}

}  // namespace glowplate
