// Push buttons, check boxes and option buttons share a caption whose "&" marks
// the access key, the focus, Space as a click, and the access key as focus
// and click.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control.h"

namespace runtime {

// What the buttons share: a caption whose "&" marks the access key, the
// focus, Space as a click, and the access key as focus and click.
class CaptionedButton : public Control {
  public:
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    bool Focusable() const override { return true; }
    bool OnKey(int16_t keyCode, int16_t shift) override;
    char16_t AccessKey() const override;
    void OnAccessKey(char16_t key) override;

  protected:
    using Control::Control;

  private:
    std::u16string caption_;
};

}  // namespace runtime
