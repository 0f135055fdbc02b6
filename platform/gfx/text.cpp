// Fonts and text: descriptions resolved to font files through fontconfig,
// glyphs rendered by FreeType without smoothing (the crisp look of the
// classic screen fonts), TextOut, DrawText with alignment, line breaks and
// access-key underlines, and text metrics.
//
// Font substitution: the classic dialog face "MS Sans Serif" (and "MS Shell
// Dlg", "System" and an empty face name) is drawn with "Liberation Sans",
// whose widths match the classic sans-serif face; fontconfig falls back to
// its closest match (normally "DejaVu Sans") when that is not installed.
//
// Threads: one mutex guards the FreeType library, every face and the cache
// of realised fonts; every call that measures or draws text takes it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/gfx/internal.h"
#include "platform/text.h"

namespace platform {

using namespace gfx;

namespace {

struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0, advance = 0;
    std::vector<uint8_t> bits;  // one byte per pixel, 1 = ink
};

// A font description bound to a face at a pixel size, with its metrics and
// the glyphs rendered so far.
struct Realized {
    FT_Face face = nullptr;
    TEXTMETRIC metrics;
    bool underline = false, strikeOut = false;
    int underlineY = 1;  // rows below the baseline
    int strikeY = 0;     // rows above the baseline
    int lineWidth = 1;
    std::map<char32_t, Glyph> glyphs;
};

using FontKey = std::tuple<std::u16string, int32_t, int32_t, uint8_t, uint8_t, uint8_t>;

struct FontCache {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    std::map<FontKey, std::unique_ptr<Realized>> fonts;
};

FontCache& TheCache() {
    static FontCache* c = new FontCache;  // faces stay loaded for the process
    return *c;
}

std::string SubstituteFace(std::u16string_view face) {
    for (std::u16string_view classic : {u"", u"MS Sans Serif", u"MS Shell Dlg", u"System"}) {
        if (EqualsNoCase(face, classic)) return "Liberation Sans";
    }
    return Utf16ToUtf8(face);
}

Result<std::pair<std::string, int>> MatchFile(const LOGFONT& font) {
    FontCache& cache = TheCache();
    if (!cache.fontconfigReady) {
        if (!FcInit()) return Error{1, "fontconfig could not be initialised"};
        cache.fontconfigReady = true;
    }
    FcPattern* pattern = FcPatternCreate();
    std::string family = SubstituteFace(font.lfFaceName);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    int weight = font.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(font.lfWeight, 1, 1000);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return Error{2, "no font matches \"" + family + "\""};
    FcChar8* file = nullptr;
    int index = 0;
    std::pair<std::string, int> found;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = {reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    if (found.first.empty()) return Error{2, "no font file for \"" + family + "\""};
    return found;
}

int Round(double v) {
    return int(std::lround(v));
}

// The font for a description, loaded on first use. Called with the lock held.
Realized* Realize(const LOGFONT& font) {
    FontCache& cache = TheCache();
    FontKey key{FoldCase(font.lfFaceName), font.lfHeight,   font.lfWeight, font.lfItalic,
                font.lfUnderline,          font.lfStrikeOut};
    auto it = cache.fonts.find(key);
    if (it != cache.fonts.end()) return it->second.get();

    if (!cache.library && FT_Init_FreeType(&cache.library) != 0) return nullptr;
    auto file = MatchFile(font);
    if (!file) return nullptr;
    auto r = std::make_unique<Realized>();
    if (FT_New_Face(cache.library, file->first.c_str(), file->second, &r->face) != 0) {
        return nullptr;
    }
    FT_Face f = r->face;
    double upem = f->units_per_EM ? f->units_per_EM : 2048;
    double ascent = f->ascender, descent = -f->descender;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    // Negative heights give the character (em) height, positive ones the
    // cell height, 0 the default of 12 pixels.
    int em = font.lfHeight < 0   ? -font.lfHeight
             : font.lfHeight > 0 ? std::max(1, Round(font.lfHeight * upem / (ascent + descent)))
                                 : 12;
    FT_Set_Pixel_Sizes(f, 0, FT_UInt(em));
    TEXTMETRIC& m = r->metrics;
    m.tmAscent = Round(ascent * em / upem);
    m.tmDescent = Round(descent * em / upem);
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = std::max(0, m.tmHeight - em);
    m.tmAveCharWidth = os2 ? std::max(1, Round(os2->xAvgCharWidth * em / upem)) : em / 2;
    m.tmMaxCharWidth = Round(double(f->max_advance_width) * em / upem);
    m.tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
    r->underline = font.lfUnderline != 0;
    r->strikeOut = font.lfStrikeOut != 0;
    r->lineWidth = std::max(1, em / 14);
    r->underlineY = std::max(1, Round(-f->underline_position * double(em) / upem));
    r->strikeY = std::max(1, m.tmAscent / 3);
    Realized* raw = r.get();
    cache.fonts.emplace(key, std::move(r));
    return raw;
}

const Glyph& GlyphOf(Realized& font, char32_t c) {
    auto it = font.glyphs.find(c);
    if (it != font.glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Char(font.face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) ==
        0) {
        FT_GlyphSlot slot = font.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(bm.width);
        g.rows = int(bm.rows);
        g.advance = int((slot->advance.x + 32) >> 6);
        g.bits.resize(size_t(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y) {
            const unsigned char* row = bm.buffer + y * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                g.bits[size_t(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
    }
    return font.glyphs.emplace(c, std::move(g)).first->second;
}

// Text as code points (surrogate pairs joined).
std::u32string CodePoints(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) out += CodePointAt(text, &i);
    return out;
}

int Width(Realized& font, std::u32string_view text) {
    int width = 0;
    for (char32_t c : text) width += GlyphOf(font, c).advance;
    return width;
}

// Draws one line with its cell's top-left at (x, y); `underlined` is the index
// of a character to underline as an access key, or npos.
void DrawLine(HDC__& dc, Realized& font, int x, int y, std::u32string_view text,
              size_t underlined) {
    SpanWriter w(dc);
    const TEXTMETRIC& m = font.metrics;
    int width = Width(font, text);
    if (dc.state.bkMode == OPAQUE) {
        uint32_t bk = PixelFromColor(dc.state.bkColor);
        for (int row = y; row < y + m.tmHeight; ++row) w.Span(row, x, x + width, bk);
    }
    uint32_t ink = PixelFromColor(dc.state.textColor);
    int baseline = y + m.tmAscent;
    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = GlyphOf(font, text[i]);
        for (int gy = 0; gy < g.rows; ++gy) {
            const uint8_t* row = g.bits.data() + size_t(gy) * g.width;
            for (int gx = 0; gx < g.width;) {
                if (!row[gx]) {
                    ++gx;
                    continue;
                }
                int end = gx;
                while (end < g.width && row[end]) ++end;
                w.Span(baseline - g.top + gy, pen + g.left + gx, pen + g.left + end, ink);
                gx = end;
            }
        }
        if (i == underlined) {
            w.Span(baseline + font.underlineY, pen, pen + g.advance, ink);
        }
        pen += g.advance;
    }
    for (int t = 0; t < font.lineWidth; ++t) {
        if (font.underline) w.Span(baseline + font.underlineY + t, x, x + width, ink);
        if (font.strikeOut) w.Span(baseline - font.strikeY + t, x, x + width, ink);
    }
}

Realized* DcFont(HDC__& dc) {
    return Realize(dc.state.font->description);
}

struct Line {
    std::u32string text;
    size_t underlined = std::u32string::npos;
};

// Removes the access-key marks: "&x" underlines x, "&&" is one "&".
Line StripPrefix(std::u32string_view text, bool keepPrefix) {
    Line line;
    if (keepPrefix) {
        line.text = text;
        return line;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != U'&' && line.underlined == std::u32string::npos) {
                line.underlined = line.text.size();
            }
        } else if (text[i] == U'&') {
            continue;  // a lone "&" at the end shows nothing
        }
        line.text += text[i];
    }
    return line;
}

std::u32string ExpandTabs(Realized& font, std::u32string_view text, unsigned format) {
    std::u32string out;
    out.reserve(text.size());
    int stop = 8 * font.metrics.tmAveCharWidth;
    int width = 0;  // of `out`, kept as it grows
    for (char32_t c : text) {
        if (c != U'\t') {
            out += c;
            width += GlyphOf(font, c).advance;
            continue;
        }
        if (!(format & DT_EXPANDTABS) || stop <= 0) continue;
        int space = std::max(1, GlyphOf(font, U' ').advance);
        int target = (width / stop + 1) * stop;
        while (width < target) {
            out += U' ';
            width += space;
        }
    }
    return out;
}

// How many characters from the start of `text` fit within maxWidth: the
// longest prefix whose shown width (access-key marks removed unless
// keepPrefix) is at most maxWidth, text.size() when all of it fits. Stops at
// the first character that does not fit, so that a line costs what it shows.
size_t FittingLength(Realized& font, std::u32string_view text, bool keepPrefix, int maxWidth) {
    if (maxWidth < 0) return 0;
    int width = 0;
    size_t fits = 0;
    for (size_t i = 0; i < text.size();) {
        char32_t shown = text[i];
        size_t next = i + 1;
        if (!keepPrefix && shown == U'&') {
            // A mark shows nothing by itself; with a character after it, that
            // character is shown as it is.
            fits = next;
            if (next == text.size()) break;
            shown = text[next++];
        }
        width += GlyphOf(font, shown).advance;
        if (width > maxWidth) return fits;
        fits = i = next;
    }
    return fits;
}

// Splits at line breaks (unless single-line) and, with DT_WORDBREAK, at the
// last blank that keeps a line within maxWidth. Each line measures its
// characters once, up to the first that does not fit, and paragraphs are
// views of the text, so that wrapping takes time linear in the text.
std::vector<std::u32string> BreakLines(Realized& font, std::u32string_view text, unsigned format,
                                       int maxWidth) {
    std::vector<std::u32string> lines;
    if (format & DT_SINGLELINE) {
        std::u32string one;
        for (char32_t c : text) {
            if (c != U'\r' && c != U'\n') one += c;
        }
        lines.push_back(std::move(one));
        return lines;
    }
    bool wrap = format & DT_WORDBREAK, keepPrefix = format & DT_NOPREFIX;
    for (size_t start = 0;;) {
        // A paragraph ends at CR, LF or CR LF; text after the last break
        // makes one only when there is some (or no paragraph before it).
        size_t end = text.find_first_of(U"\r\n", start);
        std::u32string_view rest = text.substr(start, end - start);
        if (end == std::u32string_view::npos && rest.empty() && !lines.empty()) break;
        while (wrap) {
            size_t fits = FittingLength(font, rest, keepPrefix, maxWidth);
            if (fits == rest.size()) break;
            // The last blank after the first character whose line fits.
            size_t cut = rest.rfind(U' ', fits);
            if (cut == std::u32string_view::npos || cut == 0) break;  // one long word: clipped
            lines.emplace_back(rest.substr(0, cut));
            size_t next = rest.find_first_not_of(U' ', cut);
            rest = next == std::u32string_view::npos ? std::u32string_view() : rest.substr(next);
        }
        lines.emplace_back(rest);
        if (end == std::u32string_view::npos) break;
        start = end + 1;
        if (text[end] == U'\r' && start < text.size() && text[start] == U'\n') ++start;
    }
    return lines;
}

}  // namespace

Result<std::string> FontFileFor(const LOGFONT& font) {
    FontCache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto file = MatchFile(font);
    if (!file) return file.error();
    return file->first;
}

namespace {

// Runs `use` on the device context and its font under the font lock, or
// returns `failed` when either is missing.
template <class R, class F>
R WithFont(HDC dc, R failed, F use) {
    HDC__* d = LookupDc(dc);
    if (!d) return failed;
    std::lock_guard lock(TheCache().mutex);
    Realized* font = DcFont(*d);
    if (!font) return failed;
    return use(*d, *font);
}

int DrawTextLocked(HDC__& dc, Realized& font, std::u16string_view text, RECT* rect,
                   unsigned format);

}  // namespace

bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    if (!metrics) return false;
    return WithFont(dc, false, [&](HDC__&, Realized& font) {
        *metrics = font.metrics;
        return true;
    });
}

bool GetTextExtentPoint32(HDC dc, std::u16string_view text, SIZE* size) {
    if (!size) return false;
    return WithFont(dc, false, [&](HDC__&, Realized& font) {
        *size = SIZE{Width(font, CodePoints(text)), font.metrics.tmHeight};
        return true;
    });
}

bool TextOut(HDC dc, int x, int y, std::u16string_view text) {
    return WithFont(dc, false, [&](HDC__& d, Realized& font) {
        DrawLine(d, font, x, y, CodePoints(text), std::u32string::npos);
        return true;
    });
}

int DrawText(HDC dc, std::u16string_view text, RECT* rect, unsigned format) {
    if (!rect) return 0;
    return WithFont(dc, 0, [&](HDC__& d, Realized& font) {
        return DrawTextLocked(d, font, text, rect, format);
    });
}

namespace {

int DrawTextLocked(HDC__& dc, Realized& fontRef, std::u16string_view text, RECT* rect,
                   unsigned format) {
    HDC__* d = &dc;
    Realized* font = &fontRef;
    std::u32string all = ExpandTabs(*font, CodePoints(text), format);
    int lineHeight = font->metrics.tmHeight +
                     ((format & DT_EXTERNALLEADING) ? font->metrics.tmExternalLeading : 0);
    std::vector<Line> lines;
    int widest = 0;
    for (const std::u32string& raw : BreakLines(*font, all, format, rect->Width())) {
        Line line = StripPrefix(raw, format & DT_NOPREFIX);
        if (format & DT_HIDEPREFIX) line.underlined = std::u32string::npos;
        widest = std::max(widest, Width(*font, line.text));
        lines.push_back(std::move(line));
    }
    int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = rect->top + (rect->Height() - lineHeight) / 2;
        if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    std::optional<RegionData> savedClip = d->state.clip;
    if (!(format & DT_NOCLIP)) {
        POINT o = d->state.origin;
        RegionData box = RegionData::FromRect(rect->left + o.x, rect->top + o.y, rect->right + o.x,
                                              rect->bottom + o.y);
        d->state.clip = savedClip ? RegionData::Combine(*savedClip, box, RGN_AND) : box;
    }
    for (const Line& line : lines) {
        int width = Width(*font, line.text);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->Width() - width) / 2;
        if (format & DT_RIGHT) x = rect->right - width;
        DrawLine(*d, *font, x, y, line.text, line.underlined);
        y += lineHeight;
    }
    d->state.clip = std::move(savedClip);
    return total;
}

}  // namespace

char16_t MnemonicOf(std::u16string_view caption) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1];
        ++i;
    }
    return 0;
}

}  // namespace platform
