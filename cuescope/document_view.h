// The event list document as a person at the environment sees it: its
// surface with the combo box "cmbControls", the list "lstTabIndex" and the
// timer "tmr". Programs that play the person's part (the eventlist program,
// the tests) ask the document object for this interface; the add-in itself
// never uses it.
#pragma once

#include "host/com.h"
#include "runtime/form.h"

namespace cuescope {

struct IEventListView : host::IUnknown {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{8E2B4C71-0F3A-4D6E-B519-7C0A2E9F4D38}");
        return iid;
    }
    virtual runtime::Form& Surface() = 0;

  protected:
    ~IEventListView() = default;
};

}  // namespace cuescope
