// What list boxes and combo boxes share: the items, their data, the selected
// item, the search by prefix and the selection keys.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/control.h"

namespace runtime {

// What list boxes and combo boxes share: the items, their data and the
// selected item.
class ListControl : public Control {
  public:
    int32_t ListCount() const { return int32_t(items_.size()); }
    // Adds at the end, at `index` (0 to ListCount), or in sorted place when
    // Sorted. Error 5 for an index outside that range.
    host::Status AddItem(std::u16string item, int32_t index = -1);
    host::Status RemoveItem(int32_t index);
    void Clear();
    // Item text; error 381 "Invalid property array index" outside the list.
    host::Result<std::u16string> List(int32_t index) const;
    host::Status SetList(int32_t index, std::u16string text);
    host::Result<int32_t> ItemData(int32_t index) const;
    host::Status SetItemData(int32_t index, int32_t data);
    int32_t NewIndex() const { return newIndex_; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value) { sorted_ = value; }
    int32_t ListIndex() const { return listIndex_; }
    // -1 clears the selection; a change raises Click. Error 380 "Invalid
    // property value" outside -1 to ListCount - 1.
    host::Status SetListIndex(int32_t index);
    // The first item, at or after `start` + 1 and wrapping around, whose text
    // begins with `prefix` (compared without regard to case); -1 when none.
    // An empty prefix finds no item. start -1 searches from the top.
    int32_t FindString(std::u16string_view prefix, int32_t start = -1) const;

    bool Focusable() const override { return true; }

  protected:
    ListControl(Form& form, std::u16string name, int16_t index);
    virtual void SelectionChanged() {}
    // The arrow, Home, End and page keys move the selection (`rows` items a
    // page); false for other keys or an empty list.
    bool MoveByKey(int16_t keyCode, int32_t rows);
    static constexpr int32_t kDroppedRows = 8;  // items a dropped combo list shows
    std::vector<std::u16string> items_;
    std::vector<int32_t> data_;
    int32_t listIndex_ = -1, newIndex_ = -1;
    bool sorted_ = false;
};

}  // namespace runtime
