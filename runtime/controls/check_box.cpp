// The check box.
#include "runtime/controls/check_box.h"

#include "host/errors.h"
#include "runtime/classic.h"

namespace runtime {

using namespace platform;

namespace {

// A field's value as a check box shows it: checked for a number (or a
// Boolean, or a text that reads as one) other than 0; unchecked for 0, Null
// and any other value.
int16_t CheckOf(const host::Variant& value) {
    host::Result<double> n = host::ToR8(value.Deref());
    return n && *n != 0 ? 1 : 0;
}

}  // namespace

CheckBox::CheckBox(Form& form, std::u16string name, int16_t index)
    : CaptionedButton(form, std::move(name), index),
      binding_(
          *this,
          {[this] { return value_ == 2 ? host::Variant::Null() : host::Variant(int32_t{value_}); },
           [this](const host::Variant& v) { (void)SetValue(CheckOf(v)); }}) {}

host::Status CheckBox::SetValue(int16_t value) {
    if (value < 0 || value > 2) return host::RuntimeError(host::kErrInvalidPropertyValue);
    if (value == value_) return {};
    value_ = value;
    Refresh();
    binding_.ValueChanged();
    Raise(events.Click);
    return {};
}

void CheckBox::SetAlignment(int16_t alignment) {
    Assign(alignment_, alignment);
}

void CheckBox::OnClick() {
    (void)SetValue(value_ == 1 ? 0 : 1);
}

void CheckBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, true);
    bool enabled = EffectivelyEnabled();
    int boxX = alignment_ == 1 ? width - 13 : 0;
    classic::CheckGlyph(dc, boxX, (height - 13) / 2, value_, enabled);
    int left = alignment_ == 1 ? 0 : 17, right = alignment_ == 1 ? width - 17 : width;
    Ink(dc);
    int textHeight = MeasureText(Caption(), DT_WORDBREAK, right - left).cy;
    classic::GlyphCaption(dc, Caption(), left, right, height, enabled, HasFocus(), textHeight);
}

}  // namespace runtime
