// The command button: a push button, standard or graphical, that may be the
// form's default (Return) or cancel (Escape) button.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/controls/captioned_button.h"

namespace runtime {

class CommandButton : public CaptionedButton {
  public:
    CommandButton(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "CommandButton"; }
    // 0 standard, 1 graphical (shows Picture above the caption).
    int16_t Style() const { return style_; }
    void SetStyle(int16_t style);
    runtime::Picture* Picture() const { return picture_.get(); }
    void SetPicture(host::ComPtr<runtime::Picture> picture);
    // The button that Return clicks, and the one Escape clicks.
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value);
    bool Value() const { return value_; }
    // Setting True clicks the button, as a press would.
    void SetValue(bool value);

    void Paint(platform::HDC dc, int width, int height) override;
    void OnClick() override;
    bool WantsReturn() const override { return true; }
    bool ClickedByFormKey(int16_t keyCode) const override;

  private:
    int16_t style_ = 0;
    host::ComPtr<runtime::Picture> picture_;
    bool default_ = false, cancel_ = false, value_ = false;
};

}  // namespace runtime
