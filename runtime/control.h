// The base of every control on a form: the properties all controls share
// (name, index in a control array, tag, enabled, visible, position and size in
// twips, tab order, colours, font, tool tip), its place in the form's
// container tree, focus, the events every control raises, and the hooks the
// form calls to paint the control and to deliver input to it.
//
// Threads: forms and their controls belong to the user-interface thread; no
// member is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/dispatch.h"
#include "platform/gfx/gdi.h"
#include "platform/handles.h"
#include "platform/messages.h"
#include "platform/result.h"
#include "runtime/font.h"

namespace runtime {

class Form;
class ControlObject;
class DataBinding;

// Virtual key codes of the keys the controls react to.
inline constexpr int16_t vbKeyBack = 8, vbKeyTab = 9, vbKeyReturn = 13, vbKeyEscape = 27,
                         vbKeySpace = 32, vbKeyPageUp = 33, vbKeyPageDown = 34, vbKeyEnd = 35,
                         vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39,
                         vbKeyDown = 40, vbKeyDelete = 46;
// Shift states: bits of the shift argument of key events.
inline constexpr int16_t vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4;

// OLE colours of the classic defaults.
inline constexpr platform::OLE_COLOR vbButtonFace = 0x8000000F, vbButtonText = 0x80000012,
                                     vbWindowBackground = 0x80000005, vbWindowText = 0x80000008;

// The colour a paint uses for an OLE colour; an invalid value paints black.
platform::COLORREF PaintColor(platform::OLE_COLOR color);

// The events every control may raise. A handler left empty is not called;
// by-reference arguments are read back after the call.
struct ControlEvents {
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> Change;
    std::function<void()> GotFocus;
    std::function<void()> LostFocus;
    std::function<void(int16_t& keyCode, int16_t shift)> KeyDown;
    std::function<void(int16_t& keyAscii)> KeyPress;
    std::function<void(int16_t& keyCode, int16_t shift)> KeyUp;
};

class Control {
  public:
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The type name of the control ("CommandButton", "ListBox", ...).
    virtual const char* TypeName() const = 0;

    Form& Parent() const { return form_; }
    // The control that contains this one (a frame, a picture box), or null
    // for the form itself.
    Control* Container() const { return container_; }
    // Only containers (frames, picture boxes) take other controls; false for
    // any other control or a container inside this one.
    bool SetContainer(Control* container);
    virtual bool IsContainer() const { return false; }
    // Where the children of a container start, in its own pixels.
    virtual platform::POINT ClientOrigin() const { return {0, 0}; }

    const std::u16string& Name() const { return name_; }
    int16_t Index() const { return index_; }  // -1 outside a control array
    const std::u16string& Tag() const { return tag_; }
    void SetTag(std::u16string tag) { tag_ = std::move(tag); }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Called after the Visible property or the form's visibility changed.
    virtual void VisibilityChanged() {}
    // Called after the Enabled property changed.
    virtual void EnabledChanged() {}
    // Enabled and visible, and so are all its containers.
    bool EffectivelyEnabled() const;
    bool EffectivelyVisible() const;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetLeft(int32_t v) { Move(v, top_, width_, height_); }
    void SetTop(int32_t v) { Move(left_, v, width_, height_); }
    void SetWidth(int32_t v) { Move(left_, top_, v, height_); }
    void SetHeight(int32_t v) { Move(left_, top_, width_, v); }
    // Negative sizes are taken as 0.
    virtual void Move(int32_t left, int32_t top, int32_t width, int32_t height);
    // The control's rectangle in pixels of the form's client area.
    platform::RECT PixelRect() const;

    int16_t TabIndex() const { return tabIndex_; }
    // Moves the control to this place in the tab order; the others keep their
    // order around it. Values beyond the end put it last.
    void SetTabIndex(int16_t index);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
    // Whether the control can hold the focus at all (buttons, boxes and
    // lists can; labels, frames and images cannot).
    virtual bool Focusable() const { return false; }
    bool CanFocus() const { return Focusable() && EffectivelyEnabled() && EffectivelyVisible(); }
    // Gives the control the focus. Error 5 "Invalid procedure call or
    // argument" when it is disabled, invisible or cannot take the focus.
    host::Status SetFocus();
    bool HasFocus() const;

    platform::OLE_COLOR BackColor() const { return backColor_; }
    void SetBackColor(platform::OLE_COLOR c);
    platform::OLE_COLOR ForeColor() const { return foreColor_; }
    void SetForeColor(platform::OLE_COLOR c);
    // The font shared with whoever set it (SetFont), or a clone (SetFontCopy).
    const host::ComPtr<runtime::Font>& Font() const { return font_; }
    void SetFont(host::ComPtr<runtime::Font> font);
    void SetFontCopy(const runtime::Font& font) { SetFont(font.Clone()); }
    const std::u16string& ToolTipText() const { return toolTip_; }
    void SetToolTipText(std::u16string text) { toolTip_ = std::move(text); }

    // The control as an automation object (its extender), made on first use.
    host::IDispatch* Object();
    // The component behind a hosted control; null for the standard controls.
    virtual host::IDispatch* InnerObject() const { return nullptr; }
    // The link to a data source of a control that can be bound to a field
    // (runtime/data_binding.h); null for the others.
    virtual DataBinding* Binding() { return nullptr; }

    // The control's window handle: null while the form has no window.
    platform::HWND hWnd() const { return hwnd_; }

    // Asks the form to paint again before its picture is next used.
    void Refresh();

    ControlEvents events;

    // ---- Called by the form ----
    // Paints the control into the context, whose origin is the control's
    // top-left corner, clipped to the control.
    virtual void Paint(platform::HDC dc, int width, int height) = 0;
    // A click by the user: the default raises Click.
    virtual void OnClick();
    // A click at a point of the control (pixels from its top-left corner):
    // the default is a click anywhere on it.
    virtual void OnClickAt(platform::POINT) { OnClick(); }
    // A key after KeyDown; true when the control used it.
    virtual bool OnKey(int16_t keyCode, int16_t shift);
    // A typed character after KeyPress.
    virtual void OnChar(char16_t c);
    // A mouse message (WM_MOUSEMOVE ... WM_MBUTTONUP) with the position in
    // pixels of the control; the standard controls take none.
    virtual void OnMouse(uint32_t /*message*/, platform::WPARAM /*wParam*/,
                         platform::LPARAM /*lParam*/) {}
    // The access key of the control's caption (0 for none) and what pressing
    // it does (the default: focus the next control in the tab order).
    virtual char16_t AccessKey() const { return 0; }
    // Whether the key (folded to lower case) is one of the control's access
    // keys: by default the access key of its caption.
    virtual bool HasAccessKey(char16_t folded) const;
    virtual void OnAccessKey(char16_t key);
    // Whether the control runs Return or Escape itself instead of the
    // form's default and cancel buttons.
    virtual bool WantsReturn() const { return false; }
    // Whether Return (the default button) or Escape (the cancel button)
    // pressed anywhere on the form clicks this control.
    virtual bool ClickedByFormKey(int16_t /*keyCode*/) const { return false; }
    // Whether Tab passes over the control although it could take the focus
    // (a group of option buttons is one stop).
    virtual bool TabSkips() const { return false; }
    // The form made the control's window (hWnd() is set).
    virtual void WindowCreated() {}
    // The window timer the control set (Form::SetControlTimer) elapsed.
    virtual void OnWindowTimer() {}
    // An ambient property of the form changed (user mode, colours, font).
    virtual void AmbientChanged(host::DISPID /*id*/) {}

  protected:
    Control(Form& form, std::u16string name, int16_t index);
    // Stores a property's new value and asks for a repaint.
    template <class T, class V>
    void Assign(T& member, V&& value) {
        member = std::forward<V>(value);
        Refresh();
    }
    void Raise(const std::function<void()>& handler) {
        if (handler) handler();
    }
    // Selects font and colours for a paint and fills the background.
    void BeginPaint(platform::HDC dc, int width, int height, bool fill);
    platform::HFONT FontHandle();
    // The size of text in the control's font: DrawText's DT_CALCRECT in a
    // rectangle `maxWidth` pixels wide.
    platform::SIZE MeasureText(std::u16string_view text, unsigned format, int maxWidth);
    // The height of one line of text in the control's font.
    int LineHeight() { return MeasureText(u"Xg", platform::DT_SINGLELINE, 1000).cy; }
    // Text of the paint in the control's fore colour.
    void Ink(platform::HDC dc) const;

  private:
    friend class Form;
    Form& form_;
    Control* container_ = nullptr;
    std::u16string name_;
    int16_t index_;
    std::u16string tag_, toolTip_;
    bool enabled_ = true, visible_ = true, tabStop_ = true;
    int32_t left_ = 0, top_ = 0, width_ = 1215, height_ = 495;
    int16_t tabIndex_ = 0;
    platform::OLE_COLOR backColor_ = vbButtonFace, foreColor_ = vbButtonText;
    host::ComPtr<runtime::Font> font_;
    platform::HWND hwnd_ = nullptr;
    host::ComPtr<ControlObject> object_;
};

}  // namespace runtime
