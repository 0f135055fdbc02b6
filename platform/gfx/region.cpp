// Regions: rectangles, ellipses and rounded rectangles as bands of spans,
// combined with and, or, xor and difference, tested for points and filled.
#include <algorithm>

#include "platform/gfx/internal.h"

namespace platform {

namespace gfx {

// Edges may come in either order. Right and bottom are exclusive, so a box with no width or height
// gives a region without bands, which is how an empty region is stored.
RegionData RegionData::FromRect(int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    RegionData r;
    if (left < right && top < bottom) r.bands_.push_back(Band{top, bottom, {{left, right}}});
    return r;
}

// Row i of the list is row top + i. An empty row is skipped but still counts, leaving a gap
// between bands; equal neighbours are joined by AppendBand. With top 10, rows {2,5}, {2,5}, {3,4}
// become band 10 to 12 and band 12 to 13.
RegionData RegionData::FromRowSpans(int top, const std::vector<std::pair<int, int>>& rows) {
    RegionData r;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto [x0, x1] = rows[i];
        if (x0 >= x1) continue;
        r.AppendBand(top + int(i), top + int(i) + 1, {{x0, x1}});
    }
    return r;
}

// Bands must be appended from top to bottom. Dropping empty rows and extending the last band when
// the next one touches it with equal spans gives each set of pixels a single form. Kind and
// EqualRgn rely on that, and Box relies on no band having an empty span list.
void RegionData::AppendBand(int top, int bottom, std::vector<std::pair<int, int>>&& spans) {
    if (spans.empty()) return;
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back(Band{top, bottom, std::move(spans)});
}

namespace {

bool Apply(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

// Merges two span lists of one row under the mode.
std::vector<std::pair<int, int>> CombineSpans(const std::vector<std::pair<int, int>>* a,
                                              const std::vector<std::pair<int, int>>* b, int mode) {
    // Membership in either list can change only at a span's edge, so testing the left end of each
    // piece between neighbouring edges decides the whole piece. For {0,10} xor {5,15} the edges 0,
    // 5, 10, 15 give {0,5} and {10,15}.
    std::vector<int> edges;
    for (auto* list : {a, b}) {
        if (!list) continue;
        for (auto [x0, x1] : *list) {
            edges.push_back(x0);
            edges.push_back(x1);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto inside = [](const std::vector<std::pair<int, int>>* list, int x) {
        if (!list) return false;
        // The search finds the first span starting beyond x; as spans are sorted and disjoint,
        // only the one before it can hold x. The exclusive right end makes x = 10 lie outside
        // {0,10}.
        auto it = std::upper_bound(list->begin(), list->end(), std::pair<int, int>{x, INT32_MAX});
        return it != list->begin() && x < std::prev(it)->second;
    };
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        if (!Apply(mode, inside(a, edges[i]), inside(b, edges[i]))) continue;
        // Touching pieces are joined, so {0,10} or {5,15} comes out as {0,15} rather than three
        // spans, and AppendBand can compare rows span by span.
        if (!out.empty() && out.back().second == edges[i]) {
            out.back().second = edges[i + 1];
        } else {
            out.push_back({edges[i], edges[i + 1]});
        }
    }
    return out;
}

}  // namespace

// Cuts the rows at every band edge of both regions: between two neighbouring cuts neither region
// changes, so the row at ys[i] stands for the whole strip. A region without pixels there gives
// null, which CombineSpans takes as an empty list.
RegionData RegionData::Combine(const RegionData& a, const RegionData& b, int mode) {
    if (mode == RGN_COPY) return a;
    std::vector<int> ys;
    for (const RegionData* r : {&a, &b}) {
        for (const Band& band : r->bands_) {
            ys.push_back(band.top);
            ys.push_back(band.bottom);
        }
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    RegionData out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        out.AppendBand(ys[i], ys[i + 1], CombineSpans(a.RowSpans(ys[i]), b.RowSpans(ys[i]), mode));
    }
    return out;
}

// Bands are sorted and disjoint, so the first one ending below y is the only candidate; y above
// its top means a gap. The pointer refers to the region's own storage and must not be used after
// the region changes.
const std::vector<std::pair<int, int>>* RegionData::RowSpans(int y) const {
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                               [](int value, const Band& band) { return value < band.bottom; });
    if (it == bands_.end() || y < it->top) return nullptr;
    return &it->spans;
}

bool RegionData::Contains(int x, int y) const {
    const auto* spans = RowSpans(y);
    if (!spans) return false;
    for (auto [x0, x1] : *spans) {
        // Spans run left to right, so once x lies before one, no later span can hold it.
        if (x < x0) return false;
        if (x < x1) return true;
    }
    return false;
}

RECT RegionData::Box() const {
    if (bands_.empty()) return RECT{};
    // The sorted bands give top and bottom directly, but any band may reach furthest left or
    // right, so the columns need the full pass.
    RECT box{INT32_MAX, bands_.front().top, INT32_MIN, bands_.back().bottom};
    for (const Band& band : bands_) {
        box.left = std::min(box.left, band.spans.front().first);
        box.right = std::max(box.right, band.spans.back().second);
    }
    return box;
}

int RegionData::Kind() const {
    if (bands_.empty()) return NULLREGION;
    // A plain rectangle is recognised only because equal touching rows and touching spans were
    // merged when the region was built.
    return bands_.size() == 1 && bands_[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Moving everything by the same amount keeps the order and the gaps, so nothing has to be merged
// or sorted again.
void RegionData::Offset(int dx, int dy) {
    for (Band& band : bands_) {
        band.top += dy;
        band.bottom += dy;
        for (auto& span : band.spans) {
            span.first += dx;
            span.second += dx;
        }
    }
}

}  // namespace gfx

using namespace gfx;

namespace {

// Empty data still gets an object and a handle, so creating a region from an empty box yields a
// usable region of kind NULLREGION.
HRGN MakeRegion(RegionData data) {
    auto* r = new RegionObject;
    r->data = std::move(data);
    Register(r, false);
    return r;
}

// Inclusive shape rows to region rows (exclusive right edge), cut to the
// columns of `within` (whose rows the shape's rows were built for).
RegionData FromShapeRows(const ShapeRows& shape, const RECT& within) {
    std::vector<std::pair<int, int>> rows;
    rows.reserve(shape.rows.size());
    for (auto [first, last] : shape.rows) {
        // An inclusive row {2,4} becomes {2,5}. An empty row, or one wholly outside the columns,
        // ends up with its start at or past its end; it stays in the list to keep the row
        // numbering, and FromRowSpans skips it.
        rows.push_back({std::max(first, within.left), std::min(last + 1, within.right)});
    }
    return RegionData::FromRowSpans(shape.top, rows);
}

// Clamping against these extremes changes nothing, so the plain creators can share the code of the
// limited ones.
constexpr RECT kEverywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return MakeRegion(RegionData::FromRect(left, top, right, bottom));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return CreateEllipticRgnWithin(left, top, right, bottom, kEverywhere);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    return CreateRoundRectRgnWithin(left, top, right, bottom, width, height, kEverywhere);
}

HRGN CreateEllipticRgnWithin(int left, int top, int right, int bottom, const RECT& within) {
    // The box is put in order first because EllipseRows returns no rows for a reversed one.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return MakeRegion(
        FromShapeRows(EllipseRows(left, top, right, bottom, within.top, within.bottom), within));
}

// The width and height are those of the whole corner ellipse, not its radii. RoundRectRows clamps
// them to the box and leaves the corners square if either is below 2.
HRGN CreateRoundRectRgnWithin(int left, int top, int right, int bottom, int width, int height,
                              const RECT& within) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return MakeRegion(FromShapeRows(
        RoundRectRows(left, top, right, bottom, width, height, within.top, within.bottom), within));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    auto* d = Lookup<RegionObject>(dest);
    auto* ra = Lookup<RegionObject>(a);
    // A copy ignores b, which may then be any handle; a stands in so that the check below passes.
    auto* rb = mode == RGN_COPY ? ra : Lookup<RegionObject>(b);
    if (!d || !ra || !rb || mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
    // The result is complete before it is assigned, so dest may be the same region as a or b. Its
    // former contents are replaced.
    d->data = RegionData::Combine(ra->data, rb->data, mode);
    return d->data.Kind();
}

bool PtInRegion(HRGN region, int x, int y) {
    auto* r = Lookup<RegionObject>(region);
    return r && r->data.Contains(x, y);
}

// An empty region sets the box to zeros and returns NULLREGION; on RGN_ERROR the box is left
// untouched.
int GetRgnBox(HRGN region, RECT* box) {
    auto* r = Lookup<RegionObject>(region);
    if (!r || !box) return RGN_ERROR;
    *box = r->data.Box();
    return r->data.Kind();
}

// Unknown handles never compare equal, not even to themselves.
bool EqualRgn(HRGN a, HRGN b) {
    auto* ra = Lookup<RegionObject>(a);
    auto* rb = Lookup<RegionObject>(b);
    return ra && rb && ra->data == rb->data;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto* r = Lookup<RegionObject>(region);
    if (!r) return RGN_ERROR;
    r->data.Offset(dx, dy);
    return r->data.Kind();
}

bool FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    HDC__* d = LookupDc(dc);
    auto* r = Lookup<RegionObject>(region);
    auto* b = Lookup<BrushObject>(brush);
    if (!d || !r || !b) return false;
    if (b->null) return true;
    SpanWriter w(*d);
    uint32_t pixel = PixelFromColor(b->Color());
    // The region is in the drawing coordinates of dc: VisibleBox takes the origin off and Span
    // adds it again. Limiting the rows here saves walking tall bands outside the view, while Span
    // clips the columns.
    RECT visible = w.VisibleBox();
    for (const Band& band : r->data.Bands()) {
        for (int y = std::max(band.top, visible.top); y < std::min(band.bottom, visible.bottom);
             ++y) {
            for (auto [x0, x1] : band.spans) w.Span(y, x0, x1, pixel);
        }
    }
    return true;
}

// Entry i describes row box.top + i, so gaps between bands are kept as empty lists. An unknown or
// empty region gives no rows at all.
std::vector<std::vector<std::pair<int, int>>> RegionRows(HRGN region) {
    std::vector<std::vector<std::pair<int, int>>> rows;
    auto* r = Lookup<RegionObject>(region);
    if (!r || r->data.Empty()) return rows;
    RECT box = r->data.Box();
    for (int y = box.top; y < box.bottom; ++y) {
        const auto* spans = r->data.RowSpans(y);
        rows.push_back(spans ? *spans : std::vector<std::pair<int, int>>{});
    }
    return rows;
}

}  // namespace platform
