// A placeholder for a control whose class is not known here: it keeps the
// control's block from the form file (class, name, every property and the
// controls inside) so that saving writes it back unchanged, sits at the
// control's place and shows a grey box with its name and class.
//
// Threads: the user-interface thread only, as for every control.
#pragma once

#include "runtime/control.h"
#include "runtime/form_file.h"

namespace runtime {

class Placeholder : public Control {
  public:
    Placeholder(Form& form, std::u16string name, int16_t index);
    const char* TypeName() const override { return "Placeholder"; }
    const FormNode& Node() const { return node_; }
    void SetNode(FormNode node) { node_ = std::move(node); }
    void Paint(platform::HDC dc, int width, int height) override;

  private:
    FormNode node_;
};

}  // namespace runtime
