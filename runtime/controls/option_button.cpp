// The option button.
#include "runtime/controls/option_button.h"

#include <algorithm>

#include "runtime/classic.h"
#include "runtime/form.h"

namespace runtime {

using namespace platform;

// Works on groups that are not stored anywhere: each operation walks the form's controls and picks
// the option buttons with the same container. SetValue(true) clears the rest of the group before
// it selects this button, and both clicks and arrow keys select through it. TabSkips reads the
// same state to leave the group a single Tab stop.
OptionButton::OptionButton(Form& form, std::u16string name, int16_t index)
    : CaptionedButton(form, std::move(name), index) {}

void OptionButton::SetValue(bool value) {
    if (value) {
        for (Control* c : Parent().Controls()) {
            auto* other = dynamic_cast<OptionButton*>(c);
            if (other && other != this && other->Container() == Container()) {
                // Written directly rather than through SetValue, so the buttons being cleared
                // raise no event.
                other->value_ = false;
            }
        }
    }
    bool changed = value != value_;
    value_ = value;
    Refresh();
    // Click is raised only when the value goes from false to true, after the whole group is up to
    // date.
    if (value && changed) Raise(events.Click);
}

bool OptionButton::TabSkips() const {
    if (value_) return false;
    for (Control* c : Parent().Controls()) {
        auto* o = dynamic_cast<const OptionButton*>(c);
        if (o && o != this && o->Container() == Container() && o->Value()) return true;
    }
    // While none of the group is selected, no button is skipped.
    return false;
}

void OptionButton::OnClick() {
    if (value_) {
        Raise(events.Click);  // a click on the selected button still reports it
        return;
    }
    SetValue(true);
}

bool OptionButton::OnKey(int16_t keyCode, int16_t shift) {
    if (keyCode == vbKeySpace) return CaptionedButton::OnKey(keyCode, shift);
    bool forward = keyCode == vbKeyDown || keyCode == vbKeyRight;
    bool backward = keyCode == vbKeyUp || keyCode == vbKeyLeft;
    if (!forward && !backward) return false;
    // Arrows move to the next option button of the group and select it.
    std::vector<OptionButton*> group;
    // Tab order decides which button is next; those that cannot take the focus are passed over.
    for (Control* c : Parent().TabOrder()) {
        auto* o = dynamic_cast<OptionButton*>(c);
        if (o && o->Container() == Container() && o->CanFocus()) group.push_back(o);
    }
    auto at = std::find(group.begin(), group.end(), this);
    // The arrow key is still consumed when there is no other button to move to.
    if (at == group.end() || group.size() < 2) return true;
    size_t i = size_t(at - group.begin());
    // Going back is done by adding size - 1, which keeps the unsigned index from going below zero:
    // from 0 in a group of 3, (0 + 2) % 3 gives 2.
    OptionButton* next = group[(i + (forward ? 1 : group.size() - 1)) % group.size()];
    (void)Parent().SetFocusTo(next);
    next->SetValue(true);
    return true;
}

void OptionButton::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, true);
    bool enabled = EffectivelyEnabled();
    classic::OptionGlyph(dc, 0, (height - 12) / 2, value_, enabled);
    Ink(dc);
    // The 16 pixels taken off are the caption's left offset below, so the text is measured at the
    // width it is drawn in.
    int textHeight = MeasureText(Caption(), DT_WORDBREAK, width - 16).cy;
    classic::GlyphCaption(dc, Caption(), 16, width, height, enabled, HasFocus(), textHeight);
}

}  // namespace runtime
