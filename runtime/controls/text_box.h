// The text box: single- or multi-line text edited from keys and code, with
// a selection, a length limit and a password character.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/control.h"
#include "runtime/data_binding.h"

namespace runtime {

class TextBox : public Control {
  public:
    TextBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "TextBox"; }
    const std::u16string& Text() const { return text_; }
    // Raises Change when the text differs; cut to MaxLength when one is set.
    void SetText(std::u16string text);
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool value);
    bool Locked() const { return locked_; }
    void SetLocked(bool value) { locked_ = value; }
    int32_t MaxLength() const { return maxLength_; }  // 0: no limit
    void SetMaxLength(int32_t value);
    char16_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char16_t c);
    int16_t Alignment() const { return alignment_; }
    void SetAlignment(int16_t alignment);
    int16_t BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single (3-D)
    void SetBorderStyle(int16_t style);
    int16_t ScrollBars() const { return scrollBars_; }  // 0 none, 1 horizontal, 2 vertical, 3 both
    void SetScrollBars(int16_t value);
    // The selection: start (0 = before the first character) and length.
    int32_t SelStart() const { return selStart_; }
    void SetSelStart(int32_t start);
    int32_t SelLength() const { return selLength_; }
    void SetSelLength(int32_t length);
    std::u16string SelText() const;
    // Replaces the selection (Locked does not apply to code).
    void SetSelText(std::u16string_view text);

    void Paint(platform::HDC dc, int width, int height) override;
    bool Focusable() const override { return true; }
    bool OnKey(int16_t keyCode, int16_t shift) override;
    void OnChar(char16_t c) override;
    bool WantsReturn() const override { return multiLine_; }
    // Bound to a field, the box shows and edits its value as text.
    DataBinding* Binding() override { return &binding_; }

  private:
    void Replace(std::u16string_view with);
    std::u16string text_;
    bool multiLine_ = false, locked_ = false;
    int32_t maxLength_ = 0, selStart_ = 0, selLength_ = 0;
    char16_t passwordChar_ = 0;
    int16_t alignment_ = 0, borderStyle_ = 1, scrollBars_ = 0;
    DataBinding binding_;
};

}  // namespace runtime
