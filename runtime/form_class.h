// The automation object of a form, and the creatable form "Desk.Form".
//
// Every form has exactly one such object. Created by programmatic name it
// owns a new form (and releasing it destroys the form); Form::Object() makes
// one for a form a C++ host owns, which the form keeps and which fails every
// call with error 91 "Object variable or With block variable not set" once
// the form is gone. Either way it has the members and events of a classic
// form, its controls collection, input from code and form files, so
// automation clients (Python, any late-bound host) and C++ hosts reach forms
// through it.
//
// Members: Name, Caption, Left, Top, Width, Height (twips), ScaleWidth,
// ScaleHeight, BackColor, Visible, hWnd, ActiveControl, Controls, Show,
// Hide, Unload, Refresh, SaveAsPng(path), LoadFile(path) (returns the
// warnings, one a line), SaveFile(path), Click(control), ClickAt(x, y) in
// pixels of the window, MouseDown / MouseUp (x, y[, button[, shift]]) and
// MouseMove(x, y[, buttons[, shift]]) in pixels of the window,
// PressKey(keyCode[, shift]), PressAccessKey(key), Type(text). Events: Load,
// Activate, Resize, Click, QueryUnload(Cancel, UnloadMode), Unload(Cancel),
// KeyDown(KeyCode, Shift), KeyPress(KeyAscii), MouseDown / MouseUp /
// MouseMove(Button, Shift, X, Y) with X and Y in twips of the client area;
// a handler that sets Cancel keeps the form loaded. The events are chained
// after the handlers a C++ host set in Form::events before the object was
// made; a handler set afterwards replaces the chained one.
//
// Controls: Count, LBound (0), Item(index from 0, or name) as the default member,
// Add(ProgID, Name[, Container]) for the standard controls by their classic
// names and any registered component control (error 727 when the name is
// in use, 711 for a class that is neither, each naming it), Remove(Name)
// for a control added by Add; error 91 once the form is gone.
//
// Threads: the thread that made the form, as for every form.
#pragma once

#include <memory>

#include "host/events.h"
#include "runtime/form.h"
#include "runtime/form_file.h"

namespace runtime {

class FormControls;

class FormClass : public host::DispatchObject<FormClass, host::IConnectionPointContainer> {
  public:
    // A new form owned by the object.
    FormClass();
    // The object of a form owned elsewhere (Form::Object()).
    explicit FormClass(Form* form);
    ~FormClass() override;
    static const host::InterfaceInfo& Interface();
    static const host::InterfaceInfo& Events();
    static const host::CoClassInfo* ClassInfo();
    static const host::GUID kClsid;

    // The form went away.
    void Detach();

    host::Result<std::u16string> Name();
    host::Result<std::u16string> Caption();
    host::Status SetCaption(std::u16string caption);
    host::Result<int32_t> Left();
    host::Status SetLeft(int32_t v);
    host::Result<int32_t> Top();
    host::Status SetTop(int32_t v);
    host::Result<int32_t> Width();
    host::Status SetWidth(int32_t v);
    host::Result<int32_t> Height();
    host::Status SetHeight(int32_t v);
    host::Result<int32_t> ScaleWidth();
    host::Result<int32_t> ScaleHeight();
    host::Result<int32_t> BackColor();
    host::Status SetBackColor(int32_t color);
    host::Result<bool> Visible();
    host::Result<int32_t> hWnd();
    host::Result<host::ComPtr<host::IDispatch>> ActiveControl();
    host::Result<host::ComPtr<host::IDispatch>> Controls();
    host::Status Show();
    host::Status Hide();
    host::Status Unload();
    host::Status Refresh();
    host::Status SaveAsPng(std::u16string path);
    host::Result<std::u16string> LoadFile(std::u16string path);
    host::Status SaveFile(std::u16string path);
    // Error 5 when the control is not one of this form's, or cannot take
    // the click (disabled or hidden).
    host::Status Click(host::ComPtr<host::IDispatch> control);
    host::Result<bool> ClickAt(int32_t x, int32_t y);
    // Mouse input as Form::Mouse; error 5 for a button other than 1, 2 or 4
    // (or, for a move, a mask of them).
    host::Result<bool> MouseDown(int32_t x, int32_t y, int16_t button, int16_t shift);
    host::Result<bool> MouseUp(int32_t x, int32_t y, int16_t button, int16_t shift);
    host::Result<bool> MouseMove(int32_t x, int32_t y, int16_t buttons, int16_t shift);
    host::Status PressKey(int16_t keyCode, int16_t shift);
    // Error 5 for a key that is not one character.
    host::Result<bool> PressAccessKey(std::u16string key);
    host::Status Type(std::u16string text);

    host::HRESULT FindConnectionPoint(const host::GUID& iid,
                                      host::IConnectionPoint** point) override;

  private:
    host::Result<bool> Mouse(Form::MouseAction action, int32_t x, int32_t y, int16_t buttons,
                             int16_t shift);
    void HookEvents();
    void Fire(host::DISPID id, std::span<host::Variant> args = {});
    std::unique_ptr<Form> owned_;  // null for a form owned elsewhere
    Form* form_;                   // null once the form is gone
    host::ComPtr<host::ConnectionPoint> events_;
    host::ComPtr<FormControls> controls_;
    std::unique_ptr<FormFile> rest_;  // what the last loaded file had besides the form
};

// The form's Controls collection.
class FormControls : public host::DispatchObject<FormControls> {
  public:
    explicit FormControls(Form* form) : form_(form) {}
    static const host::InterfaceInfo& Interface();
    // The form went away.
    void Detach() { form_ = nullptr; }
    host::Result<int32_t> Count();
    // Where positions start: 0.
    int32_t LBound() { return 0; }
    // By position from 0 in the order the controls were added (error 9
    // "Subscript out of range" outside), or by name (error 9 when none).
    host::Result<host::ComPtr<host::IDispatch>> Item(host::Variant index);
    host::Result<host::ComPtr<host::IDispatch>> Add(std::u16string progId, std::u16string name,
                                                    host::Variant container);
    host::Status Remove(std::u16string name);

  private:
    Form* form_;
    std::vector<Control*> added_;  // by Add: the ones Remove may take away
};

}  // namespace runtime
