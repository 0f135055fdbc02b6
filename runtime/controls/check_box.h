// The check box: unchecked, checked or grayed, its box left or right of the
// caption.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/controls/captioned_button.h"
#include "runtime/data_binding.h"

namespace runtime {

class CheckBox : public CaptionedButton {
  public:
    CheckBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "CheckBox"; }
    int16_t Value() const { return value_; }  // 0 unchecked, 1 checked, 2 grayed
    // A change raises Click; error 380 "Invalid property value" outside 0 to 2.
    host::Status SetValue(int16_t value);
    int16_t Alignment() const { return alignment_; }  // 0 box left, 1 box right
    void SetAlignment(int16_t alignment);

    void Paint(platform::HDC dc, int width, int height) override;
    void OnClick() override;
    // Bound to a field, the box is checked for a value other than 0 and
    // writes 1 or 0 (Null when grayed).
    DataBinding* Binding() override { return &binding_; }

  private:
    int16_t value_ = 0, alignment_ = 0;
    DataBinding binding_;
};

}  // namespace runtime
