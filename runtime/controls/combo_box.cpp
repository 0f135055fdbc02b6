// The combo box.
#include "runtime/controls/combo_box.h"

#include <algorithm>

#include "host/errors.h"
#include "platform/text.h"
#include "runtime/classic.h"

namespace runtime {

using namespace platform;

// The binding reads text_ and writes through SetText. With style 2, a field value that matches no
// item makes SetText fail, and selecting -1 then empties the box instead of leaving the item of an
// earlier value on show.
ComboBox::ComboBox(Form& form, std::u16string name, int16_t index)
    : ListControl(form, std::move(name), index),
      binding_(*this, {[this] { return host::Variant(text_); },
                       [this](const host::Variant& v) {
                           if (!SetText(BoundText(v))) (void)SetListIndex(-1);
                       }}) {}

// Out-of-range styles are pulled to the nearest valid one, 7 to 2 and -1 to 0, so the other
// methods need only test for 0, 1 and 2.
void ComboBox::SetStyle(int16_t style) {
    Assign(style_, std::clamp<int16_t>(style, 0, 2));
}

// With style 2 the first item that equals the text, ignoring case, is selected, and text_ is left
// to the selection. The other styles store the text before telling the binding and raising Change,
// so both find the new value. Text equal to the current one returns early, which keeps a repeated
// write from raising Change again.
host::Status ComboBox::SetText(std::u16string text) {
    if (style_ == 2) {
        int32_t found = -1;
        for (int32_t i = 0; i < ListCount() && found < 0; ++i) {
            if (EqualsNoCase(items_[size_t(i)], text)) found = i;
        }
        if (found < 0) return host::RuntimeError(host::kErrTextReadOnly);
        return SetListIndex(found);
    }
    if (text == text_) return {};
    text_ = std::move(text);
    Refresh();
    binding_.ValueChanged();
    Raise(events.Change);
    return {};
}

// Keeps text_ a copy of the selected item, or empty when the index is negative. The binding is
// told here because this path does not go through SetText.
void ComboBox::SelectionChanged() {
    text_ = listIndex_ >= 0 ? items_[size_t(listIndex_)] : u"";
    binding_.ValueChanged();
}

bool ComboBox::OnKey(int16_t keyCode, int16_t) {
    return MoveByKey(keyCode, kDroppedRows);
}

void ComboBox::OnChar(char16_t c) {
    if (style_ == 2) {
        // A letter selects the next item that starts with it.
        int32_t found = FindString(std::u16string_view(&c, 1), listIndex_);
        if (found >= 0) (void)SetListIndex(found);
        return;
    }
    // The edit is made on a copy, since SetText compares its argument with text_ to detect a
    // change. Typing and backspace work at the end of the text; other characters below 32 are
    // ignored.
    std::u16string next = text_;
    if (c == u'\b') {
        if (next.empty()) return;
        next.pop_back();
    } else if (c >= 32) {
        next += c;
    } else {
        return;
    }
    (void)SetText(std::move(next));
}

void ComboBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    int lineHeight = LineHeight();
    // A simple combo gives its field one line plus 6 pixels and the list the rest: a line height
    // of 13 in a height of 100 puts the field at 0 to 19 and the list at 19 to 100.
    int fieldHeight = style_ == 1 ? std::min(height, lineHeight + 6) : height;
    RECT field = classic::SunkenField(dc, RECT{0, 0, width, fieldHeight});
    bool enabled = EffectivelyEnabled();
    classic::FillColor(dc, field, enabled ? PaintColor(BackColor()) : GetSysColor(COLOR_BTNFACE));
    if (style_ != 1) {
        RECT button{field.right - classic::kScrollWidth, field.top, field.right, field.bottom};
        classic::ArrowGlyph(dc, classic::ButtonFrame(dc, button, false, false),
                            classic::Arrow::Down, enabled);
        field.right = button.left;
    }
    RECT text{field.left + 1, field.top, field.right - 1, field.bottom};
    if (style_ == 2 && HasFocus()) {
        RECT mark = InflateRect(text, 0, -1);
        classic::Fill(dc, mark, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawFocusRect(dc, mark);
    } else {
        Ink(dc);
    }
    classic::Text(dc, text_, RECT{text.left + 1, text.top, text.right, text.bottom},
                  DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, enabled);
    if (style_ != 1) return;
    // A simple combo shows its list under the field.
    RECT list = classic::SunkenField(dc, RECT{0, fieldHeight, width, height});
    classic::FillColor(dc, list, PaintColor(BackColor()));
    Ink(dc);
    for (int32_t i = 0, y = list.top; i < ListCount() && y < list.bottom; ++i, y += lineHeight) {
        RECT row{list.left, y, list.right, y + lineHeight};
        if (i == listIndex_) {
            classic::Fill(dc, row, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            // Needed for each row, because a selected row above leaves the highlight text colour
            // set in dc.
            Ink(dc);
        }
        RECT t{row.left + 2, row.top, row.right, row.bottom};
        DrawText(dc, items_[size_t(i)], &t, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    }
}

}  // namespace runtime
