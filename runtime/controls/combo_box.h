// The combo box: a drop-down combo, a simple combo or a drop-down list.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/controls/list_control.h"
#include "runtime/data_binding.h"

namespace runtime {

class ComboBox : public ListControl {
  public:
    ComboBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "ComboBox"; }
    // 0 drop-down combo, 1 simple combo, 2 drop-down list.
    int16_t Style() const { return style_; }
    void SetStyle(int16_t style);
    // The text of the edit part (the selected item for a drop-down list).
    const std::u16string& Text() const { return text_; }
    // Raises Change. A drop-down list only takes the text of an item (error
    // 383 "'Text' property is read-only" otherwise) and selects it.
    host::Status SetText(std::u16string text);

    void Paint(platform::HDC dc, int width, int height) override;
    // A click opens the list; Click is raised only when an item is chosen.
    void OnClick() override {}
    bool OnKey(int16_t keyCode, int16_t shift) override;
    void OnChar(char16_t c) override;
    // Bound to a field, the combo box shows and edits its value as Text; a
    // drop-down list shows no item for a value that is none of its items.
    DataBinding* Binding() override { return &binding_; }

  private:
    void SelectionChanged() override;
    int16_t style_ = 0;
    std::u16string text_;
    DataBinding binding_;
};

}  // namespace runtime
