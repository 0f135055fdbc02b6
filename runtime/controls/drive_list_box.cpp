// The drive list.
#include "runtime/controls/drive_list_box.h"

#include "runtime/controls/file_system.h"

namespace runtime {

// Fills a list of style 2 with the single entry kDrive and selects it, so SetDrive stores nothing:
// it accepts exactly that text and fails otherwise.
DriveListBox::DriveListBox(Form& form, std::u16string name, int16_t index)
    : ComboBox(form, std::move(name), index) {
    SetStyle(2);
    (void)AddItem(filesystem::kDrive);
    (void)SetListIndex(0);
}

host::Status DriveListBox::SetDrive(std::u16string_view drive) {
    if (drive != filesystem::kDrive) return host::RuntimeError(filesystem::kErrDeviceUnavailable);
    return {};
}

}  // namespace runtime
