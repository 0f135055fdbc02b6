// The picture box: a picture in a sunken box, a container of other controls.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control.h"

namespace runtime {

class PictureBox : public Control {
  public:
    PictureBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "PictureBox"; }
    runtime::Picture* Picture() const { return picture_.get(); }
    void SetPicture(host::ComPtr<runtime::Picture> picture);
    // AutoSize fits the box to its picture and border.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int16_t BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single (3-D)
    void SetBorderStyle(int16_t style);
    bool IsContainer() const override { return true; }
    platform::POINT ClientOrigin() const override;
    bool Focusable() const override { return true; }
    void Paint(platform::HDC dc, int width, int height) override;

  private:
    void Fit();
    int Border() const { return borderStyle_ == 1 ? 2 : 0; }
    host::ComPtr<runtime::Picture> picture_;
    bool autoSize_ = false;
    int16_t borderStyle_ = 1;
};

}  // namespace runtime
