// The creatable form, "Desk.Form": a form owned by its automation object,
// with the members and events of a classic form, its controls collection,
// input from code and form files. Automation clients (Python, any late-bound
// host) and C++ hosts reach forms through it.
//
// Members: Caption, Left, Top, Width, Height (twips), ScaleWidth,
// ScaleHeight, BackColor, Visible, hWnd, ActiveControl, Controls, Show,
// Hide, Unload, Refresh, SaveAsPng(path), LoadFile(path) (returns the
// warnings, one a line), SaveFile(path), Click(control), ClickAt(x, y) in
// pixels of the window, PressKey(keyCode[, shift]), PressAccessKey(key),
// Type(text). Events: Load, Activate, Resize, Click, QueryUnload(Cancel,
// UnloadMode), Unload(Cancel), KeyDown(KeyCode, Shift), KeyPress(KeyAscii);
// a handler that sets Cancel keeps the form loaded.
//
// Controls: Count, LBound (0), Item(index from 0, or name) as the default member,
// Add(ProgID, Name[, Container]) for the standard controls by their classic
// names and any registered component control (error 727 when the name is
// in use, 711 for a class that is neither, each naming it), Remove(Name)
// for a control added by Add.
//
// Threads: the thread that made the object, as for every form.
#pragma once

#include <memory>

#include "host/events.h"
#include "runtime/form.h"
#include "runtime/form_file.h"

namespace runtime {

class FormControls;

class FormClass : public host::DispatchObject<FormClass, host::IConnectionPointContainer> {
  public:
    FormClass();
    ~FormClass() override;
    static const host::InterfaceInfo& Interface();
    static const host::InterfaceInfo& Events();
    static const host::CoClassInfo* ClassInfo();
    static const host::GUID kClsid;

    Form& TheForm() { return *form_; }

    std::u16string Caption() { return form_->Caption(); }
    void SetCaption(std::u16string caption) { form_->SetCaption(std::move(caption)); }
    int32_t Left() { return form_->Left(); }
    void SetLeft(int32_t v) { form_->Move(v, form_->Top(), form_->Width(), form_->Height()); }
    int32_t Top() { return form_->Top(); }
    void SetTop(int32_t v) { form_->Move(form_->Left(), v, form_->Width(), form_->Height()); }
    int32_t Width() { return form_->Width(); }
    void SetWidth(int32_t v) { form_->Move(form_->Left(), form_->Top(), v, form_->Height()); }
    int32_t Height() { return form_->Height(); }
    void SetHeight(int32_t v) { form_->Move(form_->Left(), form_->Top(), form_->Width(), v); }
    int32_t ScaleWidth() { return form_->ScaleWidth(); }
    int32_t ScaleHeight() { return form_->ScaleHeight(); }
    int32_t BackColor() { return int32_t(form_->BackColor()); }
    void SetBackColor(int32_t color) { form_->SetBackColor(platform::OLE_COLOR(color)); }
    bool Visible() { return form_->Visible(); }
    int32_t hWnd();
    host::ComPtr<host::IDispatch> ActiveControl();
    host::ComPtr<host::IDispatch> Controls();
    void Show() { form_->Show(); }
    void Hide() { form_->Hide(); }
    void Unload() { (void)form_->Unload(); }
    void Refresh() { form_->Invalidate(); }
    host::Status SaveAsPng(std::u16string path);
    host::Result<std::u16string> LoadFile(std::u16string path);
    host::Status SaveFile(std::u16string path);
    // Error 5 when the control is not one of this form's, or cannot take
    // the click (disabled or hidden).
    host::Status Click(host::ComPtr<host::IDispatch> control);
    bool ClickAt(int32_t x, int32_t y);
    void PressKey(int16_t keyCode, int16_t shift) { form_->PressKey(keyCode, shift); }
    // Error 5 for a key that is not one character.
    host::Result<bool> PressAccessKey(std::u16string key);
    void Type(std::u16string text) { form_->Type(text); }

    host::HRESULT FindConnectionPoint(const host::GUID& iid,
                                      host::IConnectionPoint** point) override;

  private:
    void Fire(host::DISPID id, std::span<host::Variant> args = {});
    std::unique_ptr<Form> form_;
    host::ComPtr<host::ConnectionPoint> events_;
    host::ComPtr<FormControls> controls_;
    std::unique_ptr<FormFile> rest_;  // what the last loaded file had besides the form
};

// The form's Controls collection.
class FormControls : public host::DispatchObject<FormControls> {
  public:
    explicit FormControls(Form& form) : form_(form) {}
    static const host::InterfaceInfo& Interface();
    int32_t Count() { return int32_t(form_.Controls().size()); }
    // Where positions start: 0.
    int32_t LBound() { return 0; }
    // By position from 0 in the order the controls were added (error 9
    // "Subscript out of range" outside), or by name (error 9 when none).
    host::Result<host::ComPtr<host::IDispatch>> Item(host::Variant index);
    host::Result<host::ComPtr<host::IDispatch>> Add(std::u16string progId, std::u16string name,
                                                    host::Variant container);
    host::Status Remove(std::u16string name);

  private:
    Form& form_;
    std::vector<Control*> added_;  // by Add: the ones Remove may take away
};

}  // namespace runtime
