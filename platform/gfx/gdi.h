// The drawing interface: device contexts over 32-bit bitmaps, pens, brushes,
// fonts, regions, and the drawing calls the components paint with.
//
// The calls keep the original drawing interface's names, arguments and pixel
// rules, so that a paint written against it produces the same pixels here:
//   - a line from the current point to (x, y) leaves out its last pixel; each
//     pixel is chosen by the diamond rule (one pixel per column for lines
//     flatter than 45 degrees, one per row for steeper ones; a line passing
//     exactly between two pixels lights the upper one, or the left one for
//     steep lines);
//   - rectangles cover their left and top edges but not their right and bottom
//     edges; a shape drawn with a pen is outlined in the pen inside those
//     edges and filled with the brush; drawn with the null pen, it is filled
//     one pixel short of its right and bottom edges;
//   - polygons are filled by the winding or the alternate rule at pixel
//     centres (left and top edges in, right and bottom edges out) and outlined
//     in the pen through every point and back to the first;
//   - an ellipse fills the pixels of the ellipse inscribed in its box; the
//     ellipse of a 3 x 3 box is the three-pixel-wide circle, a plus sign;
//   - text is drawn with TrueType fonts found through fontconfig, rendered
//     without smoothing (see font substitution in FontFileFor).
//
// Pixels are stored as 32-bit 0x00RRGGBB values, row by row, top row first;
// colours are COLORREF values 0x00BBGGRR as in the original interface.
//
// Handles: every object is referred to by a handle; a handle that was never
// made or is already deleted is refused (the call returns 0, false or null)
// rather than followed. Objects selected into a device context cannot be
// deleted. Stock objects are never deleted.
//
// Threads: objects and device contexts belong to the thread that paints with
// them; a device context must not be used by two threads at once. The handle
// table and the font cache are guarded by internal locks, so objects may be
// created and deleted on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/handles.h"
#include "platform/result.h"

// Handle types. Every drawing object is also an HGDIOBJ, so that the generic
// calls (SelectObject, DeleteObject, GetObjectType) take any of them.
struct HGDIOBJ__ {
    virtual ~HGDIOBJ__() = default;
};
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};

namespace platform {

using HGDIOBJ = HGDIOBJ__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HBITMAP = HBITMAP__*;
using HFONT = HFONT__*;
using HRGN = HRGN__*;

using COLORREF = uint32_t;
// A colour value of the automation interfaces: red-green-blue, or a system
// colour when the high bit is set (0x80000000 | COLOR_BTNFACE, ...).
using OLE_COLOR = uint32_t;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) {
    return uint8_t(c);
}
constexpr uint8_t GetGValue(COLORREF c) {
    return uint8_t(c >> 8);
}
constexpr uint8_t GetBValue(COLORREF c) {
    return uint8_t(c >> 16);
}
// A COLORREF as the stored pixel 0x00RRGGBB, and back.
constexpr uint32_t PixelFromColor(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ColorFromPixel(uint32_t p) {
    return PixelFromColor(p & 0xFFFFFF);
}

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// ---- System colours -------------------------------------------------------

inline constexpr int COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
                     COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5,
                     COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
                     COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11,
                     COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14,
                     COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
                     COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
                     COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23,
                     COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
                     COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int kSysColorCount = 29;

// The current value of a system colour; 0 for an index outside the table.
COLORREF GetSysColor(int index);
// Changes system colours (as the display settings would). Indices outside the
// table are skipped; returns false when any was.
bool SetSysColors(const std::vector<std::pair<int, COLORREF>>& changes);
// Restores the classic scheme (grey faces, navy captions, white windows).
void ResetSysColors();
// The automation colour translation: a red-green-blue value is returned as is,
// a system colour (0x80000000 | index) as that colour's current value, a
// palette-relative value (0x01 or 0x02 in the high byte) as its red-green-blue
// part. Fails with E_INVALIDARG (0x80070057) for an unknown system colour index
// or any other high byte.
Result<COLORREF> OleTranslateColor(OLE_COLOR color);

// ---- Objects ----------------------------------------------------------------

inline constexpr int PS_SOLID = 0, PS_NULL = 5;
inline constexpr int OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_DC = 3, OBJ_FONT = 6, OBJ_BITMAP = 7,
                     OBJ_REGION = 8;
inline constexpr int WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                     BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
                     SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17;

// A pen of PS_SOLID or PS_NULL; a width of 0 or 1 is the one-pixel pen, a
// wider pen draws a square of that many pixels centred on each pixel of the
// path. Other styles are refused (null).
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// A brush of a system colour's current value, owned by the system (never
// deleted).
HBRUSH GetSysColorBrush(int index);
HGDIOBJ GetStockObject(int which);
// Deletes a pen, brush, bitmap, font or region. False for a stock object, an
// object selected into a device context, or an unknown handle.
bool DeleteObject(HGDIOBJ object);
// OBJ_PEN, OBJ_BRUSH, ...; 0 for an unknown handle.
int GetObjectType(HGDIOBJ object);
// How many drawing objects and device contexts the process holds (stock
// objects not counted), as the system counts a process's objects: a paint
// that releases all it made leaves the count where it found it.
int GetGdiObjectCount();

// ---- Bitmaps -----------------------------------------------------------------

// A 32-bit bitmap of the given size, cleared to black. Null for a size below
// 1 or one whose pixels would not fit in memory.
HBITMAP CreateBitmap32(int width, int height);
// A bitmap to use with the device context: always 32 bits here.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
SIZE GetBitmapSize(HBITMAP bitmap);
// Direct access to a bitmap's pixels (0x00RRGGBB, width * height values, row
// by row); null for an unknown handle. Valid until the bitmap is deleted.
uint32_t* BitmapPixels(HBITMAP bitmap);

// ---- Device contexts ------------------------------------------------------------

// A memory device context. It starts with a 1 x 1 black bitmap, the black pen,
// the white brush and the system font selected, text black on white, opaque
// background, alternate fill, the current point at (0, 0).
HDC CreateCompatibleDC(HDC like);
// Deselects everything and deletes the context; false for an unknown context.
bool DeleteDC(HDC dc);

// Selects a pen, brush, font or bitmap and returns the one it replaces (null
// when the object or the context is unknown, or a bitmap is already selected
// into another context). Selecting a region sets the clip region (a copy) and
// returns a non-null value.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HPEN SelectObject(HDC dc, HPEN pen);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HFONT SelectObject(HDC dc, HFONT font);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
HGDIOBJ GetCurrentObject(HDC dc, int type);

inline constexpr int ALTERNATE = 1, WINDING = 2;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
// Each returns the previous value (0 or CLR_INVALID for an unknown context).
int SetPolyFillMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);

// Moves the origin: drawing at (x, y) lands on the bitmap's pixel
// (x + origin.x, y + origin.y). Clipping is in the bitmap's own pixels.
bool SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
// Clip region: SelectClipRgn copies the region (in bitmap pixels) or, with
// null, removes clipping; IntersectClipRect narrows it to a rectangle given in
// logical (origin-relative) coordinates.
bool SelectClipRgn(HDC dc, HRGN region);
bool IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The smallest rectangle, in logical coordinates, around the pixels drawing
// can change: the bitmap's, within the clip region. Returns NULLREGION (and
// an empty rectangle) when there are none, otherwise SIMPLEREGION or
// COMPLEXREGION as the clip region is one rectangle or not; RGN_ERROR for an
// unknown context or a null rectangle.
int GetClipBox(HDC dc, RECT* rect);
// Saves origin, clip, selected objects, colours and modes; RestoreDC(dc, -1)
// returns to the last saved state.
int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int saved);

// ---- Drawing ---------------------------------------------------------------------

bool MoveToEx(HDC dc, int x, int y, POINT* previous);
bool LineTo(HDC dc, int x, int y);
bool Polyline(HDC dc, const POINT* points, int count);
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
bool Polygon(HDC dc, const POINT* points, int count);
// Fills the rectangle with the brush, right and bottom edges exclusive,
// without touching the pen or the current point.
bool FillRect(HDC dc, const RECT& rect, HBRUSH brush);
// A one-pixel frame inside the rectangle in the brush's colour.
bool FrameRect(HDC dc, const RECT& rect, HBRUSH brush);
// The dotted focus frame, drawn by inverting every other pixel of the
// rectangle's outline (drawing it twice restores the picture).
bool DrawFocusRect(HDC dc, const RECT& rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// The colour of a pixel; CLR_INVALID outside the bitmap or the clip region.
COLORREF GetPixel(HDC dc, int x, int y);

inline constexpr uint32_t SRCCOPY = 0x00CC0020, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042,
                          WHITENESS = 0x00FF0062, DSTINVERT = 0x00550009;
// Copies width x height pixels from (sx, sy) of the source to (x, y) of the
// destination (SRCCOPY), or fills with the brush, black, white or inverts the
// destination. The source may be the destination (overlaps are handled).
// Other operations are refused.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
            uint32_t rop);
// Copies a source rectangle scaled to a destination rectangle (nearest pixel).
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                int sh, uint32_t rop);

// Classic 3-D edges, as the standard controls draw them.
inline constexpr unsigned BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4,
                          BDR_SUNKENINNER = 0x8;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
                          EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
                          EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
                          EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
inline constexpr unsigned BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8,
                          BF_RECT = 0xF, BF_SOFT = 0x1000, BF_ADJUST = 0x2000;
// Draws the edge and, with BF_ADJUST, shrinks rect to the area inside it.
// BF_SOFT lights a raised edge's outer ring with the highlight colour and its
// inner ring with the light colour (the push-button look).
bool DrawEdge(HDC dc, RECT* rect, unsigned edge, unsigned flags);

// ---- Fonts and text ----------------------------------------------------------------

inline constexpr int FW_NORMAL = 400, FW_BOLD = 700;

struct LOGFONT {
    int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: default
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = FW_NORMAL;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    std::u16string lfFaceName;
};

struct TEXTMETRIC {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
};

// A font from its description. Null when the height is out of range
// (beyond +-2000 pixels); a face that is not installed is replaced by the
// closest one fontconfig finds.
HFONT CreateFontIndirect(const LOGFONT& font);
bool GetObject(HFONT font, LOGFONT* out);
// The pixel height (negative, character height) of a point size on a display
// of the given dots per inch: -round(points * dpi / 72).
int32_t FontHeightForPoints(double points, int dpi = 96);
// The font file fontconfig resolves a description to (after substitution:
// "MS Sans Serif", "MS Shell Dlg", "System" and an empty name become
// "Liberation Sans", which has the metrics of the classic sans-serif face).
Result<std::string> FontFileFor(const LOGFONT& font);

bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
bool GetTextExtentPoint32(HDC dc, std::u16string_view text, SIZE* size);
// Draws the text with its top-left corner at (x, y) in the text colour, on the
// background colour when the background mode is opaque.
bool TextOut(HDC dc, int x, int y, std::u16string_view text);

inline constexpr unsigned DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                          DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                          DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200,
                          DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_HIDEPREFIX = 0x100000,
                          DT_END_ELLIPSIS = 0x8000;
// Formats text in a rectangle: left, centred or right; with DT_SINGLELINE on
// one line (vertically at the top, centred with DT_VCENTER or at the bottom
// with DT_BOTTOM), otherwise on as many lines as its line breaks (and, with
// DT_WORDBREAK, the width) make. "&" marks the next character as the access
// key, drawn underlined; "&&" is one "&"; DT_NOPREFIX shows "&" as it is and
// DT_HIDEPREFIX hides the underline. The text is clipped to the rectangle
// unless DT_NOCLIP. DT_CALCRECT draws nothing and sets the rectangle's
// right and bottom to fit the text. Returns the height of the text, 0 on
// failure.
int DrawText(HDC dc, std::u16string_view text, RECT* rect, unsigned format);
// The access-key letter of a caption ("&File" gives 'F'), or 0 when none.
char16_t MnemonicOf(std::u16string_view caption);

// ---- Regions -------------------------------------------------------------------------

inline constexpr int RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
inline constexpr int RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3;

// Regions cover the same pixels that the shapes of the same coordinates fill
// with a pen: the rectangle (l, t, r, b) covers columns l to r - 1 and rows
// t to b - 1; the ellipse and the rounded rectangle are the shapes Ellipse and
// RoundRect draw in that box.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
// The part of the ellipse's or the rounded rectangle's region inside `within`
// (what RGN_AND with CreateRectRgn of `within` leaves), built in time and
// memory that follow the size of `within`, not the shape's: a shape far
// larger than any bitmap costs what the part a paint can show costs.
HRGN CreateEllipticRgnWithin(int left, int top, int right, int bottom, const RECT& within);
HRGN CreateRoundRectRgnWithin(int left, int top, int right, int bottom, int width, int height,
                              const RECT& within);
// dest = a op b (RGN_COPY: dest = a). dest may be a or b. Returns the kind
// of the result, RGN_ERROR for an unknown handle or mode.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
bool PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* box);
bool EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN region, int dx, int dy);
bool FillRgn(HDC dc, HRGN region, HBRUSH brush);
// Window regions: the part of a window (in pixels from the window's top-left
// corner, frame included) that the system draws and hit-tests. Setting one
// gives the region to the system (the handle is deleted; do not use it
// again) and replaces any region before; a null region gives the window back
// its whole rectangle. 0 for a window that does not exist (the region is
// still the system's). `redraw` asks for the window to be painted again.
int SetWindowRgn(HWND window, HRGN region, bool redraw);
// Copies the window's region into `dest`; RGN_ERROR when the window has
// none (or does not exist), else the region's kind.
int GetWindowRgn(HWND window, HRGN dest);
// The region as a point test, for hit-testing a window: true when the window
// has no region or the point lies in it.
bool WindowRegionContains(HWND window, int x, int y);

// The region's rows as spans: for each row y from the box's top, the
// [x0, x1) pairs of covered pixels. For tests and hit-testing.
std::vector<std::vector<std::pair<int, int>>> RegionRows(HRGN region);

}  // namespace platform
