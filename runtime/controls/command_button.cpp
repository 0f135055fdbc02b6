// The command button.
#include "runtime/controls/command_button.h"

#include <algorithm>

#include "runtime/classic.h"
#include "runtime/form.h"

namespace runtime {

using namespace platform;

CommandButton::CommandButton(Form& form, std::u16string name, int16_t index)
    : CaptionedButton(form, std::move(name), index) {}

void CommandButton::SetStyle(int16_t style) {
    Assign(style_, style == 1 ? 1 : 0);
}

void CommandButton::SetPicture(host::ComPtr<runtime::Picture> picture) {
    Assign(picture_, std::move(picture));
}

void CommandButton::SetDefault(bool value) {
    // One default button per form.
    if (value) {
        for (Control* c : Parent().Controls()) {
            if (auto* b = dynamic_cast<CommandButton*>(c)) b->default_ = false;
        }
    }
    // Set after the loop, which clears the flag of every command button on the form, this one
    // included.
    default_ = value;
    Refresh();
}

void CommandButton::SetCancel(bool value) {
    if (value) {
        for (Control* c : Parent().Controls()) {
            if (auto* b = dynamic_cast<CommandButton*>(c)) b->cancel_ = false;
        }
    }
    cancel_ = value;
}

// value_ is true only around the click, so a repaint or a read of Value during it finds the button
// pressed. Setting False does nothing.
void CommandButton::SetValue(bool value) {
    if (!value) return;
    value_ = true;
    Refresh();
    OnClick();
    value_ = false;
    Refresh();
}

bool CommandButton::ClickedByFormKey(int16_t keyCode) const {
    // Return answers with default_, Escape with cancel_, and any other key with false.
    return keyCode == vbKeyReturn ? default_ : keyCode == vbKeyEscape && cancel_;
}

void CommandButton::OnClick() {
    Raise(events.Click);
}

void CommandButton::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    Control* active = Parent().ActiveControl();
    // A focused button takes the default look itself. The default button shows it only while no
    // command button is active; a null active control fails the cast and so counts as none.
    bool looksDefault =
        HasFocus() || (default_ && !dynamic_cast<CommandButton*>(active) && Parent().Visible());
    RECT face = classic::ButtonFrame(dc, RECT{0, 0, width, height}, value_, looksDefault);
    if (style_ == 1) classic::FillColor(dc, face, PaintColor(BackColor()));
    // A pressed face moves one pixel right and down. Picture and caption are placed from face and
    // move with it; the focus rectangle does not.
    if (value_) face = OffsetRect(face, 1, 1);
    RECT text = face;
    if (style_ == 1 && picture_) {
        int lineHeight = Caption().empty() ? 0 : LineHeight();
        int pw = picture_->PixelWidth(), ph = picture_->PixelHeight();
        int room = face.Height() - lineHeight;
        // Centres the picture in the space above the caption: with room 40 and a picture 32 high
        // it starts 4 pixels down. One taller than the room starts at the top of the face.
        int x = face.left + (face.Width() - pw) / 2, y = face.top + std::max(0, (room - ph) / 2);
        picture_->Render(dc, RECT{x, y, x + pw, y + ph});
        text.top = face.bottom - lineHeight - 1;
    }
    Ink(dc);
    classic::Text(dc, Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                  EffectivelyEnabled());
    if (HasFocus()) {
        int inset = height >= 23 ? 4 : 3;
        DrawFocusRect(dc, RECT{inset, inset, width - inset, height - inset});
    }
}

}  // namespace runtime
