// What list boxes and combo boxes share.
#include "runtime/controls/list_control.h"

#include <algorithm>

#include "host/errors.h"
#include "platform/text.h"

namespace runtime {

using namespace platform;

namespace {

// Holds item texts and item data in two parallel vectors, which AddItem, RemoveItem and Clear
// change together so that one index serves both. listIndex_ is -1 or an index into them, and is
// moved along as items are added and removed. A key goes through MoveByKey to SetListIndex, which
// calls the SelectionChanged hook of the derived class, repaints and then raises Click; adding,
// removing and clearing adjust the selection without a Click.
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Orders by folded code units, not by the rules of a language. When one text begins the other, the
// shorter comes first: "Car" sorts before "cart".
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

ListControl::ListControl(Form& form, std::u16string name, int16_t index)
    : Control(form, std::move(name), index) {
    SetBackColor(vbWindowBackground);
    SetForeColor(vbWindowText);
}

host::Status ListControl::AddItem(std::u16string item, int32_t index) {
    int32_t count = ListCount();
    // An index equal to the count is valid and appends. An explicit index is used as given, even
    // when sorted_ is set.
    if (index < -1 || index > count) return host::RuntimeError(host::kErrInvalidCall);
    if (index == -1) {
        index = count;
        if (sorted_) {
            // Stops at the first item that sorts after the new one, so an equal text goes behind
            // those already there: "b" added to "a", "B", "c" lands at 2.
            index = 0;
            while (index < count && CompareNoCase(items_[size_t(index)], item) <= 0) ++index;
        }
    }
    items_.insert(items_.begin() + index, std::move(item));
    data_.insert(data_.begin() + index, 0);
    newIndex_ = index;
    // Keeps the same item selected: with item 2 selected, inserting at 1 or 2 makes it 3. A
    // listIndex_ of -1 is below any index and stays.
    if (listIndex_ >= index) ++listIndex_;
    Refresh();
    return {};
}

host::Status ListControl::RemoveItem(int32_t index) {
    if (index < 0 || index >= ListCount()) return host::RuntimeError(host::kErrInvalidCall);
    items_.erase(items_.begin() + index);
    data_.erase(data_.begin() + index);
    // Removing the selected item leaves nothing selected and tells the derived class; no neighbour
    // is selected in its place.
    if (listIndex_ == index) {
        listIndex_ = -1;
        SelectionChanged();
    } else if (listIndex_ > index) {
        // The same item stays selected and only its number drops, so the hook is not called.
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
    if (listIndex_ != -1) {
        listIndex_ = -1;
        SelectionChanged();
    }
    Refresh();
}

host::Result<std::u16string> ListControl::List(int32_t index) const {
    if (index < 0 || index >= ListCount())
        return host::RuntimeError(host::kErrInvalidPropertyArrayIndex);
    return items_[size_t(index)];
}

host::Status ListControl::SetList(int32_t index, std::u16string text) {
    if (index < 0 || index >= ListCount())
        return host::RuntimeError(host::kErrInvalidPropertyArrayIndex);
    items_[size_t(index)] = std::move(text);
    Refresh();
    return {};
}

host::Result<int32_t> ListControl::ItemData(int32_t index) const {
    if (index < 0 || index >= ListCount())
        return host::RuntimeError(host::kErrInvalidPropertyArrayIndex);
    return data_[size_t(index)];
}

host::Status ListControl::SetItemData(int32_t index, int32_t data) {
    if (index < 0 || index >= ListCount())
        return host::RuntimeError(host::kErrInvalidPropertyArrayIndex);
    data_[size_t(index)] = data;
    return {};
}

host::Status ListControl::SetListIndex(int32_t index) {
    if (index < -1 || index >= ListCount())
        return host::RuntimeError(host::kErrInvalidPropertyValue);
    // Setting the current index again does nothing, so Click is raised only for a real change.
    if (index == listIndex_) return {};
    // The index is stored before the hook runs because the hook reads it. Click comes last, so its
    // handlers see the finished state.
    listIndex_ = index;
    SelectionChanged();
    Refresh();
    Raise(events.Click);
    return {};
}

bool ListControl::MoveByKey(int16_t keyCode, int32_t rows) {
    int32_t count = ListCount();
    if (count == 0) return false;
    int32_t at = std::max(listIndex_, 0);
    // Without a selection, Up and Down both pick item 0 instead of stepping from it.
    bool none = listIndex_ < 0;
    int32_t next;
    switch (keyCode) {
        case vbKeyUp: next = none ? 0 : at - 1; break;
        case vbKeyDown: next = none ? 0 : at + 1; break;
        case vbKeyHome: next = 0; break;
        case vbKeyEnd: next = count - 1; break;
        // A page moves one item less than the rows shown, so one row carries over: with 8 rows,
        // Page Down from 10 asks for 17.
        case vbKeyPageUp: next = at - (rows - 1); break;
        case vbKeyPageDown: next = at + (rows - 1); break;
        default: return false;
    }
    (void)SetListIndex(std::clamp(next, 0, count - 1));
    // The key counts as handled even when the clamped index is the one already selected.
    return true;
}

int32_t ListControl::FindString(std::u16string_view prefix, int32_t start) const {
    int32_t count = ListCount();
    if (prefix.empty() || count == 0) return -1;
    int32_t first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int32_t n = 0; n < count; ++n) {
        // Each item is tested once and the starting item last: with 5 items and start 3 the order
        // is 4, 0, 1, 2, 3.
        int32_t i = (first + n) % count;
        if (StartsWithNoCase(items_[size_t(i)], prefix)) return i;
    }
    return -1;
}

}  // namespace runtime
