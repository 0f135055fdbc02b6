// The standard controls: properties, input and classic-look painting.
#include "runtime/controls.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/classic.h"
#include "runtime/errors.h"
#include "runtime/form.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

namespace {

// Implements the standard controls on top of Control: setters store a value and ask for a repaint,
// input hooks change the state, and Paint draws the classic look from whatever the state is at
// that moment. List and combo boxes share one item store, selection and key movement, and adjust
// their own view through SelectionChanged before Click is raised. Autosizing controls recompute
// their size in Fit once a new value is stored. Events come after the state change, so a handler
// reads the new values. Image lists renumber their pictures when positions shift, and timers leave
// the arming to the form.
unsigned HorizontalFormat(int16_t alignment) {
    return alignment == 1 ? DT_RIGHT : alignment == 2 ? DT_CENTER : DT_LEFT;
}

// The ink colour of a paint: the control's fore colour.
void Ink(HDC dc, OLE_COLOR color) {
    SetTextColor(dc, PaintColor(color));
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Compares folded characters by code value. When one text is the start of the other, the shorter
// comes first: "Ab" against "abc" gives -1.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Caption text and its access key, placed after a glyph of `glyph` pixels:
// wrapped to the width and centred vertically, as check boxes and option
// buttons show them. Draws the focus frame around the text when focused.
void GlyphCaption(HDC dc, std::u16string_view caption, int left, int width, int height,
                  bool enabled, bool focused, int textHeight) {
    // `width` serves as the right edge of the text, not as its extent. With a height of 20 and a
    // text height of 13 the text runs from 3 to 16.
    RECT text{left, (height - textHeight) / 2, width, (height - textHeight) / 2 + textHeight};
    classic::Text(dc, caption, text, DT_WORDBREAK | DT_LEFT, enabled);
    if (!focused) return;
    // DT_CALCRECT works on a copy, shrinking it to the wrapped text, so the focus frame fits the
    // caption rather than the whole area. The bottom is capped at the control's height.
    RECT measured = text;
    DrawText(dc, caption, &measured, DT_WORDBREAK | DT_CALCRECT);
    DrawFocusRect(dc, RECT{measured.left - 1, measured.top, measured.right + 1,
                           std::min(measured.bottom + 1, height)});
}

}  // namespace

// ---- CaptionedButton ----

void CaptionedButton::SetCaption(std::u16string caption) {
    Assign(caption_, std::move(caption));
}

bool CaptionedButton::OnKey(int16_t keyCode, int16_t) {
    if (keyCode != vbKeySpace) return false;
    // OnClick is virtual, so Space toggles a check box, selects an option button and raises Click
    // on a command button.
    OnClick();
    return true;
}

char16_t CaptionedButton::AccessKey() const {
    return MnemonicOf(caption_);
}

void CaptionedButton::OnAccessKey(char16_t) {
    // The focus is requested before the click, so a Click handler can already find this button as
    // the active control.
    if (CanFocus()) (void)Parent().SetFocusTo(this);
    OnClick();
}

// ---- CommandButton ----

CommandButton::CommandButton(Form& form, std::u16string name, int16_t index)
    : CaptionedButton(form, std::move(name), index) {}

void CommandButton::SetStyle(int16_t style) {
    // Values other than 1 are stored as 0, which lets Paint test for 1 alone.
    Assign(style_, style == 1 ? 1 : 0);
}

void CommandButton::SetPicture(host::ComPtr<runtime::Picture> picture) {
    Assign(picture_, std::move(picture));
}

void CommandButton::SetDefault(bool value) {
    // One default button per form.
    if (value) {
        // Clears the flag on this button too; the assignment after the loop sets it again. Refresh
        // invalidates the form as a whole, so the button that loses the default look is redrawn as
        // well.
        for (Control* c : Parent().Controls()) {
            if (auto* b = dynamic_cast<CommandButton*>(c)) b->default_ = false;
        }
    }
    default_ = value;
    Refresh();
}

// Keeps at most one cancel button in the same way as SetDefault. Paint does not read this flag, so
// no repaint is requested.
void CommandButton::SetCancel(bool value) {
    if (value) {
        for (Control* c : Parent().Controls()) {
            if (auto* b = dynamic_cast<CommandButton*>(c)) b->cancel_ = false;
        }
    }
    cancel_ = value;
}

// Setting True acts as a click, and setting False does nothing. The value stays True just while
// the handler runs, so a paint during that time shows the button pressed, and it drops back
// afterwards.
void CommandButton::SetValue(bool value) {
    if (!value) return;
    value_ = true;
    Refresh();
    OnClick();
    value_ = false;
    Refresh();
}

void CommandButton::OnClick() {
    Raise(events.Click);
}

void CommandButton::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    Control* active = Parent().ActiveControl();
    // The button with the focus takes the default look. The form's default button shows it while
    // no command button is active; a null active control fails the cast and counts as none.
    bool looksDefault =
        HasFocus() || (default_ && !dynamic_cast<CommandButton*>(active) && Parent().Visible());
    RECT face = classic::ButtonFrame(dc, RECT{0, 0, width, height}, value_, looksDefault);
    if (style_ == 1) classic::FillColor(dc, face, PaintColor(BackColor()));
    // A pressed button shows its content one pixel further right and down.
    if (value_) face = OffsetRect(face, 1, 1);
    RECT text = face;
    if (style_ == 1 && picture_) {
        int lineHeight = Caption().empty() ? 0 : LineHeight();
        int pw = picture_->PixelWidth(), ph = picture_->PixelHeight();
        // The picture is centred in the space above the caption line: a face 40 high with a
        // 13-pixel line leaves 27, so a 16-pixel picture starts 5 below the top. One taller than
        // the space starts at the top edge instead of above it.
        int room = face.Height() - lineHeight;
        int x = face.left + (face.Width() - pw) / 2, y = face.top + std::max(0, (room - ph) / 2);
        picture_->Render(dc, RECT{x, y, x + pw, y + ph});
        // Limits the caption to the bottom line of the face, so that DT_VCENTER does not centre it
        // over the picture.
        text.top = face.bottom - lineHeight - 1;
    }
    Ink(dc, ForeColor());
    classic::Text(dc, Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                  EffectivelyEnabled());
    if (HasFocus()) {
        // Buttons under 23 pixels high have the focus frame one pixel nearer the edge, which
        // leaves two more pixels of height inside it.
        int inset = height >= 23 ? 4 : 3;
        DrawFocusRect(dc, RECT{inset, inset, width - inset, height - inset});
    }
}

// ---- Label ----

Label::Label(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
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

// Only Fit uses this setting, as Paint wraps in either case. Without autosizing there is nothing
// to redraw; with it, Move asks for the repaint.
void Label::SetWordWrap(bool value) {
    wordWrap_ = value;
    Fit();
}

// Sizes an autosizing label to its text. With word wrap the width stays and the height follows the
// text; without it both follow. It reads the stored properties, so setters must assign before
// calling it.
void Label::Fit() {
    if (!autoSize_) return;
    unsigned format = useMnemonic_ ? 0 : DT_NOPREFIX;
    // Two pixels on each side for the sunken edge: text of 50 by 13 pixels makes a bordered label
    // of 54 by 17.
    int border = borderStyle_ == 1 ? 4 : 0;
    SIZE size =
        wordWrap_ ? MeasureText(caption_, format | DT_WORDBREAK, Screen::PixelsX(Width()) - border)
                  : MeasureText(caption_, format, 100000);
    int width = wordWrap_ ? Screen::PixelsX(Width()) : size.cx + border;
    // Text is measured in pixels while Move takes twips, hence the conversion.
    Move(Left(), Top(), Screen::TwipsX(width), Screen::TwipsY(size.cy + border));
}

char16_t Label::AccessKey() const {
    return useMnemonic_ ? MnemonicOf(caption_) : 0;
}

void Label::Paint(HDC dc, int width, int height) {
    // With a back style other than 1 nothing is filled, so what lies under the label shows
    // through.
    BeginPaint(dc, width, height, backStyle_ == 1);
    RECT r{0, 0, width, height};
    // BF_ADJUST shrinks r to the inside of the edge, which keeps the text off the border.
    if (borderStyle_ == 1) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    unsigned format =
        DT_WORDBREAK | HorizontalFormat(alignment_) | (useMnemonic_ ? 0 : DT_NOPREFIX);
    classic::Text(dc, caption_, r, format, EffectivelyEnabled());
}

// ---- TextBox ----

TextBox::TextBox(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetBackColor(vbWindowBackground);
    SetForeColor(vbWindowText);
}

void TextBox::SetText(std::u16string text) {
    // Text that is too long is cut here, whereas Replace refuses it. The cut comes before the
    // comparison below: with a limit of 3, assigning "abcd" over "abc" counts as no change.
    if (maxLength_ > 0 && int32_t(text.size()) > maxLength_) text.resize(size_t(maxLength_));
    // The caret is pulled back into the new text before anything reads it. Caret and selection are
    // adjusted even if the text turns out to be the same.
    selStart_ = std::min<int32_t>(selStart_, int32_t(text.size()));
    selLength_ = 0;
    // Equal text raises no Change, so a Change handler may assign the same text again without
    // calling itself endlessly.
    if (text == text_) return;
    text_ = std::move(text);
    Refresh();
    Raise(events.Change);
}

void TextBox::SetMultiLine(bool value) {
    Assign(multiLine_, value);
}

void TextBox::SetMaxLength(int32_t value) {
    // 0 means no limit. Text already in the box is not shortened; the new limit takes effect at
    // the next SetText or Replace.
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

// Moving the start drops the selection, so code that selects a range must set SelStart first and
// SelLength second.
void TextBox::SetSelStart(int32_t start) {
    selStart_ = std::clamp<int32_t>(start, 0, int32_t(text_.size()));
    selLength_ = 0;
    Refresh();
}

void TextBox::SetSelLength(int32_t length) {
    // Limits the length to what follows the start: in a text of 10 with a start of 7, a length of
    // 5 becomes 3. The selection therefore ends within the text.
    Assign(selLength_, std::clamp<int32_t>(length, 0, int32_t(text_.size()) - selStart_));
}

std::u16string TextBox::SelText() const {
    return text_.substr(size_t(selStart_), size_t(selLength_));
}

void TextBox::SetSelText(std::u16string_view text) {
    Replace(text);
}

// Typing, deleting and SelText all pass through here. The selection is replaced, and with an empty
// selection the text is inserted at the caret, which then moves behind it.
void TextBox::Replace(std::u16string_view with) {
    std::u16string next = text_;
    next.replace(size_t(selStart_), size_t(selLength_), with);
    // The edit was made on a copy, so a result over the limit is dropped whole and leaves text,
    // caret and selection alone.
    if (maxLength_ > 0 && int32_t(next.size()) > maxLength_) return;
    int32_t caret = selStart_ + int32_t(with.size());
    text_.swap(next);
    selStart_ = caret;
    selLength_ = 0;
    Refresh();
    // After the swap `next` holds the old text. An edit that changes nothing, such as Delete at
    // the end, raises no Change.
    if (text_ != next) Raise(events.Change);
}

bool TextBox::OnKey(int16_t keyCode, int16_t) {
    int32_t size = int32_t(text_.size());
    switch (keyCode) {
        // With a selection, Left and Right go to its ends instead of moving one character: with a
        // start of 2 and a length of 3, Left gives 2 and Right gives 5. SetSelStart clamps steps
        // past either end of the text.
        case vbKeyLeft: SetSelStart(selLength_ ? selStart_ : selStart_ - 1); return true;
        case vbKeyRight:
            SetSelStart(selLength_ ? selStart_ + selLength_ : selStart_ + 1);
            return true;
        case vbKeyHome: SetSelStart(0); return true;
        case vbKeyEnd: SetSelStart(size); return true;
        case vbKeyDelete:
            // A locked box still reports the key as used, though nothing is deleted.
            if (locked_) return true;
            // Without a selection the character after the caret is selected, so Replace removes
            // just that one. At the end of the text nothing is selected and nothing is removed.
            if (selLength_ == 0 && selStart_ < size) selLength_ = 1;
            Replace(u"");
            return true;
        default: return false;
    }
}

void TextBox::OnChar(char16_t c) {
    if (locked_) return;
    if (c == u'\b') {
        // Backspace selects the character before the caret and lets Replace delete it; an existing
        // selection is deleted as it stands.
        if (selLength_ == 0 && selStart_ > 0) {
            --selStart_;
            selLength_ = 1;
        }
        Replace(u"");
        return;
    }
    if (c == u'\r') {
        // Return becomes a line break of two characters, both of which count towards the length
        // limit. A single-line box ignores it.
        if (multiLine_) Replace(u"\r\n");
        return;
    }
    // Other control characters are not inserted as text.
    if (c < 32) return;
    Replace(std::u16string_view(&c, 1));
}

void TextBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    RECT r{0, 0, width, height};
    if (borderStyle_ == 1) r = classic::SunkenField(dc, r);
    classic::FillColor(dc, r, PaintColor(BackColor()));
    // Tests the bit with the value 2, so both 2 and 3 show the vertical bar. Single-line boxes
    // have none.
    if (multiLine_ && (scrollBars_ & 2)) {
        classic::VerticalScrollBar(
            dc, RECT{r.right - classic::kScrollWidth, r.top, r.right, r.bottom}, 0, 1, 1);
        // Narrowing the field keeps the text from running under the bar.
        r.right -= classic::kScrollWidth;
    }
    // The mask has one character for each character of the text, so SelStart is a valid position
    // in both. A multi-line box shows its text even if a password character is set.
    std::u16string shown =
        passwordChar_ && !multiLine_ ? std::u16string(text_.size(), passwordChar_) : text_;
    RECT text{r.left + 1, r.top + 1, r.right - 1, r.bottom};
    unsigned format =
        DT_NOPREFIX | HorizontalFormat(alignment_) | (multiLine_ ? DT_WORDBREAK : DT_SINGLELINE);
    Ink(dc, ForeColor());
    classic::Text(dc, shown, text, format, EffectivelyEnabled());
    if (HasFocus() && !multiLine_) {
        // The caret: a one-pixel bar before the character at SelStart.
        SIZE before{};
        // Measures the shown text rather than the stored one, since mask characters may differ in
        // width from the real ones.
        GetTextExtentPoint32(dc, std::u16string_view(shown).substr(0, size_t(selStart_)), &before);
        int x = text.left + before.cx;
        FillRect(dc, RECT{x, text.top, x + 1, text.top + LineHeight()},
                 GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

// ---- ListControl ----

ListControl::ListControl(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetBackColor(vbWindowBackground);
    SetForeColor(vbWindowText);
}

Status ListControl::AddItem(std::u16string item, int32_t index) {
    int32_t count = ListCount();
    // -1 lets the list choose the place, and an index equal to the count appends. An explicit
    // index is honoured in a sorted list too.
    if (index < -1 || index > count) return RunTimeError(kInvalidCall);
    if (index == -1) {
        index = count;
        if (sorted_) {
            // Passes over smaller and equal items, so equal texts stay in the order they were
            // added. Adding "B" to "a", "c" gives index 1.
            index = 0;
            while (index < count && CompareNoCase(items_[size_t(index)], item) <= 0) ++index;
        }
    }
    items_.insert(items_.begin() + index, std::move(item));
    // data_ runs parallel to items_: an insertion or removal in one must be matched in the other,
    // or item data would belong to the wrong row.
    data_.insert(data_.begin() + index, 0);
    newIndex_ = index;
    // Keeps the same item selected: with row 2 selected, an insertion at 1 makes it row 3. A
    // ListIndex of -1 is below any insertion index and stays. No Click is raised, as the selected
    // item is the same.
    if (listIndex_ >= index) ++listIndex_;
    Refresh();
    return {};
}

Status ListControl::RemoveItem(int32_t index) {
    if (index < 0 || index >= ListCount()) return RunTimeError(kInvalidCall);
    items_.erase(items_.begin() + index);
    data_.erase(data_.begin() + index);
    // Removing the selected item leaves nothing selected and raises no Click. If a later item was
    // selected, its index drops by one to stay on that item.
    if (listIndex_ == index) {
        listIndex_ = -1;
        SelectionChanged();
    } else if (listIndex_ > index) {
        --listIndex_;
    }
    newIndex_ = -1;
    Refresh();
    return {};
}

void ListControl::Clear() {
    items_.clear();
    data_.clear();
    newIndex_ = -1;
    // SelectionChanged runs just when there was a selection. A combo box with typed text and a
    // ListIndex of -1 thus keeps its text.
    if (listIndex_ != -1) {
        listIndex_ = -1;
        SelectionChanged();
    }
    Refresh();
}

Result<std::u16string> ListControl::List(int32_t index) const {
    if (index < 0 || index >= ListCount()) return RunTimeError(kInvalidArrayIndex);
    return items_[size_t(index)];
}

Status ListControl::SetList(int32_t index, std::u16string text) {
    if (index < 0 || index >= ListCount()) return RunTimeError(kInvalidArrayIndex);
    // The item keeps its position, in a sorted list as well, and its item data is untouched.
    items_[size_t(index)] = std::move(text);
    Refresh();
    return {};
}

Result<int32_t> ListControl::ItemData(int32_t index) const {
    if (index < 0 || index >= ListCount()) return RunTimeError(kInvalidArrayIndex);
    return data_[size_t(index)];
}

Status ListControl::SetItemData(int32_t index, int32_t data) {
    if (index < 0 || index >= ListCount()) return RunTimeError(kInvalidArrayIndex);
    data_[size_t(index)] = data;
    return {};
}

// The common path for selecting by code, key or typed letter. -1 clears the selection, and
// choosing the current index again does nothing, so no Click is raised.
Status ListControl::SetListIndex(int32_t index) {
    if (index < -1 || index >= ListCount()) return RunTimeError(kInvalidValue);
    if (index == listIndex_) return {};
    listIndex_ = index;
    // Runs before Click so that a handler finds the combo box text, or the scroll position of the
    // list box, already matching the new selection.
    SelectionChanged();
    Refresh();
    Raise(events.Click);
    return {};
}

// Returns true for a movement key even if the selection is already at the end and nothing changes.
// An empty list leaves the key unused.
bool ListControl::MoveByKey(int16_t keyCode, int32_t rows) {
    int32_t count = ListCount();
    if (count == 0) return false;
    int32_t at = std::max(listIndex_, 0);
    // Without a selection, Up and Down select the first item instead of stepping from it.
    bool none = listIndex_ < 0;
    int32_t next;
    switch (keyCode) {
        case vbKeyUp: next = none ? 0 : at - 1; break;
        case vbKeyDown: next = none ? 0 : at + 1; break;
        case vbKeyHome: next = 0; break;
        case vbKeyEnd: next = count - 1; break;
        // A page moves one row less than is visible, so one row stays in sight: with 8 rows, Page
        // Down from 10 goes to 17. The clamp below stops it at the last item.
        case vbKeyPageUp: next = at - (rows - 1); break;
        case vbKeyPageDown: next = at + (rows - 1); break;
        default: return false;
    }
    (void)SetListIndex(std::clamp(next, 0, count - 1));
    return true;
}

// Searches from the item after `start`, wraps around and tests `start` last: with 5 items and a
// start of 3 the order is 4, 0, 1, 2, 3. A start outside the list begins at 0. An empty prefix
// finds nothing.
int32_t ListControl::FindString(std::u16string_view prefix, int32_t start) const {
    int32_t count = ListCount();
    if (prefix.empty() || count == 0) return -1;
    int32_t first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int32_t n = 0; n < count; ++n) {
        int32_t i = (first + n) % count;
        if (StartsWithNoCase(items_[size_t(i)], prefix)) return i;
    }
    return -1;
}

// ---- ListBox ----

ListBox::ListBox(Form& form, std::u16string name, int16_t index)
    : ListControl(form, std::move(name), index) {}

int32_t ListBox::VisibleRows() {
    // Takes 4 pixels off for the frame: 100 pixels and a line height of 13 give 96 / 13 = 7 full
    // rows. The lower bounds of 1 prevent a division by zero and a page without rows.
    int inner = Screen::PixelsY(Height()) - 4;
    return std::max(1, inner / std::max(1, LineHeight()));
}

void ListBox::SetTopIndex(int32_t index) {
    // The last item may become the top row, with empty space below it. An empty list gives 0.
    int32_t last = std::max(0, ListCount() - 1);
    topIndex_ = std::clamp(index, 0, last);
    Refresh();
}

// Scrolls no further than needed to show the selected row. With 7 rows and top row 0, selecting 10
// moves the top to 4, which puts 10 in the bottom row. Without a selection the scroll position
// stays.
void ListBox::SelectionChanged() {
    if (listIndex_ < 0) return;
    int32_t rows = VisibleRows();
    if (listIndex_ < topIndex_) topIndex_ = listIndex_;
    if (listIndex_ >= topIndex_ + rows) topIndex_ = listIndex_ - rows + 1;
}

Status ListBox::ClickItem(int32_t index) {
    if (index < 0 || index >= ListCount()) return RunTimeError(kInvalidValue);
    // SetListIndex is silent for the current index, so a click on the selected row raises its
    // Click here.
    if (index == listIndex_) {
        Raise(events.Click);
        return {};
    }
    return SetListIndex(index);
}

bool ListBox::OnKey(int16_t keyCode, int16_t) {
    return MoveByKey(keyCode, VisibleRows());
}

void ListBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    RECT r = classic::SunkenField(dc, RECT{0, 0, width, height});
    classic::FillColor(dc, r, PaintColor(BackColor()));
    int lineHeight = std::max(1, LineHeight());
    int rows = std::max(1, r.Height() / lineHeight);
    // Appears when there are more items than full rows. A row that is partly cut off at the bottom
    // is drawn below but not counted here.
    if (ListCount() > rows) {
        classic::VerticalScrollBar(dc,
                                   RECT{r.right - classic::kScrollWidth, r.top, r.right, r.bottom},
                                   topIndex_, rows, ListCount());
        r.right -= classic::kScrollWidth;
    }
    bool enabled = EffectivelyEnabled();
    for (int32_t i = topIndex_, y = r.top; i < ListCount() && y < r.bottom; ++i, y += lineHeight) {
        RECT row{r.left, y, r.right, y + lineHeight};
        bool selected = i == listIndex_;
        if (selected) classic::Fill(dc, row, COLOR_HIGHLIGHT);
        // Must come before PaintItem, which draws in the context's current colour. A selected row
        // has the highlight colour even in a disabled list.
        SetTextColor(dc, selected  ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                         : enabled ? PaintColor(ForeColor())
                                   : GetSysColor(COLOR_GRAYTEXT));
        PaintItem(dc, row, i);
        // While nothing is selected, the top visible row carries the focus frame.
        if (HasFocus() && (i == listIndex_ || (listIndex_ < 0 && i == topIndex_))) {
            DrawFocusRect(dc, row);
        }
    }
}

void ListBox::PaintItem(HDC dc, const RECT& row, int32_t index) {
    RECT text{row.left + 2, row.top, row.right, row.bottom};
    DrawText(dc, items_[size_t(index)], &text, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

// ---- ComboBox ----

ComboBox::ComboBox(Form& form, std::u16string name, int16_t index)
    : ListControl(form, std::move(name), index) {}

void ComboBox::SetStyle(int16_t style) {
    Assign(style_, std::clamp<int16_t>(style, 0, 2));
}

// In style 2 the text can only be one of the items. The first match, ignoring case, is selected
// through SetListIndex, so it raises Click and not Change; text without a match is an error. In
// the other styles the text is free, Change is raised and ListIndex stays as it is.
Status ComboBox::SetText(std::u16string text) {
    if (style_ == 2) {
        int32_t found = -1;
        for (int32_t i = 0; i < ListCount() && found < 0; ++i) {
            if (EqualsNoCase(items_[size_t(i)], text)) found = i;
        }
        if (found < 0) return RunTimeError(kTextReadOnly);
        return SetListIndex(found);
    }
    if (text == text_) return {};
    text_ = std::move(text);
    Refresh();
    Raise(events.Change);
    return {};
}

void ComboBox::SelectionChanged() {
    // Written directly rather than through SetText, so following the selection raises no Change.
    // Losing the selection empties the text.
    text_ = listIndex_ >= 0 ? items_[size_t(listIndex_)] : u"";
}

bool ComboBox::OnKey(int16_t keyCode, int16_t) {
    return MoveByKey(keyCode, kDroppedRows);
}

void ComboBox::OnChar(char16_t c) {
    // The search starts behind the current item, so repeating a letter steps through the matches:
    // with "Ant", "Ape" and "Bee", typing "a" twice from no selection gives 0, then 1, and a third
    // time 0 again.
    if (style_ == 2) {
        // A letter selects the next item that starts with it.
        int32_t found = FindString(std::u16string_view(&c, 1), listIndex_);
        if (found >= 0) (void)SetListIndex(found);
        return;
    }
    // Typing edits the end of the text: Backspace removes the last character, and others are
    // appended. SetText then stores the result and raises Change.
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
    // Style 1 has a field one line high plus 6 pixels and uses the rest for its list. In the other
    // styles the field fills the control.
    int fieldHeight = style_ == 1 ? std::min(height, lineHeight + 6) : height;
    RECT field = classic::SunkenField(dc, RECT{0, 0, width, fieldHeight});
    bool enabled = EffectivelyEnabled();
    classic::FillColor(dc, field, enabled ? PaintColor(BackColor()) : GetSysColor(COLOR_BTNFACE));
    if (style_ != 1) {
        RECT button{field.right - classic::kScrollWidth, field.top, field.right, field.bottom};
        classic::ArrowGlyph(dc, classic::ButtonFrame(dc, button, false, false),
                            classic::Arrow::Down, enabled);
        // The text area ends where the drop-down button begins.
        field.right = button.left;
    }
    RECT text{field.left + 1, field.top, field.right - 1, field.bottom};
    // Style 2 has no editable text, so the focus shows as a highlight over the whole field. The
    // text colour has to be set before the text is drawn below.
    if (style_ == 2 && HasFocus()) {
        RECT mark = InflateRect(text, 0, -1);
        classic::Fill(dc, mark, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawFocusRect(dc, mark);
    } else {
        Ink(dc, ForeColor());
    }
    classic::Text(dc, text_, RECT{text.left + 1, text.top, text.right, text.bottom},
                  DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, enabled);
    if (style_ != 1) return;
    // A simple combo shows its list under the field.
    RECT list = classic::SunkenField(dc, RECT{0, fieldHeight, width, height});
    classic::FillColor(dc, list, PaintColor(BackColor()));
    Ink(dc, ForeColor());
    // The list starts at the first item and stops at the first row that would begin below the
    // frame.
    for (int32_t i = 0, y = list.top; i < ListCount() && y < list.bottom; ++i, y += lineHeight) {
        RECT row{list.left, y, list.right, y + lineHeight};
        if (i == listIndex_) {
            classic::Fill(dc, row, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            // Set again for unselected rows, because a selected row above leaves the highlight
            // colour in the context.
            Ink(dc, ForeColor());
        }
        RECT t{row.left + 2, row.top, row.right, row.bottom};
        DrawText(dc, items_[size_t(i)], &t, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    }
}

// ---- CheckBox ----

CheckBox::CheckBox(Form& form, std::u16string name, int16_t index)
    : CaptionedButton(form, std::move(name), index) {}

Status CheckBox::SetValue(int16_t value) {
    if (value < 0 || value > 2) return RunTimeError(kInvalidValue);
    // Setting the current value raises no Click. A real change raises it whether it comes from
    // code or from the user.
    if (value == value_) return {};
    value_ = value;
    Refresh();
    Raise(events.Click);
    return {};
}

void CheckBox::SetAlignment(int16_t alignment) {
    Assign(alignment_, alignment);
}

// 1 becomes 0, while 0 and 2 become 1, so a click cannot produce the value 2. SetValue raises the
// Click.
void CheckBox::OnClick() {
    (void)SetValue(value_ == 1 ? 0 : 1);
}

void CheckBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, true);
    bool enabled = EffectivelyEnabled();
    // The 13-pixel box and a gap of 4 give the 17 used below. With alignment 1 and a width of 100,
    // the box starts at 87 and the caption runs from 0 to 83.
    int boxX = alignment_ == 1 ? width - 13 : 0;
    classic::CheckGlyph(dc, boxX, (height - 13) / 2, value_, enabled);
    int left = alignment_ == 1 ? 0 : 17, right = alignment_ == 1 ? width - 17 : width;
    Ink(dc, ForeColor());
    // Measured with the same width as it is drawn, so a caption that wraps to several lines is
    // still centred.
    int textHeight = MeasureText(Caption(), DT_WORDBREAK, right - left).cy;
    GlyphCaption(dc, Caption(), left, right, height, enabled, HasFocus(), textHeight);
}

// ---- OptionButton ----

OptionButton::OptionButton(Form& form, std::u16string name, int16_t index)
    : CaptionedButton(form, std::move(name), index) {}

// Option buttons with the same container form a group, and those directly on the form share the
// null container. Turning one on clears the others without raising their Click. Turning one off
// may leave the group with none selected.
void OptionButton::SetValue(bool value) {
    if (value) {
        for (Control* c : Parent().Controls()) {
            auto* other = dynamic_cast<OptionButton*>(c);
            if (other && other != this && other->Container() == Container()) {
                other->value_ = false;
            }
        }
    }
    // Has to be worked out before value_ is overwritten. Click is raised when the button goes from
    // off to on, not when it goes off.
    bool changed = value != value_;
    value_ = value;
    Refresh();
    if (value && changed) Raise(events.Click);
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
    for (Control* c : Parent().TabOrder()) {
        auto* o = dynamic_cast<OptionButton*>(c);
        // Buttons that cannot take the focus are left out, so the arrows pass over disabled and
        // hidden ones.
        if (o && o->Container() == Container() && o->CanFocus()) group.push_back(o);
    }
    auto at = std::find(group.begin(), group.end(), this);
    // The arrow key counts as used even if there is no other button to move to.
    if (at == group.end() || group.size() < 2) return true;
    size_t i = size_t(at - group.begin());
    // Going back adds the size less one instead of subtracting one, which would wrap the unsigned
    // index at 0. With three buttons, back from 0 gives (0 + 2) % 3 = 2.
    OptionButton* next = group[(i + (forward ? 1 : group.size() - 1)) % group.size()];
    (void)Parent().SetFocusTo(next);
    // Comes after the focus change, so the Click handler can find the new button active.
    next->SetValue(true);
    return true;
}

void OptionButton::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, true);
    bool enabled = EffectivelyEnabled();
    // The 12-pixel glyph and a gap of 4 make the caption start at 16, the same number used for
    // measuring it.
    classic::OptionGlyph(dc, 0, (height - 12) / 2, value_, enabled);
    Ink(dc, ForeColor());
    int textHeight = MeasureText(Caption(), DT_WORDBREAK, width - 16).cy;
    GlyphCaption(dc, Caption(), 16, width, height, enabled, HasFocus(), textHeight);
}

// ---- Frame ----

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
    // The top edge runs at half the line height so that it meets the middle of the caption; a line
    // of 13 puts it at 6.
    classic::EtchedFrame(dc, RECT{0, lineHeight / 2, width, height});
    if (caption_.empty()) return;
    SIZE size = MeasureText(caption_, DT_SINGLELINE, 10000);
    // Filled after the frame is drawn, to interrupt the top edge behind the caption. A caption 40
    // pixels wide covers 8 to 50; a long one stops 2 pixels short of the right side.
    RECT text{8, 0, std::min(width - 2, 8 + size.cx + 2), lineHeight};
    classic::FillColor(dc, text, PaintColor(BackColor()));
    Ink(dc, ForeColor());
    classic::Text(dc, caption_, RECT{text.left + 1, 0, text.right, lineHeight}, DT_SINGLELINE,
                  EffectivelyEnabled());
}

// ---- PictureBox ----

PictureBox::PictureBox(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {}

void PictureBox::SetPicture(host::ComPtr<runtime::Picture> picture) {
    Assign(picture_, std::move(picture));
    Fit();
}

void PictureBox::SetAutoSize(bool value) {
    autoSize_ = value;
    Fit();
}

void PictureBox::SetBorderStyle(int16_t style) {
    Assign(borderStyle_, style);
    Fit();
}

// Makes the box as large as the picture plus a border on both sides: a picture of 100 by 50 with a
// Border() of 2 gives 104 by 54 pixels. Without a picture the size stays as it is.
void PictureBox::Fit() {
    if (!autoSize_ || !picture_) return;
    Move(Left(), Top(), Screen::TwipsX(picture_->PixelWidth() + 2 * Border()),
         Screen::TwipsY(picture_->PixelHeight() + 2 * Border()));
}

// PixelRect adds this offset for the controls inside, so their position 0, 0 lies within the
// border.
POINT PictureBox::ClientOrigin() const {
    return POINT{Border(), Border()};
}

void PictureBox::Paint(HDC dc, int width, int height) {
    BeginPaint(dc, width, height, false);
    RECT r{0, 0, width, height};
    if (borderStyle_ == 1) r = classic::SunkenField(dc, r);
    classic::FillColor(dc, r, PaintColor(BackColor()));
    if (picture_) {
        // Drawn at its own size from the top-left corner, not scaled to the box.
        picture_->Render(dc, RECT{r.left, r.top, r.left + picture_->PixelWidth(),
                                  r.top + picture_->PixelHeight()});
    }
}

// ---- Image ----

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
    // With Stretch on, the control keeps its size and Paint scales the picture to it; with it off,
    // the control follows the picture.
    if (stretch_ || !picture_) return;
    // One pixel of frame on each side, matching the inset in Paint: a 32-pixel picture makes a
    // control of 34.
    int border = borderStyle_ == 1 ? 2 : 0;
    Move(Left(), Top(), Screen::TwipsX(picture_->PixelWidth() + border),
         Screen::TwipsY(picture_->PixelHeight() + border));
}

// No background is filled, so without a picture the form shows through. BeginPaint is not needed,
// as no text is drawn.
void Image::Paint(HDC dc, int width, int height) {
    RECT r{0, 0, width, height};
    if (borderStyle_ == 1) {
        FrameRect(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r = InflateRect(r, -1, -1);
    }
    if (!picture_) return;
    if (!stretch_)
        r = RECT{r.left, r.top, r.left + picture_->PixelWidth(), r.top + picture_->PixelHeight()};
    picture_->Render(dc, r);
}

// ---- ImageList ----

host::ComPtr<host::IDispatch> ListImage::PictureObject() const {
    // An entry without a picture gives a null object, not an error.
    return host::ComPtr<host::IDispatch>(picture_ ? picture_->AsDispatch() : nullptr);
}

const host::InterfaceInfo& ListImage::Interface() {
    // Built on the first call and shared by all ListImage objects. The numbers are dispatch IDs,
    // by which automation clients call the members, so they must stay stable.
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ListImage>(u"IImage",
                                          host::Guid("{6E6D1C9D-3B1F-4F0E-9A57-2C1D3E4F5A63}"),
                                          host::kDispatchOnly, u"One picture of an image list")
            .Get(u"Index", 1, &ListImage::Index)
            .Get(u"Key", 2, &ListImage::Key)
            .Get(u"Picture", 3, &ListImage::PictureObject)
            .Build();
    return info;
}

const host::InterfaceInfo& ListImages::Interface() {
    using host::Arg;
    // ID 0 marks Item as the default member, so a client can write the index straight after the
    // collection. Add's defaults stand for "append" and "no key".
    static const host::InterfaceInfo info =
        host::InterfaceBuilder<ListImages>(u"IImages",
                                           host::Guid("{6E6D1C9E-3B1F-4F0E-9A57-2C1D3E4F5A64}"),
                                           host::kDispatchOnly, u"The pictures of an image list")
            .Get(u"Item", 0, &ListImages::ItemByVariant, {Arg(u"Index")})
            .Get(u"Count", 1, &ListImages::Count)
            .Method(u"Add", 2, &ListImages::AddByVariant,
                    {Arg(u"Index", host::Variant(int32_t(0))), Arg(u"Key", host::Variant(u"")),
                     Arg(u"Picture")})
            .Method(u"Remove", 3, &ListImages::RemoveByVariant, {Arg(u"Index")})
            .Method(u"Clear", 4, &ListImages::Clear)
            .Build();
    return info;
}

host::Result<ListImage*> ListImages::Add(int32_t index, std::u16string key,
                                         host::ComPtr<runtime::Picture> picture) {
    // 0 means append: with three pictures it becomes 4. Positions up to one past the end are
    // valid. All checks come before the insertion, so a failed Add leaves the list unchanged.
    if (index == 0) index = Count() + 1;
    if (index < 1 || index > Count() + 1)
        return host::RuntimeError(kIndexOutOfBounds, u"Index out of bounds");
    // Keys must be unique regardless of case, but an empty key is exempt, so several pictures can
    // do without one.
    if (!key.empty()) {
        for (const auto& item : items_) {
            if (EqualsNoCase(item->key_, key)) {
                return host::RuntimeError(kKeyNotUnique, u"Key is not unique in collection");
            }
        }
    }
    auto item = host::MakeObject<ListImage>(std::move(key), std::move(picture));
    // Taken before the move empties `item`. The list owns the picture entry; the pointer returned
    // is borrowed and good while the entry exists.
    ListImage* raw = item.get();
    items_.insert(items_.begin() + (index - 1), std::move(item));
    Renumber();
    return raw;
}

host::Result<ListImage*> ListImages::Item(int32_t index) const {
    if (index < 1 || index > Count())
        return host::RuntimeError(kIndexOutOfBounds, u"Index out of bounds");
    return items_[size_t(index - 1)].get();
}

host::Result<ListImage*> ListImages::Item(std::u16string_view key) const {
    for (const auto& item : items_) {
        if (EqualsNoCase(item->key_, key)) return item.get();
    }
    return host::RuntimeError(kElementNotFound, u"Element not found");
}

host::Result<ListImage*> ListImages::Find(const host::Variant& index) const {
    host::Variant value = index.Deref();
    // A string is looked up as a key even if it looks like a number: "2" means the key "2", not
    // the second picture. Other types are converted to a one-based position.
    if (value.vt() == host::VT_BSTR) return Item(value.Str());
    auto number = host::ToI4(value);
    if (!number) return number.error();
    return Item(*number);
}

host::Status ListImages::Remove(int32_t index) {
    if (index < 1 || index > Count())
        return host::RuntimeError(kIndexOutOfBounds, u"Index out of bounds");
    items_.erase(items_.begin() + (index - 1));
    Renumber();
    return {};
}

host::Result<host::ComPtr<host::IDispatch>> ListImages::ItemByVariant(host::Variant index) {
    auto item = Find(index);
    if (!item) return item.error();
    return host::ComPtr<host::IDispatch>((*item)->AsDispatch());
}

host::Result<host::ComPtr<host::IDispatch>> ListImages::AddByVariant(
    host::Variant index, host::Variant key, host::ComPtr<host::IDispatch> picture) {
    // The cast also gives null for a missing picture, so that case ends in the same type mismatch
    // as a foreign object.
    auto* given = dynamic_cast<runtime::Picture*>(picture.get());
    if (!given) return host::RuntimeError(host::kErrTypeMismatch);
    auto position = host::ToI4(index.Deref());
    auto name = host::ToStr(key.Deref());
    if (!position) return position.error();
    if (!name) return name.error();
    auto item = Add(*position, *name, host::ComPtr<runtime::Picture>(given));
    if (!item) return item.error();
    return host::ComPtr<host::IDispatch>((*item)->AsDispatch());
}

host::Status ListImages::RemoveByVariant(host::Variant index) {
    auto item = Find(index);
    if (!item) return item.error();
    // Uses the position stored in the entry, which is right only because Renumber runs after
    // insertions and removals.
    return Remove((*item)->Index());
}

// Stored indexes are one-based, so the entry at vector position 0 gets 1.
void ListImages::Renumber() {
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->index_ = int32_t(i + 1);
}

ImageList::ImageList(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index), images_(host::MakeObject<runtime::ListImages>()) {
    SetTabStop(false);
}

// ---- Timer ----

Timer::Timer(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetTabStop(false);
}

Status Timer::SetInterval(int32_t ms) {
    // Out-of-range values are refused before anything is stored, so the old interval stays in
    // force.
    if (ms < 0 || ms > 65535) return RunTimeError(kInvalidValue);
    interval_ = ms;
    // Called after the interval is stored, since the form is handed the timer itself and not the
    // new value.
    Parent().ArmTimer(*this);
    return {};
}

// Control::SetEnabled calls this once the flag is stored, so the form sees the new state when it
// arms the timer.
void Timer::EnabledChanged() {
    Parent().ArmTimer(*this);
}

void Timer::Tick() {
    // Checked again at the tick, so one that arrives when the timer is no longer running raises no
    // event.
    if (Running()) Raise(TimerEvent);
}

}  // namespace runtime
