// The option button: one of a group (the option buttons of one container), of
// which at most one is selected; the arrow keys move within the group and
// Tab stops at the group once.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/controls/captioned_button.h"

namespace runtime {

class OptionButton : public CaptionedButton {
  public:
    OptionButton(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "OptionButton"; }
    bool Value() const { return value_; }
    // True clears the other option buttons of the same container and raises
    // Click.
    void SetValue(bool value);

    void Paint(platform::HDC dc, int width, int height) override;
    void OnClick() override;
    bool OnKey(int16_t keyCode, int16_t shift) override;
    // Not selected while another of its group is: the group is one stop.
    bool TabSkips() const override;

  private:
    bool value_ = false;
};

}  // namespace runtime
