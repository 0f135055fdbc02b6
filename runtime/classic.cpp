// The classic look's bevels and glyphs.
#include "runtime/classic.h"

#include <algorithm>

namespace runtime::classic {

using namespace platform;

namespace {

// Draws a picture given as rows of characters; `colour` maps a character and
// its position to a system colour, or -1 to leave the pixel.
template <class Colour>
void Glyph(HDC dc, int x, int y, const char* const* rows, int height, Colour colour) {
    // The row count is passed in, but each row ends at its own terminating zero, so rows may
    // differ in length.
    for (int r = 0; r < height; ++r) {
        for (int c = 0; rows[r][c]; ++c) {
            int sys = colour(rows[r][c], c, r);
            // Zero is a system colour index too, so only negative values mean "leave the pixel".
            if (sys >= 0) SetPixel(dc, x + c, y + r, GetSysColor(sys));
        }
    }
}

// The glyphs of the caption buttons: a cross, a bar, a box.
void CloseGlyph(HDC dc, const RECT& face) {
    // Centres an 8 by 7 cross in the face.
    int x = face.left + (face.Width() - 8) / 2, y = face.top + (face.Height() - 7) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    for (int i = 0; i < 7; ++i) {
        // Two strokes, each two pixels wide, move towards each other row by row: at i = 0 they
        // start at x and x + 6, at i = 3 both start at x + 3, and after that they part again.
        FillRect(dc, RECT{x + i, y + i, x + i + 2, y + i + 1}, ink);
        FillRect(dc, RECT{x + 6 - i, y + i, x + 8 - i, y + i + 1}, ink);
    }
}

void MinimizeGlyph(HDC dc, const RECT& face) {
    // Centred across, but placed from the bottom: the bar is two pixels high and leaves two rows
    // of face under it.
    int x = face.left + (face.Width() - 6) / 2, y = face.bottom - 4;
    FillRect(dc, RECT{x, y, x + 6, y + 2}, GetSysColorBrush(COLOR_BTNTEXT));
}

void MaximizeGlyph(HDC dc, const RECT& face) {
    int x = face.left + (face.Width() - 9) / 2, y = face.top + (face.Height() - 9) / 2;
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    FrameRect(dc, RECT{x, y, x + 9, y + 9}, ink);
    // Doubles the top edge of the one-pixel frame, to look like a title bar.
    FillRect(dc, RECT{x, y + 1, x + 9, y + 2}, ink);
}

}  // namespace

void Fill(HDC dc, const RECT& rect, int sysColor) {
    FillRect(dc, rect, GetSysColorBrush(sysColor));
}

void FillColor(HDC dc, const RECT& rect, COLORREF color) {
    // This brush is created here and so must be deleted here; the system colour brushes used
    // elsewhere belong to the system and are not.
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}

// A raised or pressed button loses two pixels on each side, a raised default button three. A plain
// 16 by 14 button thus returns a 12 by 10 face, in which callers centre their glyphs.
RECT ButtonFrame(HDC dc, RECT rect, bool pressed, bool isDefault) {
    if (isDefault || pressed) {
        FrameRect(dc, rect, GetSysColorBrush(COLOR_3DDKSHADOW));
        rect = InflateRect(rect, -1, -1);
    }
    if (pressed) {
        FrameRect(dc, rect, GetSysColorBrush(COLOR_BTNSHADOW));
        rect = InflateRect(rect, -1, -1);
    } else {
        // BF_ADJUST shrinks `rect` to the inside of the edge, so the fill below does not paint
        // over the bevel.
        DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST);
    }
    Fill(dc, rect, COLOR_BTNFACE);
    return rect;
}

RECT SunkenField(HDC dc, RECT rect) {
    DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    return rect;
}

void EtchedFrame(HDC dc, const RECT& rect) {
    // The light frame goes first, one pixel down and right; where the two cross, the dark one must
    // end up on top.
    FrameRect(dc, RECT{rect.left + 1, rect.top + 1, rect.right, rect.bottom},
              GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    FrameRect(dc, RECT{rect.left, rect.top, rect.right - 1, rect.bottom - 1},
              GetSysColorBrush(COLOR_BTNSHADOW));
}

void Text(HDC dc, std::u16string_view text, RECT rect, unsigned format, bool enabled) {
    if (enabled) {
        DrawText(dc, text, &rect, format);
        return;
    }
    // Disabled text is drawn twice: a light copy one pixel down and right, then the grey one over
    // it. In the other order the light copy would cut into the grey letters. The caller's text
    // colour is put back at the end.
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted = OffsetRect(rect, 1, 1);
    DrawText(dc, text, &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawText(dc, text, &rect, format);
    SetTextColor(dc, old);
}

// The two-pixel well leaves 9 by 9 pixels inside, and the 7 by 7 mark at offset 3 has one pixel
// free all round. Value 2 uses the same mark, in grey on the face colour.
void CheckGlyph(HDC dc, int x, int y, int value, bool enabled) {
    RECT box{x, y, x + 13, y + 13};
    RECT inside = SunkenField(dc, box);
    Fill(dc, inside, enabled && value != 2 ? COLOR_WINDOW : COLOR_BTNFACE);
    // Returns only after the well is painted, so an unchecked box still clears an old mark.
    if (value == 0) return;
    static const char* const kMark[] = {"......#", ".....##", "#...###", "##.###.",
                                        "#####..", ".###...", "..#...."};
    int ink = enabled && value == 1 ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW;
    Glyph(dc, x + 3, y + 3, kMark, 7, [&](char c, int, int) { return c == '#' ? ink : -1; });
}

void OptionGlyph(HDC dc, int x, int y, bool selected, bool enabled) {
    static const char* const kCircle[] = {"    oooo    ", "  ooiiiioo  ", " oii....iio ",
                                          " oi......io ", "oi........io", "oi........io",
                                          "oi........io", "oi........io", " oi......io ",
                                          " oii....iio ", "  ooiiiioo  ", "    oooo    "};
    int inside = enabled ? COLOR_WINDOW : COLOR_BTNFACE;
    // The upper-left half of each ring is dark, the lower-right half light.
    Glyph(dc, x, y, kCircle, 12, [&](char c, int col, int row) {
        // Splits the ring along its diagonal: column 4 of row 0 sums to 4 and is dark, column 7 of
        // row 11 sums to 18 and is light. A sum of exactly 11 counts as light.
        bool upperLeft = col + row < 11;
        switch (c) {
            case 'o': return upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
            case 'i': return upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
            case '.': return inside;
            // Spaces leave the pixel alone, so the background shows around the circle.
            default: return -1;
        }
    });
    if (!selected) return;
    static const char* const kDot[] = {" ## ", "####", "####", " ## "};
    int ink = enabled ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW;
    // Offset 4 centres the 4 by 4 dot in the 12 by 12 circle.
    Glyph(dc, x + 4, y + 4, kDot, 4, [&](char c, int, int) { return c == '#' ? ink : -1; });
}

void ArrowGlyph(HDC dc, const RECT& rect, Arrow direction, bool enabled) {
    // A triangle 7 pixels wide and 4 deep.
    int cx = rect.left + (rect.Width() - 1) / 2, cy = rect.top + (rect.Height() - 1) / 2;
    auto draw = [&](int dx, int dy, int sys) {
        HBRUSH brush = GetSysColorBrush(sys);
        for (int i = 0; i < 4; ++i) {
            // Goes 3, 2, 1, 0, giving lines of 7, 5, 3 and 1 pixels, from the base to the tip.
            int half = 3 - i;
            RECT line;
            switch (direction) {
                case Arrow::Down: line = {cx - half, cy - 1 + i, cx + half + 1, cy + i}; break;
                case Arrow::Up: line = {cx - half, cy + 2 - i, cx + half + 1, cy + 3 - i}; break;
                case Arrow::Right: line = {cx - 1 + i, cy - half, cx + i, cy + half + 1}; break;
                case Arrow::Left: line = {cx + 2 - i, cy - half, cx + 3 - i, cy + half + 1}; break;
            }
            FillRect(dc, OffsetRect(line, dx, dy), brush);
        }
    };
    // The light copy has to come before the grey one, which covers it except along the lower right
    // edges.
    if (!enabled) draw(1, 1, COLOR_BTNHIGHLIGHT);
    draw(0, 0, enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
}

namespace {

// An arrow is normally kScrollWidth long, but never more than half the bar, so the two cannot
// overlap: a bar of 100 has arrows of 16, one of 20 has arrows of 10.
int ArrowLength(const RECT& rect, bool horizontal) {
    return std::min(kScrollWidth, (horizontal ? rect.Width() : rect.Height()) / 2);
}

}  // namespace

// Uses the same arrow length as ScrollBar, so a thumb worked out from this result fits the track
// drawn there. A bar of 100 leaves 68, one of 20 leaves 0.
int ScrollTrackLength(const RECT& rect, bool horizontal) {
    return std::max(
        0, (horizontal ? rect.Width() : rect.Height()) - 2 * ArrowLength(rect, horizontal));
}

void ScrollBar(HDC dc, const RECT& rect, bool horizontal, bool active, int thumbOffset,
               int thumbLength) {
    int button = ArrowLength(rect, horizontal);
    RECT first = horizontal ? RECT{rect.left, rect.top, rect.left + button, rect.bottom}
                            : RECT{rect.left, rect.top, rect.right, rect.top + button};
    RECT last = horizontal ? RECT{rect.right - button, rect.top, rect.right, rect.bottom}
                           : RECT{rect.left, rect.bottom - button, rect.right, rect.bottom};
    ArrowGlyph(dc, ButtonFrame(dc, first, false, false), horizontal ? Arrow::Left : Arrow::Up,
               active);
    ArrowGlyph(dc, ButtonFrame(dc, last, false, false), horizontal ? Arrow::Right : Arrow::Down,
               active);
    // Whatever lies between the two arrows; on a bar too short for a track it is empty, and only
    // the arrows are drawn.
    RECT track = horizontal ? RECT{first.right, rect.top, last.left, rect.bottom}
                            : RECT{rect.left, first.bottom, rect.right, last.top};
    if (track.Empty()) return;
    // The track is a dither of the face and highlight colours, set pixel by
    // pixel where the context can show them.
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
    RECT visible;
    GetClipBox(dc, &visible);
    // Setting single pixels is slow, so the loops cover only the part of the track inside the clip
    // box.
    visible = IntersectRects(track, visible);
    for (int y = visible.top; y < visible.bottom; ++y) {
        for (int x = visible.left; x < visible.right; ++x) {
            // The pattern depends on the pixel's coordinates, not its place in the track, so a
            // partial repaint lines up with what is already there.
            SetPixel(dc, x, y, ((x + y) & 1) ? light : face);
        }
    }
    if (thumbLength <= 0) return;
    RECT thumb = horizontal ? RECT{track.left + thumbOffset, track.top,
                                   track.left + thumbOffset + thumbLength, track.bottom}
                            : RECT{track.left, track.top + thumbOffset, track.right,
                                   track.top + thumbOffset + thumbLength};
    ButtonFrame(dc, thumb, false, false);
}

// The thumb's length follows the share of rows visible, its offset the share scrolled. With a
// track of 100, 10 of 40 rows visible and `first` 15, the thumb is 25 long and its offset is 75 *
// 15 / 30 = 37.
void VerticalScrollBar(HDC dc, const RECT& rect, int first, int visible, int total) {
    bool active = total > visible && visible > 0;
    int length = ScrollTrackLength(rect, false);
    // With all rows visible, or no room for a track, the bar is drawn without a thumb; this also
    // keeps a `total` of zero away from the division below.
    if (!active || length == 0) return ScrollBar(dc, rect, false, active, 0, 0);
    int thumb = std::max(8, length * visible / total);
    // The minimum of 8 could exceed a very short track, so the track's length has the last word.
    thumb = std::min(thumb, length);
    int range = total - visible;
    // Clamping `first` keeps the thumb in the track; at the last position the offset is exactly
    // `length - thumb`.
    int offset = range > 0 ? (length - thumb) * std::clamp(first, 0, range) / range : 0;
    ScrollBar(dc, rect, false, active, offset, thumb);
}

unsigned HorizontalFormat(int16_t alignment) {
    // Values other than 1 and 2 fall back to left.
    return alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT;
}

void GlyphCaption(HDC dc, std::u16string_view caption, int left, int width, int height,
                  bool enabled, bool focused, int textHeight) {
    // `width` is used as the right edge, so the text gets `width - left` pixels. With a height of
    // 20 and a text height of 13 it runs from 3 to 16.
    RECT text{left, (height - textHeight) / 2, width, (height - textHeight) / 2 + textHeight};
    Text(dc, caption, text, DT_WORDBREAK | DT_LEFT, enabled);
    if (!focused) return;
    RECT measured = text;
    // DT_CALCRECT draws nothing but resizes `measured` to the wrapped text, so the focus frame
    // fits the words and not the whole area.
    DrawText(dc, caption, &measured, DT_WORDBREAK | DT_CALCRECT);
    DrawFocusRect(dc, RECT{measured.left - 1, measured.top, measured.right + 1,
                           std::min(measured.bottom + 1, height)});
}

RECT WindowFrame(HDC dc, RECT rect, int frameWidth) {
    if (frameWidth == 0) return rect;
    DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // Starts at 2 because the raised edge has already used two pixels; a width of 4 adds two
    // one-pixel rings.
    for (int i = 2; i < frameWidth; ++i) {
        FrameRect(dc, rect, GetSysColorBrush(COLOR_ACTIVEBORDER));
        rect = InflateRect(rect, -1, -1);
    }
    return rect;
}

void CaptionBar(HDC dc, const RECT& bar, std::u16string_view caption, HFONT boldFont,
                bool sizable) {
    Fill(dc, bar, COLOR_ACTIVECAPTION);
    // Paints the row just below the bar, outside `bar` itself.
    Fill(dc, RECT{bar.left, bar.bottom, bar.right, bar.bottom + 1}, COLOR_BTNFACE);
    // Caption buttons: close, and for sizable windows maximize and minimize.
    int right = bar.right - 2;
    RECT close{right - 16, bar.top + 2, right, bar.top + 16};
    CloseGlyph(dc, ButtonFrame(dc, close, false, false));
    right = close.left - 2;
    if (sizable) {
        RECT max{right - 16, close.top, right, close.bottom};
        MaximizeGlyph(dc, ButtonFrame(dc, max, false, false));
        // Touches the maximize button, while a gap of two pixels separates that one from close.
        RECT min{max.left - 16, close.top, max.left, close.bottom};
        MinimizeGlyph(dc, ButtonFrame(dc, min, false, false));
        right = min.left - 2;
    }
    // Saves the caller's font, background mode and text colour, which the lines below change and
    // RestoreDC brings back.
    int saved = SaveDC(dc);
    SelectObject(dc, boldFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    // `right` has moved past the buttons drawn, so the caption stops short of them: with
    // `bar.right` at 200 the text ends at 144 when sizable, otherwise at 178.
    RECT text{bar.left + 2, bar.top, right - 2, bar.bottom};
    // DT_NOPREFIX shows an ampersand in the caption as it is, instead of underlining the next
    // letter.
    DrawText(dc, caption, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

}  // namespace runtime::classic
