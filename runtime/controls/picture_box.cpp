// The picture box.
#include "runtime/controls/picture_box.h"

#include "runtime/classic.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Draws a picture at its own pixel size from the top-left of the field, inside the border when
// there is one. Changes to the picture, AutoSize or the border style all end in Fit, which resizes
// the box when AutoSize is on.
PictureBox::PictureBox(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {}

void PictureBox::SetPicture(host::ComPtr<runtime::Picture> picture) {
    Assign(picture_, std::move(picture));
    Fit();
}

void PictureBox::SetAutoSize(bool value) {
    autoSize_ = value;
    Fit();
}

void PictureBox::SetBorderStyle(int16_t style) {
    Assign(borderStyle_, style);
    Fit();
}

// The size counts the border on both sides: a 100 x 50 picture with the 2-pixel border makes a box
// of 104 x 54 pixels, given to Move in twips. Without a picture the size stays.
void PictureBox::Fit() {
    if (!autoSize_ || !picture_) return;
    Move(Left(), Top(), Screen::TwipsX(picture_->PixelWidth() + 2 * Border()),
         Screen::TwipsY(picture_->PixelHeight() + 2 * Border()));
}

POINT PictureBox::ClientOrigin() const {
    return POINT{Border(), Border()};
}

void PictureBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    RECT r{0, 0, width, height};
    if (borderStyle_ == 1) r = classic::SunkenField(dc, r);
    classic::FillColor(dc, r, PaintColor(BackColor()));
    if (picture_) {
        picture_->Render(dc, RECT{r.left, r.top, r.left + picture_->PixelWidth(),
                                  r.top + picture_->PixelHeight()});
    }
}

}  // namespace runtime
