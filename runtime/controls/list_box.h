// The list box: a scrolling list of items with one selected.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/controls/list_control.h"

namespace runtime {

class ListBox : public ListControl {
  public:
    ListBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "ListBox"; }
    // The first item shown; kept within the list.
    int32_t TopIndex() const { return topIndex_; }
    void SetTopIndex(int32_t index);
    // Items that fit in the box at once.
    int32_t VisibleRows();
    // A click on the item at `index` (selects it, then raises Click).
    host::Status ClickItem(int32_t index);

    void Paint(platform::HDC dc, int width, int height) override;
    bool OnKey(int16_t keyCode, int16_t shift) override;

  private:
    void SelectionChanged() override;
    int32_t topIndex_ = 0;
};

}  // namespace runtime
