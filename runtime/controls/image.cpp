// The image control.
#include "runtime/controls/image.h"

#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Shows a picture, optionally framed by a thin border. The setters store their value and then call
// Fit, which resizes the control unless it stretches or has no picture; Paint draws inside the
// border.
Image::Image(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetTabStop(false);
}

void Image::SetPicture(host::ComPtr<runtime::Picture> picture) {
    Assign(picture_, std::move(picture));
    Fit();
}

void Image::SetStretch(bool value) {
    Assign(stretch_, value);
    Fit();
}

void Image::SetBorderStyle(int16_t style) {
    Assign(borderStyle_, style);
    Fit();
}

void Image::Fit() {
    if (stretch_ || !picture_) return;
    // One pixel for each side, the same inset Paint uses: a picture 100 pixels wide makes the
    // control 102 wide.
    int border = borderStyle_ == 1 ? 2 : 0;
    Move(Left(), Top(), Screen::TwipsX(picture_->PixelWidth() + border),
         Screen::TwipsY(picture_->PixelHeight() + border));
}

void Image::Paint(HDC dc, int width, int height) {
    RECT r{0, 0, width, height};
    if (borderStyle_ == 1) {
        FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r = InflateRect(r, -1, -1);
    }
    if (!picture_) return;
    // The corner of r already lies inside the border, so the picture keeps its own size next to
    // it.
    if (!stretch_)
        r = RECT{r.left, r.top, r.left + picture_->PixelWidth(), r.top + picture_->PixelHeight()};
    picture_->Render(dc, r);
}

}  // namespace runtime
