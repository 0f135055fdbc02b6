// Button pictures, drawn with the drawing layer's pens and brushes.
#include "rowpilot/glyphs.h"

#include <cassert>
#include <vector>

namespace rowpilot {

using namespace platform;

namespace {

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(192, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// A drawing context over a new glyph bitmap, cleared to the button face.
class Canvas {
  public:
    Canvas() : bitmap_(CreateBitmap32(kGlyphSize, kGlyphSize)), dc_(CreateCompatibleDC(nullptr)) {
        SelectObject(dc_, bitmap_);
        Fill({0, 0, kGlyphSize, kGlyphSize}, kFace);
    }
    ~Canvas() { DeleteDC(dc_); }

    void Fill(const RECT& r, COLORREF c) {
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc_, r, brush);
        DeleteObject(brush);
    }
    // A filled polygon outlined in the same colour.
    void Shape(std::vector<POINT> points, COLORREF c) {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HBRUSH brush = CreateSolidBrush(c);
        HPEN oldPen = SelectObject(dc_, pen);
        HBRUSH oldBrush = SelectObject(dc_, brush);
        Polygon(dc_, points.data(), static_cast<int>(points.size()));
        SelectObject(dc_, oldPen);
        SelectObject(dc_, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    void Line(int x0, int y0, int x1, int y1, COLORREF c) {
        HPEN pen = CreatePen(PS_SOLID, 1, c);
        HPEN old = SelectObject(dc_, pen);
        MoveToEx(dc_, x0, y0, nullptr);
        LineTo(dc_, x1, y1);
        SelectObject(dc_, old);
        DeleteObject(pen);
    }
    host::ComPtr<runtime::Picture> Take() {
        SelectObject(dc_, HBITMAP(nullptr));
        return host::MakeObject<runtime::Picture>(bitmap_);
    }

  private:
    HBITMAP bitmap_;
    HDC dc_;
};

}  // namespace

host::ComPtr<runtime::Picture> ButtonGlyph(int index) {
    Canvas c;
    switch (index) {
        case 0:  // add: a page with a green plus
            c.Fill({2, 1, 11, 15}, kWhite);
            c.Fill({2, 1, 11, 2}, kBlack);
            c.Fill({8, 6, 10, 15}, kGreen);
            c.Fill({5, 9, 13, 11}, kGreen);
            break;
        case 1:  // edit: a pencil across a page
            c.Fill({2, 2, 11, 15}, kWhite);
            c.Shape({{13, 2}, {15, 4}, {7, 12}, {5, 10}}, kYellow);
            c.Shape({{5, 10}, {7, 12}, {4, 13}}, kBlack);
            break;
        case 2:  // save: a diskette
            c.Fill({1, 1, 15, 15}, kNavy);
            c.Fill({4, 2, 12, 7}, kWhite);
            c.Fill({5, 10, 11, 14}, kGrey);
            break;
        case 3:  // undo: an arrow bending back to the left
            c.Line(5, 5, 11, 5, kNavy);
            c.Line(11, 5, 13, 7, kNavy);
            c.Line(13, 7, 13, 11, kNavy);
            c.Line(13, 11, 10, 13, kNavy);
            c.Shape({{1, 5}, {5, 1}, {5, 9}}, kNavy);
            break;
        case 4:  // delete: a red cross
            for (int d = 0; d < 2; ++d) {
                c.Line(3 + d, 3, 13 + d, 13, kRed);
                c.Line(13 + d, 3, 3 + d, 13, kRed);
            }
            break;
        case 5:  // first: a bar and a triangle pointing left
            c.Fill({3, 3, 5, 13}, kBlack);
            c.Shape({{12, 3}, {12, 12}, {6, 8}, {6, 7}}, kBlack);
            break;
        case 6:  // previous
            c.Shape({{11, 3}, {11, 12}, {5, 8}, {5, 7}}, kBlack);
            break;
        case 7:  // next
            c.Shape({{5, 3}, {5, 12}, {11, 8}, {11, 7}}, kBlack);
            break;
        case 8:  // last: a triangle pointing right and a bar
            c.Shape({{4, 3}, {4, 12}, {10, 8}, {10, 7}}, kBlack);
            c.Fill({11, 3, 13, 13}, kBlack);
            break;
        case 9:  // exit: an open door
            c.Fill({3, 1, 12, 15}, kGrey);
            c.Shape({{3, 1}, {9, 3}, {9, 15}, {3, 14}}, kNavy);
            c.Fill({7, 8, 8, 9}, kYellow);
            break;
        default: assert(false && "the bar has ten buttons");
    }
    return c.Take();
}

}  // namespace rowpilot
