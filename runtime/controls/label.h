// The label: a caption that cannot take the focus; its access key passes
// the focus to the next control in the tab order.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control.h"
#include "runtime/data_binding.h"

namespace runtime {

class Label : public Control {
  public:
    Label(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Label"; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    int16_t Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
    void SetAlignment(int16_t alignment);
    int16_t BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single
    void SetBorderStyle(int16_t style);
    int16_t BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
    void SetBackStyle(int16_t style);
    bool UseMnemonic() const { return useMnemonic_; }
    void SetUseMnemonic(bool value);
    // AutoSize fits the label's size to its caption (width too, unless
    // WordWrap).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

    void Paint(platform::HDC dc, int width, int height) override;
    char16_t AccessKey() const override;
    // Bound to a field, the label shows its value as its caption.
    DataBinding* Binding() override { return &binding_; }

  private:
    void Fit();
    std::u16string caption_;
    int16_t alignment_ = 0, borderStyle_ = 0, backStyle_ = 1;
    bool useMnemonic_ = true, autoSize_ = false, wordWrap_ = false;
    DataBinding binding_;
};

}  // namespace runtime
