// The level gauge's repair, caption and paint; see gauge.h.
#include "fillgauge/gauge.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "paint/paint.h"
#include "platform/saturate.h"
#include "platform/text.h"

namespace fillgauge {

using platform::HDC;
using platform::RECT;
using platform::Saturate32;

int32_t SegmentSizeFor(int32_t barStyle, int32_t requested) {
    if (barStyle == 2) return 20;
    if (barStyle == 3 && requested >= 2) return requested;
    return 2;
}

void NormaliseValues(Values& v) {
    if (v.minimal == v.normalZone) {
        // A scale of 100 above the minimum; at the top of the range the
        // minimum goes down instead, so the scale never has length 0.
        if (v.minimal <= INT32_MAX - 100)
            v.normalZone = v.minimal + 100;
        else
            v.minimal = v.normalZone - 100;
    }
    if (v.normalZone < v.minimal) std::swap(v.normalZone, v.minimal);
    if (v.dangerZone < v.normalZone) v.dangerZone = v.normalZone;
    if (v.current > v.dangerZone) v.current = v.dangerZone;
    if (v.current < v.minimal) v.current = v.minimal;
}

std::string ExpandMacros(std::u16string_view text, const Values& v) {
    std::string s = platform::Utf16ToAnsi(text);
    size_t at = 0;
    while ((at = s.find('@', at)) != std::string::npos) {
        const char symbol = at + 1 < s.size() ? s[at + 1] : '\0';
        const int32_t* value = nullptr;
        switch (symbol) {
            case 'C':
            case 'c': value = &v.current; break;
            case 'D':
            case 'd': value = &v.dangerZone; break;
            case 'M':
            case 'm': value = &v.minimal; break;
            case 'N':
            case 'n': value = &v.normalZone; break;
            default: break;
        }
        if (value == nullptr) {
            ++at;  // the "@" stays; scanning goes on after it
            continue;
        }
        // A number holds no "@": scanning on from its first character finds
        // the next symbol after it.
        s.replace(at, 2, std::to_string(*value));
    }
    return s;
}

Lengths BarLengths(const Values& v, int64_t extent) {
    const double scale = double(int64_t{v.dangerZone} - v.minimal);
    auto length = [&](int32_t value) {
        return std::llabs(static_cast<int64_t>(
            std::trunc(double(int64_t{value} - v.minimal) / scale * double(extent))));
    };
    return Lengths{length(v.current), length(v.normalZone)};
}

namespace {

// The bar seen along its fill: distances from the edge the fill starts at,
// turned into rectangles that span the bar across the fill.
class FillAxis {
  public:
    FillAxis(const RECT& bar, int32_t orientation) : bar_(bar) {
        switch (orientation) {
            case 1: vertical_ = true, start_ = bar.top, toward_ = +1; break;
            case 2: vertical_ = false, start_ = bar.left, toward_ = +1; break;
            case 3: vertical_ = false, start_ = bar.right, toward_ = -1; break;
            default: vertical_ = true, start_ = bar.bottom, toward_ = -1; break;
        }
    }
    // The bar's length along the fill (negative for an inverted bar).
    int64_t Extent() const {
        return vertical_ ? int64_t{bar_.bottom} - bar_.top : int64_t{bar_.right} - bar_.left;
    }
    // How far along the fill a distance can still fall inside a picture of
    // width x height: the fill moves away from the picture's edge it starts
    // nearest, so nothing beyond this is seen, however long an inverted bar.
    int64_t VisibleLength(int32_t width, int32_t height) const {
        return toward_ > 0 ? (vertical_ ? height : width) - start_ : start_;
    }
    // Fills the distances from min(d1, d2) up to max(d1, d2), exclusive.
    void Fill(HDC dc, int64_t d1, int64_t d2, platform::HBRUSH brush) const {
        const int64_t near = std::min(d1, d2), far = std::max(d1, d2);
        if (near == far) return;
        const int64_t a = toward_ > 0 ? start_ + near : start_ - far;
        const int64_t b = toward_ > 0 ? start_ + far : start_ - near;
        RECT r = vertical_ ? RECT{bar_.left, Saturate32(a), bar_.right, Saturate32(b)}
                           : RECT{Saturate32(a), bar_.top, Saturate32(b), bar_.bottom};
        if (r.right <= r.left || r.bottom <= r.top) return;
        platform::FillRect(dc, r, brush);
    }

  private:
    RECT bar_;
    bool vertical_ = true;
    int64_t start_ = 0;
    int toward_ = -1;
};

struct Brushes {
    paint::GdiObject back, activeNormal, unActiveNormal, activeDanger, unActiveDanger;
    explicit Brushes(const Appearance& ap)
        : back(platform::CreateSolidBrush(paint::TranslateColor(ap.backColor))),
          activeNormal(platform::CreateSolidBrush(paint::TranslateColor(ap.activeNormal))),
          unActiveNormal(platform::CreateSolidBrush(paint::TranslateColor(ap.unActiveNormal))),
          activeDanger(platform::CreateSolidBrush(paint::TranslateColor(ap.activeDanger))),
          unActiveDanger(platform::CreateSolidBrush(paint::TranslateColor(ap.unActiveDanger))) {}
    platform::HBRUSH Of(bool normalZone, bool lit) const {
        const paint::GdiObject& b = normalZone ? (lit ? activeNormal : unActiveNormal)
                                               : (lit ? activeDanger : unActiveDanger);
        return static_cast<platform::HBRUSH>(b.get());
    }
    platform::HBRUSH Back() const { return static_cast<platform::HBRUSH>(back.get()); }
};

void DrawSolid(HDC dc, const FillAxis& axis, const Brushes& ink, const Values& v, Lengths d,
               int64_t extent) {
    if (v.current > v.normalZone) {
        axis.Fill(dc, 0, d.normal, ink.Of(true, true));
        axis.Fill(dc, d.normal, d.filled, ink.Of(false, true));
        axis.Fill(dc, d.filled, extent, ink.Of(false, false));
    } else {
        axis.Fill(dc, 0, d.filled, ink.Of(true, true));
        axis.Fill(dc, d.filled, d.normal, ink.Of(true, false));
        axis.Fill(dc, d.normal, extent, ink.Of(false, false));
    }
}

// Style 1: the whole bar in segments, each coloured by where it starts.
void DrawSmallSegments(HDC dc, const FillAxis& axis, const Brushes& ink, Lengths d, int64_t extent,
                       int64_t visible, int64_t segment) {
    int64_t gap = kSegmentGap;
    for (int64_t at = 0; at < extent && at < visible;) {
        platform::HBRUSH brush = ink.Of(at < d.normal, at < d.filled);
        if (at + segment > extent) segment = extent - at;
        axis.Fill(dc, at, at + segment, brush);
        at += segment;
        if (at + gap > extent) gap = extent - at;
        at += gap;
    }
}

// Styles 2 and 3: only the filled length, in segments with back-coloured gaps.
void DrawLargeSegments(HDC dc, const FillAxis& axis, const Brushes& ink, Lengths d, int64_t visible,
                       int64_t segment) {
    int64_t gap = kSegmentGap;
    for (int64_t at = 0; at < d.filled && at < visible;) {
        platform::HBRUSH brush = ink.Of(at < d.normal, true);
        if (at + segment > d.filled) segment = d.filled - at;
        axis.Fill(dc, at, at + segment, brush);
        at += segment;
        if (at + gap > d.filled) gap = d.filled - at;
        axis.Fill(dc, at, at + gap, ink.Back());
        at += gap;
    }
}

// The content less the positive offsets; offsets past the content's size
// invert the bar, and its edges saturate at the ends of the 32-bit range.
RECT BarRect(const RECT& content, const Appearance& ap) {
    RECT bar = content;
    if (ap.offsetLeft > 0) bar.left = Saturate32(int64_t{bar.left} + ap.offsetLeft);
    if (ap.offsetRight > 0) bar.right = Saturate32(int64_t{bar.right} - ap.offsetRight);
    if (ap.offsetTop > 0) bar.top = Saturate32(int64_t{bar.top} + ap.offsetTop);
    if (ap.offsetBottom > 0) bar.bottom = Saturate32(int64_t{bar.bottom} - ap.offsetBottom);
    return bar;
}

void DrawCaption(HDC dc, const RECT& bar, const Values& v, const Appearance& ap,
                 std::u16string_view text, platform::HFONT font) {
    const bool above = ap.textAlignment >= 3 && ap.textAlignment <= 5;
    RECT strip =
        above ? RECT{bar.left, Saturate32(int64_t{bar.top} - ap.offsetTop), bar.right, bar.top}
              : RECT{bar.left, bar.bottom, bar.right,
                     Saturate32(int64_t{bar.bottom} + ap.offsetBottom)};
    unsigned align = platform::DT_LEFT;
    if (ap.textAlignment == 1 || ap.textAlignment == 4) align = platform::DT_CENTER;
    if (ap.textAlignment == 2 || ap.textAlignment == 5) align = platform::DT_RIGHT;
    platform::SetTextColor(
        dc, paint::TranslateColor(v.current > v.normalZone ? ap.activeDanger : ap.activeNormal));
    platform::SetBkMode(dc, platform::TRANSPARENT);
    std::u16string shown = platform::AnsiToUtf16(ExpandMacros(text, v));
    std::optional<paint::Selection> selected;
    if (font) selected.emplace(dc, font);
    platform::DrawText(dc, shown, &strip, platform::DT_SINGLELINE | platform::DT_VCENTER | align);
}

}  // namespace

bool PaintGauge(HDC target, const RECT& bounds, Values& values, const Appearance& ap,
                std::u16string_view text, platform::HFONT font) {
    NormaliseValues(values);
    assert(ap.segmentSize >= 2 && "the segment size setter keeps 2 or more");
    return paint::PaintOffscreen(target, bounds, [&](HDC dc, int32_t width, int32_t height) {
        Brushes ink(ap);
        const RECT content = paint::DrawBorder(dc, ap.borderStyle, width, height);
        if (!content.Empty()) platform::FillRect(dc, content, ink.Back());
        const RECT bar = BarRect(content, ap);
        if (!text.empty()) DrawCaption(dc, bar, values, ap, text, font);

        const FillAxis axis(bar, ap.orientation);
        const int64_t extent = axis.Extent();
        const int64_t visible = axis.VisibleLength(width, height);
        const Lengths d = BarLengths(values, extent);
        switch (ap.barStyle) {
            case 1: DrawSmallSegments(dc, axis, ink, d, extent, visible, ap.segmentSize); break;
            case 2:
            case 3: DrawLargeSegments(dc, axis, ink, d, visible, ap.segmentSize); break;
            default: DrawSolid(dc, axis, ink, values, d, extent); break;
        }
    });
}

}  // namespace fillgauge
