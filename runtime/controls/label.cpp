// The label.
#include "runtime/controls/label.h"

#include "platform/text.h"
#include "runtime/classic.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Shows a caption that can size its own control and can follow a bound field. Changes to caption,
// border, auto-size or word wrap end in Fit, which measures the text and moves the control. Bound
// values arrive through SetCaption, so they are fitted too.
Label::Label(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index),
      binding_(*this, {nullptr, [this](const host::Variant& v) { SetCaption(BoundText(v)); }}) {
    SetTabStop(false);
}

void Label::SetCaption(std::u16string caption) {
    Assign(caption_, std::move(caption));
    Fit();
}

void Label::SetAlignment(int16_t alignment) {
    Assign(alignment_, alignment);
}

void Label::SetBorderStyle(int16_t style) {
    Assign(borderStyle_, style);
    Fit();
}

void Label::SetBackStyle(int16_t style) {
    Assign(backStyle_, style);
}

void Label::SetUseMnemonic(bool value) {
    Assign(useMnemonic_, value);
}

void Label::SetAutoSize(bool value) {
    autoSize_ = value;
    Fit();
}

void Label::SetWordWrap(bool value) {
    wordWrap_ = value;
    Fit();
}

void Label::Fit() {
    if (!autoSize_) return;
    // Without mnemonics an "&" is drawn as a character, so it must be measured as one; Paint picks
    // the same flag.
    unsigned format = useMnemonic_ ? 0 : DT_NOPREFIX;
    int border = borderStyle_ == 1 ? 4 : 0;
    // Wrapping keeps the width and lets only the height follow the text: a bordered label 100
    // pixels wide is measured at 96. Otherwise the wide limit leaves lines unbroken and both sizes
    // follow the text.
    SIZE size =
        wordWrap_ ? MeasureText(caption_, format | DT_WORDBREAK, Screen::PixelsX(Width()) - border)
                  : MeasureText(caption_, format, 100000);
    int width = wordWrap_ ? Screen::PixelsX(Width()) : size.cx + border;
    Move(Left(), Top(), Screen::TwipsX(width), Screen::TwipsY(size.cy + border));
}

char16_t Label::AccessKey() const {
    return useMnemonic_ ? MnemonicOf(caption_) : 0;
}

void Label::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, backStyle_ == 1);
    RECT r{0, 0, width, height};
    // BF_ADJUST shrinks r to the inside of the edge, so the text below is laid out clear of the
    // border.
    if (borderStyle_ == 1) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    unsigned format =
        DT_WORDBREAK | classic::HorizontalFormat(alignment_) | (useMnemonic_ ? 0 : DT_NOPREFIX);
    classic::Text(dc, caption_, r, format, EffectivelyEnabled());
}

}  // namespace runtime
