// The placeholder of a control of an unknown class.
#include "runtime/controls/placeholder.h"

#include "runtime/classic.h"

namespace runtime {

using namespace platform;

// Paints a shadow-coloured frame with the control's name and, on a second line, the progId of the
// stored node, so that a control of an unknown class still shows at its place.
Placeholder::Placeholder(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {}

void Placeholder::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, true);
    RECT r{0, 0, width, height};
    FrameRect(dc, r, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT text = InflateRect(r, -2, -2);
    DrawText(dc, Name() + u"\n" + node_.progId, &text, DT_CENTER | DT_NOPREFIX | DT_WORDBREAK);
}

}  // namespace runtime
