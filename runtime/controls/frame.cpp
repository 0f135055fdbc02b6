// The frame.
#include "runtime/controls/frame.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/classic.h"

namespace runtime {

using namespace platform;

// Draws a group box whose top edge runs through the middle of the caption line, and takes its
// access key from the caption. The control is no tab stop.
Frame::Frame(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetTabStop(false);
}

void Frame::SetCaption(std::u16string caption) {
    Assign(caption_, std::move(caption));
}

char16_t Frame::AccessKey() const {
    return MnemonicOf(caption_);
}

void Frame::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, true);
    int lineHeight = LineHeight();
    classic::EtchedFrame(dc, RECT{0, lineHeight / 2, width, height});
    if (caption_.empty()) return;
    SIZE size = MeasureText(caption_, DT_SINGLELINE, 10000);
    RECT text{8, 0, std::min(width - 2, 8 + size.cx + 2), lineHeight};
    // Has to follow the frame, since it wipes out the edge behind the caption. A caption 50 pixels
    // wide clears 8 to 60, cut short two pixels before the right side of a narrow frame.
    classic::FillColor(dc, text, PaintColor(BackColor()));
    Ink(dc);
    classic::Text(dc, caption_, RECT{text.left + 1, 0, text.right, lineHeight}, DT_SINGLELINE,
                  EffectivelyEnabled());
}

}  // namespace runtime
