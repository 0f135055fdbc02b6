// The drive list: a drop-down list of the platform's drives with the
// current one chosen. This platform has one tree, so the list holds "/".
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include "host/errors.h"
#include "runtime/controls.h"

namespace runtime {

class DriveListBox : public ComboBox {
  public:
    DriveListBox(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "DriveListBox"; }
    std::u16string Drive() const { return Text(); }
    // Error 68 "Device unavailable" for a drive the platform does not have.
    host::Status SetDrive(std::u16string_view drive);
};

}  // namespace runtime
