// The text box.
#include "runtime/controls/text_box.h"

#include <algorithm>

#include "runtime/classic.h"

namespace runtime {

using namespace platform;

// Edits one string, text_, with the caret or selection kept as an offset and a length into it.
// SetText swaps the whole text and is also how the binding shows a field; typing, Delete,
// Backspace and SetSelText go through Replace, which edits only the selection. Both routes tell
// binding_ and then raise Change, and only when the text differs. The selection must stay inside
// text_, since SelText and Replace index with it unchecked.
TextBox::TextBox(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index),
      binding_(*this, {[this] { return host::Variant(text_); },
                       [this](const host::Variant& v) { SetText(BoundText(v)); }}) {
    SetBackColor(vbWindowBackground);
    SetForeColor(vbWindowText);
}

void TextBox::SetText(std::u16string text) {
    // The cut comes before the comparison below: with MaxLength 5 and the text "abcde", setting
    // "abcdefg" counts as no change.
    if (maxLength_ > 0 && int32_t(text.size()) > maxLength_) text.resize(size_t(maxLength_));
    selStart_ = std::min<int32_t>(selStart_, int32_t(text.size()));
    selLength_ = 0;
    if (text == text_) return;
    text_ = std::move(text);
    Refresh();
    // The binding is told first, so that a Change handler finds DataChanged up to date.
    binding_.ValueChanged();
    Raise(events.Change);
}

void TextBox::SetMultiLine(bool value) {
    Assign(multiLine_, value);
}

void TextBox::SetMaxLength(int32_t value) {
    maxLength_ = std::max(0, value);
}

void TextBox::SetPasswordChar(char16_t c) {
    Assign(passwordChar_, c);
}

void TextBox::SetAlignment(int16_t alignment) {
    Assign(alignment_, alignment);
}

void TextBox::SetBorderStyle(int16_t style) {
    Assign(borderStyle_, style);
}

void TextBox::SetScrollBars(int16_t value) {
    Assign(scrollBars_, value);
}

void TextBox::SetSelStart(int32_t start) {
    selStart_ = std::clamp<int32_t>(start, 0, int32_t(text_.size()));
    selLength_ = 0;
    Refresh();
}

// Clamped to what follows the start: in "hello" with SelStart 3, a length of 10 becomes 2.
// SetSelStart resets the length, so the start has to be set first.
void TextBox::SetSelLength(int32_t length) {
    Assign(selLength_, std::clamp<int32_t>(length, 0, int32_t(text_.size()) - selStart_));
}

std::u16string TextBox::SelText() const {
    return text_.substr(size_t(selStart_), size_t(selLength_));
}

void TextBox::SetSelText(std::u16string_view text) {
    Replace(text);
}

void TextBox::Replace(std::u16string_view with) {
    std::u16string next = text_;
    next.replace(size_t(selStart_), size_t(selLength_), with);
    // Too long a result is refused whole, not cut as in SetText: with MaxLength 5, replacing one
    // character of "abcd" by "xyz" would give 6, so nothing changes.
    if (maxLength_ > 0 && int32_t(next.size()) > maxLength_) return;
    int32_t caret = selStart_ + int32_t(with.size());
    text_.swap(next);
    selStart_ = caret;
    selLength_ = 0;
    Refresh();
    // After the swap `next` holds the old text.
    if (text_ == next) return;
    binding_.ValueChanged();
    Raise(events.Change);
}

bool TextBox::OnKey(int16_t keyCode, int16_t) {
    int32_t size = int32_t(text_.size());
    switch (keyCode) {
        // With a selection, Left and Right only collapse it to its near end: start 2 and length 3
        // give 2 or 5. SetSelStart clamps steps past either end.
        case vbKeyLeft: SetSelStart(selLength_ ? selStart_ : selStart_ - 1); return true;
        case vbKeyRight:
            SetSelStart(selLength_ ? selStart_ + selLength_ : selStart_ + 1);
            return true;
        case vbKeyHome: SetSelStart(0); return true;
        case vbKeyEnd: SetSelStart(size); return true;
        case vbKeyDelete:
            if (locked_) return true;
            if (selLength_ == 0 && selStart_ < size) selLength_ = 1;
            Replace(u"");
            return true;
        default: return false;
    }
}

void TextBox::OnChar(char16_t c) {
    if (locked_) return;
    if (c == u'\b') {
        // Without a selection, Backspace selects the character before the caret and lets Replace
        // delete it.
        if (selLength_ == 0 && selStart_ > 0) {
            --selStart_;
            selLength_ = 1;
        }
        Replace(u"");
        return;
    }
    if (c == u'\r') {
        if (multiLine_) Replace(u"\r\n");
        return;
    }
    if (c < 32) return;
    Replace(std::u16string_view(&c, 1));
}

void TextBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    RECT r{0, 0, width, height};
    if (borderStyle_ == 1) r = classic::SunkenField(dc, r);
    classic::FillColor(dc, r, PaintColor(BackColor()));
    if (multiLine_ && (scrollBars_ & 2)) {
        classic::VerticalScrollBar(
            dc, RECT{r.right - classic::kScrollWidth, r.top, r.right, r.bottom}, 0, 1, 1);
        r.right -= classic::kScrollWidth;
    }
    // The mask has one character per character of text_, so selStart_ also fits `shown` when the
    // caret is measured below.
    std::u16string shown =
        passwordChar_ && !multiLine_ ? std::u16string(text_.size(), passwordChar_) : text_;
    RECT text{r.left + 1, r.top + 1, r.right - 1, r.bottom};
    unsigned format = DT_NOPREFIX | classic::HorizontalFormat(alignment_) |
                      (multiLine_ ? DT_WORDBREAK : DT_SINGLELINE);
    Ink(dc);
    classic::Text(dc, shown, text, format, EffectivelyEnabled());
    if (HasFocus() && !multiLine_) {
        // The caret: a one-pixel bar before the character at SelStart.
        SIZE before{};
        GetTextExtentPoint32(dc, std::u16string_view(shown).substr(0, size_t(selStart_)), &before);
        int x = text.left + before.cx;
        FillRect(dc, RECT{x, text.top, x + 1, text.top + LineHeight()},
                 GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

}  // namespace runtime
