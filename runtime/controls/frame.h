// The frame: a captioned group box that contains other controls.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control.h"

namespace runtime {

class Frame : public Control {
  public:
    Frame(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Frame"; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    bool IsContainer() const override { return true; }
    void Paint(platform::HDC dc, int width, int height) override;
    char16_t AccessKey() const override;

  private:
    std::u16string caption_;
};

}  // namespace runtime
