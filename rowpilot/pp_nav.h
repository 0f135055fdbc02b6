// PpNav: the navigation bar's property page, "Instructions to use ". It has
// nothing to edit: it shows how the bar reads the flag letters of the form's
// controls, with four of the bar's button pictures beside the heading.
#pragma once

#include "runtime/property_page.h"

namespace rowpilot {

class PpNav : public runtime::PropertyPage {
  public:
    PpNav();
    // The page's texts in their order, the heading first.
    static const std::vector<std::u16string>& Texts();

  protected:
    void Fill(runtime::Dialog&, host::IDispatch*) override {}
    void AfterFill(runtime::Dialog& dialog) override;
    void Store(runtime::Dialog&, host::IDispatch*) override {}
};

}  // namespace rowpilot
