// Dialogs from descriptions: dialog units to pixels, one control per item,
// the item calls and the notifications.
#include "runtime/dialog.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "runtime/screen.h"

namespace runtime {

using namespace platform;

namespace {

// Builds a form from a dialog description and serves its controls by item id. The constructor
// measures the font first, because MapDialogRect scales every position by base_, then adds, wires
// and places one control per item. Control events reach Command through Notify. The item calls
// look controls up with Item and cast to the type they need, so an unknown id or a wrong kind does
// nothing or gives an empty result. Calls that set text, check state or list contents hold quiet_
// meanwhile, so the program's own changes are not reported as the user's.
POINT MeasureBaseUnits(Font& font) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font.Handle());
    SIZE letters{};
    GetTextExtentPoint32(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &letters);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    // The average width of the 52 letters, rounded to the nearest pixel: a total of 338 gives 338
    // / 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5.
    return POINT{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

// Rounds to nearest, halves away from zero: 50 * 7 / 4 = 87.5 gives 88, and -50 gives -88. The
// product is 64-bit so that it cannot overflow; the denominator must be positive.
int MulDiv(int value, int numerator, int denominator) {
    int64_t product = int64_t(value) * numerator;
    return int(product >= 0 ? (product + denominator / 2) / denominator
                            : -((-product + denominator / 2) / denominator));
}

}  // namespace

Dialog::Dialog(const DialogTemplate& description) : form_(u"Dialog") {
    auto font = host::MakeObject<Font>(description.fontName, description.fontSize);
    base_ = MeasureBaseUnits(*font.get());
    form_.SetFont(font);
    form_.SetBorderStyle(0);
    RECT whole = MapDialogRect(0, 0, description.cx, description.cy);
    size_ = SIZE{whole.Width(), whole.Height()};
    form_.SetClientSize(Screen::TwipsX(size_.cx), Screen::TwipsY(size_.cy));
    int statics = 0;
    for (const DialogItem& item : description.items) {
        // Items with a negative id get running names, Static1, Static2 and so on, as they may
        // share one id. They are not entered in items_, so the item calls cannot reach them.
        std::u16string name = item.id >= 0 ? u"Item" + Utf8ToUtf16(std::to_string(item.id))
                                           : u"Static" + Utf8ToUtf16(std::to_string(++statics));
        RECT r = MapDialogRect(item.x, item.y, item.cx, item.cy);
        Control* control = nullptr;
        switch (item.kind) {
            case DialogItemKind::Label: {
                auto* label = *form_.Add<Label>(name);
                label->SetCaption(item.caption);
                control = label;
                break;
            }
            case DialogItemKind::Edit: {
                auto* edit = *form_.Add<TextBox>(name);
                // The text is set before the handler is attached, so the initial text sends no
                // EN_CHANGE.
                edit->SetText(item.caption);
                // The id is copied into the handler, which may run long after the description is
                // gone. It also holds `this`, so the dialog must stay at its address.
                edit->events.Change = [this, id = item.id] { Notify(id, EN_CHANGE); };
                control = edit;
                break;
            }
            case DialogItemKind::CheckBox: {
                auto* check = *form_.Add<CheckBox>(name);
                check->SetCaption(item.caption);
                check->events.Click = [this, id = item.id] { Notify(id, BN_CLICKED); };
                control = check;
                break;
            }
            case DialogItemKind::DropDownCombo: {
                auto* combo = *form_.Add<ComboBox>(name);
                combo->SetSorted(item.sorted);
                combo->events.Click = [this, id = item.id] { Notify(id, CBN_SELENDOK); };
                // The height of the description includes the dropped list;
                // the closed box is one line high.
                r.bottom = r.top + base_.y + 8;
                control = combo;
                break;
            }
            case DialogItemKind::List: {
                auto* list = *form_.Add<ListBox>(name);
                list->SetSorted(item.sorted);
                list->events.Click = [this, id = item.id] { Notify(id, LBN_SELCHANGE); };
                control = list;
                break;
            }
            case DialogItemKind::GroupBox: {
                auto* frame = *form_.Add<Frame>(name);
                frame->SetCaption(item.caption);
                control = frame;
                break;
            }
            case DialogItemKind::Button: {
                auto* button = *form_.Add<CommandButton>(name);
                button->SetCaption(item.caption);
                button->events.Click = [this, id = item.id] { Notify(id, BN_CLICKED); };
                control = button;
                break;
            }
        }
        // Move takes twips while `r` is in pixels. Each kind of item must have set `control` in
        // the switch, since it is used here untested.
        control->Move(Screen::TwipsX(r.left), Screen::TwipsY(r.top), Screen::TwipsX(r.Width()),
                      Screen::TwipsY(r.Height()));
        if (item.id >= 0) items_[item.id] = control;
    }
}

// A horizontal unit is a quarter of base_.x, a vertical one an eighth of base_.y. The size is
// scaled apart from the position, so equal items come out equally wide anywhere: with base_.x 7, x
// 5 and cx 50 give left 9 and width 88, so right is 97, where scaling 55 directly would give 96.
RECT Dialog::MapDialogRect(int x, int y, int cx, int cy) const {
    int left = MulDiv(x, base_.x, 4), top = MulDiv(y, base_.y, 8);
    return RECT{left, top, left + MulDiv(cx, base_.x, 4), top + MulDiv(cy, base_.y, 8)};
}

Control* Dialog::Item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void Dialog::Notify(int id, int code) {
    if (!quiet_ && Command) Command(id, code);
}

std::u16string Dialog::GetItemText(int id) const {
    Control* c = Item(id);
    // A cast of the null that Item returns for an unknown id is null too, so such an id falls
    // through to the empty text.
    if (auto* t = dynamic_cast<TextBox*>(c)) return t->Text();
    if (auto* b = dynamic_cast<ComboBox*>(c)) return b->Text();
    if (auto* k = dynamic_cast<CheckBox*>(c)) return k->Caption();
    if (auto* l = dynamic_cast<Label*>(c)) return l->Caption();
    return u"";
}

void Dialog::SetItemText(int id, std::u16string text) {
    // Setting a text box raises its Change event, which would otherwise reach Command as
    // EN_CHANGE.
    quiet_ = true;
    Control* c = Item(id);
    if (auto* t = dynamic_cast<TextBox*>(c)) t->SetText(std::move(text));
    if (auto* b = dynamic_cast<ComboBox*>(c)) (void)b->SetText(std::move(text));
    if (auto* l = dynamic_cast<Label*>(c)) l->SetCaption(std::move(text));
    quiet_ = false;
}

// Accepts spaces around an optional minus sign and at least one digit: " -42 " gives -42, while
// "+5", "-" and "12a" fail. Failure returns 0, so only `translated` tells it from a real 0.
int32_t Dialog::GetItemInt(int id, bool* translated) const {
    std::string text = Utf16ToUtf8(GetItemText(id));
    size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    bool ok = first != std::string::npos;
    std::string number = ok ? text.substr(first, last - first + 1) : "";
    size_t digits = number.size() > 0 && number[0] == '-' ? 1 : 0;
    ok = ok && number.size() > digits &&
         number.find_first_not_of("0123456789", digits) == std::string::npos;
    long long value = 0;
    if (ok) {
        // strtoll reports overflow through errno, which it does not clear on success. The range
        // test then refuses values such as 3000000000 that fit a long long but not an int32_t.
        errno = 0;
        value = std::strtoll(number.c_str(), nullptr, 10);
        ok = errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
    }
    if (translated) *translated = ok;
    return ok ? int32_t(value) : 0;
}

void Dialog::SetItemInt(int id, int32_t value) {
    SetItemText(id, Utf8ToUtf16(std::to_string(value)));
}

bool Dialog::IsChecked(int id) const {
    auto* check = dynamic_cast<CheckBox*>(Item(id));
    return check && check->Value() == 1;
}

void Dialog::Check(int id, bool checked) {
    auto* check = dynamic_cast<CheckBox*>(Item(id));
    if (!check) return;
    quiet_ = true;
    (void)check->SetValue(checked ? 1 : 0);
    quiet_ = false;
}

ComboBox* Dialog::Combo(int id) const {
    return dynamic_cast<ComboBox*>(Item(id));
}

ListBox* Dialog::List(int id) const {
    return dynamic_cast<ListBox*>(Item(id));
}

void Dialog::FillCombo(int id, const std::vector<std::u16string>& items) {
    // The cast is to ListControl rather than ComboBox, so the call serves whatever item has that
    // type.
    auto* combo = dynamic_cast<ListControl*>(Item(id));
    if (!combo) return;
    quiet_ = true;
    combo->Clear();
    for (const std::u16string& item : items) (void)combo->AddItem(item);
    quiet_ = false;
}

// An index outside the list clears the selection: with three entries 2 is kept, while 3 and -5
// become -1.
void Dialog::SelectComboItem(int id, int32_t index) {
    auto* combo = dynamic_cast<ListControl*>(Item(id));
    if (!combo) return;
    quiet_ = true;
    (void)combo->SetListIndex(index >= -1 && index < combo->ListCount() ? index : -1);
    quiet_ = false;
}

void Dialog::EnableItem(int id, bool enabled) {
    if (Control* c = Item(id)) c->SetEnabled(enabled);
}

}  // namespace runtime
