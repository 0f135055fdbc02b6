// The off-screen paint and shapes clipped to the bitmap.
#include <algorithm>
#include <vector>

#include "paint/paint.h"

namespace paint {

using platform::HDC;

bool PaintOffscreen(HDC target, const platform::RECT& bounds,
                    const std::function<void(HDC dc, int32_t width, int32_t height)>& draw) {
    int32_t width = bounds.Width(), height = bounds.Height();
    if (width <= 0 || height <= 0) return false;
    HDC memory = platform::CreateCompatibleDC(target);
    if (!memory) return false;
    bool painted = false;
    {
        GdiObject bitmap(platform::CreateCompatibleBitmap(target, width, height));
        if (bitmap) {
            Selection selected(memory, bitmap.get());
            draw(memory, width, height);
            painted = platform::BitBlt(target, bounds.left, bounds.top, width, height, memory, 0, 0,
                                       platform::SRCCOPY);
        }
    }
    platform::DeleteDC(memory);
    return painted;
}

namespace {

// Sutherland-Hodgman against one side of the clip box: keeps the part of
// the polygon where inside(p) holds. `cross(a, b)` is where edge a-b meets
// the side. For points inside the box the result winds as the input did.
template <class Inside, class Cross>
std::vector<Point64> ClipSide(const std::vector<Point64>& in, Inside inside, Cross cross) {
    std::vector<Point64> out;
    if (in.empty()) return out;
    out.reserve(in.size() + 4);
    Point64 previous = in.back();
    bool previousIn = inside(previous);
    for (const Point64& p : in) {
        bool pIn = inside(p);
        if (pIn != previousIn) out.push_back(cross(previous, p));
        if (pIn) out.push_back(p);
        previous = p;
        previousIn = pIn;
    }
    return out;
}

// The coordinate along the other axis where the edge a-b crosses `at`
// (a and b lie on either side of it); exact for diagonal edges.
int64_t Cross(int64_t a, int64_t b, int64_t aOther, int64_t bOther, int64_t at) {
    __int128 num = static_cast<__int128>(bOther - aOther) * (at - a);
    return aOther + static_cast<int64_t>(num / (b - a));
}

}  // namespace

void ClippedPolygon(HDC dc, int32_t width, int32_t height, std::span<const Point64> points) {
    if (points.size() < 2) return;
    const int64_t left = -2, top = -2, right = int64_t{width} + 1, bottom = int64_t{height} + 1;
    auto within = [&](const Point64& p) {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    };
    // The shapes of a paint lie mostly inside: they go straight through.
    constexpr size_t kSmall = 16;
    if (points.size() <= kSmall && std::all_of(points.begin(), points.end(), within)) {
        platform::POINT narrow[kSmall];
        for (size_t i = 0; i < points.size(); ++i)
            narrow[i] = {static_cast<int32_t>(points[i].x), static_cast<int32_t>(points[i].y)};
        platform::Polygon(dc, narrow, static_cast<int>(points.size()));
        return;
    }
    std::vector<Point64> shape(points.begin(), points.end());
    {
        shape = ClipSide(
            shape, [&](const Point64& p) { return p.x >= left; },
            [&](const Point64& a, const Point64& b) {
                return Point64{left, Cross(a.x, b.x, a.y, b.y, left)};
            });
        shape = ClipSide(
            shape, [&](const Point64& p) { return p.x <= right; },
            [&](const Point64& a, const Point64& b) {
                return Point64{right, Cross(a.x, b.x, a.y, b.y, right)};
            });
        shape = ClipSide(
            shape, [&](const Point64& p) { return p.y >= top; },
            [&](const Point64& a, const Point64& b) {
                return Point64{Cross(a.y, b.y, a.x, b.x, top), top};
            });
        shape = ClipSide(
            shape, [&](const Point64& p) { return p.y <= bottom; },
            [&](const Point64& a, const Point64& b) {
                return Point64{Cross(a.y, b.y, a.x, b.x, bottom), bottom};
            });
        if (shape.size() < 2) return;
    }
    std::vector<platform::POINT> narrow;
    narrow.reserve(shape.size());
    for (const Point64& p : shape)
        narrow.push_back(platform::POINT{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)});
    platform::Polygon(dc, narrow.data(), static_cast<int>(narrow.size()));
}

void ClippedEllipse(HDC dc, int32_t width, int32_t height, Point64 topLeft, Point64 bottomRight) {
    int64_t left = std::min(topLeft.x, bottomRight.x), right = std::max(topLeft.x, bottomRight.x);
    int64_t top = std::min(topLeft.y, bottomRight.y), bottom = std::max(topLeft.y, bottomRight.y);
    if (right <= 0 || bottom <= 0 || left >= width || top >= height) return;
    if (right - left > kMaxEllipseSide || bottom - top > kMaxEllipseSide) return;
    platform::Ellipse(dc, static_cast<int32_t>(left), static_cast<int32_t>(top),
                      static_cast<int32_t>(right), static_cast<int32_t>(bottom));
}

}  // namespace paint
