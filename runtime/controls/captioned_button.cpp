// Push buttons, check boxes and option buttons share a caption whose "&" marks.
#include "runtime/controls/captioned_button.h"

#include "platform/text.h"
#include "runtime/form.h"

namespace runtime {

using namespace platform;

void CaptionedButton::SetCaption(std::u16string caption) {
    Assign(caption_, std::move(caption));
}

bool CaptionedButton::OnKey(int16_t keyCode, int16_t) {
    if (keyCode != vbKeySpace) return false;
    OnClick();
    return true;
}

char16_t CaptionedButton::AccessKey() const {
    return MnemonicOf(caption_);
}

void CaptionedButton::OnAccessKey(char16_t) {
    if (CanFocus()) (void)Parent().SetFocusTo(this);
    OnClick();
}

}  // namespace runtime
