// The image control: a picture, at its own size or stretched.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control.h"

namespace runtime {

class Image : public Control {
  public:
    Image(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Image"; }
    runtime::Picture* Picture() const { return picture_.get(); }
    // Without Stretch the image takes the picture's size.
    void SetPicture(host::ComPtr<runtime::Picture> picture);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int16_t style);
    void Paint(platform::HDC dc, int width, int height) override;

  private:
    void Fit();
    host::ComPtr<runtime::Picture> picture_;
    bool stretch_ = false;
    int16_t borderStyle_ = 0;
};

}  // namespace runtime
