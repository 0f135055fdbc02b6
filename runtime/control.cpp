// The common part of every control.
#include "runtime/control.h"

#include "platform/text.h"
#include "platform/window.h"

#include "runtime/extender.h"
#include "runtime/form.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

// Carries out the state changes that controls have in common: a setter stores its value, brings
// the native window into line if there is one, and asks the form to repaint. Container links form
// a tree, walked upwards to work out effective state and pixel position. Focus and tab order are
// kept by the form, so those calls are handed on to it. Painting in derived classes starts with
// BeginPaint, which sets up font, ink and, on request, the background.
COLORREF PaintColor(OLE_COLOR color) {
    auto rgb = OleTranslateColor(color);
    return rgb ? *rgb : RGB(0, 0, 0);
}

Control::Control(Form& form, std::u16string name, int16_t index)
    : form_(form), name_(std::move(name)), index_(index), font_(form.Font()->Clone()) {}

Control::~Control() {
    // The automation object is reference counted and may outlive the control it was made for, so
    // it is detached here.
    if (object_) object_->Detach();
}

host::IDispatch* Control::Object() {
    if (!object_) object_ = host::MakeObject<ControlObject>(this);
    return object_.get();
}

bool Control::SetContainer(Control* container) {
    if (container) {
        if (!container->IsContainer() || &container->form_ != &form_) return false;
        // Starting at the new container itself also rejects a control placed in itself. A cycle
        // would keep the upward loops in EffectivelyEnabled and PixelRect from ending.
        for (Control* c = container; c; c = c->container_) {
            if (c == this) return false;
        }
    }
    container_ = container;
    Refresh();
    return true;
}

void Control::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (hwnd_) platform::EnableWindow(hwnd_, enabled);
    EnabledChanged();
    // The flag is stored first, so CanFocus already answers false for this control while the form
    // picks the next one.
    if (!enabled && HasFocus()) (void)form_.SetFocusTo(form_.NextInTabOrder(this, false));
    Refresh();
}

void Control::SetVisible(bool visible) {
    visible_ = visible;
    if (hwnd_) platform::ShowWindow(hwnd_, visible ? platform::SW_SHOW : platform::SW_HIDE);
    VisibilityChanged();
    if (!visible && HasFocus()) (void)form_.SetFocusTo(form_.NextInTabOrder(this, false));
    Refresh();
}

bool Control::EffectivelyEnabled() const {
    for (const Control* c = this; c; c = c->container_) {
        if (!c->enabled_) return false;
    }
    return true;
}

bool Control::EffectivelyVisible() const {
    for (const Control* c = this; c; c = c->container_) {
        if (!c->visible_) return false;
    }
    return true;
}

void Control::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (hwnd_) {
        RECT r = PixelRect();
        MoveWindow(hwnd_, r.left, r.top, r.Width(), r.Height(), false);
    }
    Refresh();
}

RECT Control::PixelRect() const {
    POINT origin{0, 0};
    for (const Control* c = container_; c; c = c->container_) {
        // Adds the container's position and the offset of its inside: a control at pixel 10 in a
        // container at 50 whose client origin is 2 lands at 62.
        POINT inner = c->ClientOrigin();
        origin.x += Screen::PixelsX(c->left_) + inner.x;
        origin.y += Screen::PixelsY(c->top_) + inner.y;
    }
    int x = origin.x + Screen::PixelsX(left_), y = origin.y + Screen::PixelsY(top_);
    return RECT{x, y, x + Screen::PixelsX(width_), y + Screen::PixelsY(height_)};
}

void Control::SetTabIndex(int16_t index) {
    form_.MoveTabIndex(this, index);
}

host::Status Control::SetFocus() {
    return form_.SetFocusTo(this);
}

bool Control::HasFocus() const {
    return form_.ActiveControl() == this;
}

void Control::SetBackColor(OLE_COLOR c) {
    backColor_ = c;
    Refresh();
}

void Control::SetForeColor(OLE_COLOR c) {
    foreColor_ = c;
    Refresh();
}

void Control::SetFont(host::ComPtr<runtime::Font> font) {
    // FontHandle dereferences font_ without a check, so null is replaced by the default font.
    font_ = font ? std::move(font) : DefaultFont();
    Refresh();
}

void Control::Refresh() {
    form_.Invalidate();
}

void Control::OnClick() {
    Raise(events.Click);
}

bool Control::OnKey(int16_t, int16_t) {
    return false;
}

void Control::OnChar(char16_t) {}

bool Control::HasAccessKey(char16_t folded) const {
    char16_t key = AccessKey();
    return key != 0 && platform::FoldCase(key) == folded;
}

void Control::OnAccessKey(char16_t) {
    // Labels and frames pass the focus on to the next control in tab order.
    Control* next = form_.NextInTabOrder(this, false);
    if (next) (void)form_.SetFocusTo(next);
}

HFONT Control::FontHandle() {
    return font_->Handle();
}

SIZE Control::MeasureText(std::u16string_view text, unsigned format, int maxWidth) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, FontHandle());
    // The height starts at 0 because DT_CALCRECT only computes the rectangle and draws nothing, so
    // a memory context is enough.
    RECT r{0, 0, maxWidth, 0};
    DrawText(dc, text, &r, format | DT_CALCRECT);
    DeleteDC(dc);
    return SIZE{r.Width(), r.Height()};
}

void Control::Ink(HDC dc) const {
    SetTextColor(dc, PaintColor(foreColor_));
}

void Control::BeginPaint(HDC dc, int width, int height, bool fill) {
    SelectObject(dc, FontHandle());
    Ink(dc);
    // Text then leaves the pixels between its strokes as they were painted before.
    SetBkMode(dc, TRANSPARENT);
    if (!fill) return;
    HBRUSH brush = CreateSolidBrush(PaintColor(backColor_));
    FillRect(dc, RECT{0, 0, width, height}, brush);
    DeleteObject(brush);
}

}  // namespace runtime
