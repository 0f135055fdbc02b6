// Forms of the host run time: a window with a caption and a client area
// sized in twips, an ordered collection of controls with control arrays, the
// load / show / unload life cycle, focus and tab order, input from code
// (clicks, keys, access keys, typing) delivered as a person's would be,
// popup menus, and a picture of the whole window in the classic look that
// can be saved as PNG.
//
// Headless by default: a form paints into its own bitmap; a display backend
// can show that bitmap. Message boxes and about boxes go through the one
// message-box service (platform/msgbox.h).
//
// Threads: a form and its controls belong to the user-interface thread that
// made them; no member is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dispatch.h"
#include "platform/gfx/gdi.h"
#include "platform/result.h"
#include "platform/window.h"
#include "runtime/control.h"
#include "runtime/menu.h"

namespace runtime {

class FormClass;

struct FormEvents {
    std::function<void()> Load;
    std::function<void()> Activate;
    std::function<void()> Resize;
    std::function<void()> Click;
    // cancel: set non-zero to keep the form loaded.
    std::function<void(int16_t& cancel, int16_t unloadMode)> QueryUnload;
    std::function<void(int16_t& cancel)> Unload;
    std::function<void(int16_t& keyCode, int16_t shift)> KeyDown;
    std::function<void(int16_t& keyAscii)> KeyPress;
    // Mouse messages of the form's window: button (1 left, 2 right, 4
    // middle), shift state, position in twips.
    std::function<void(int16_t button, int16_t shift, float x, float y)> MouseDown;
    std::function<void(int16_t button, int16_t shift, float x, float y)> MouseUp;
    std::function<void(int16_t button, int16_t shift, float x, float y)> MouseMove;
    // Draws on the client area (origin at its top-left) after the
    // background and before the controls.
    std::function<void(platform::HDC dc)> Paint;
};

class Form {
  public:
    explicit Form(std::u16string name = u"Form1");
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::u16string& Name() const { return name_; }
    const std::u16string& Caption() const { return caption_; }
    void SetCaption(std::u16string caption);
    // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog.
    int16_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(int16_t style);
    // Outer position and size in twips (frame and caption included).
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const;
    int32_t Height() const;
    void Move(int32_t left, int32_t top, int32_t width, int32_t height);
    // The client area in twips.
    int32_t ScaleWidth() const { return clientWidth_; }
    int32_t ScaleHeight() const { return clientHeight_; }
    void SetClientSize(int32_t width, int32_t height);
    platform::OLE_COLOR BackColor() const { return backColor_; }
    void SetBackColor(platform::OLE_COLOR color);
    const host::ComPtr<runtime::Font>& Font() const { return font_; }
    void SetFont(host::ComPtr<runtime::Font> font);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool value) { keyPreview_ = value; }
    platform::HWND hWnd() const { return hwnd_; }
    // The form's automation object (runtime/form_class.h): the one that owns
    // the form, or one made on first use that the form keeps.
    host::IDispatch* Object();
    // The ambient user mode of the form's component controls: true at run
    // time, false while the form is being designed.
    bool UserMode() const { return userMode_; }
    void SetUserMode(bool userMode);

    // ---- Controls ----
    // Adds a control of type T (a standard control or any Control subclass
    // constructed from (Form&, name, index)). Index -1 makes a single
    // control; 0 and above make an element of the control array `name`.
    // Error 360 "Object already loaded" when that name and index exist,
    // error 5 when a single control and an array would share the name.
    template <class T>
    host::Result<T*> Add(std::u16string name, int16_t index = -1, Control* container = nullptr) {
        auto check = CheckNewName(name, index, container);
        if (!check) return check.error();
        auto control = std::make_unique<T>(*this, std::move(name), index);
        T* raw = control.get();
        Adopt(std::move(control), container);
        return raw;
    }
    // Removes a control of an array (error 5 for a single control or one in
    // use as a container; error 340 "Control array element 'n' doesn't exist"
    // when there is none).
    host::Status Remove(std::u16string_view name, int16_t index);
    // Removes any control (single or of an array) that contains no other;
    // error 5 otherwise.
    host::Status RemoveControl(Control* target);
    // The controls in the order they were added.
    std::vector<Control*> Controls() const;
    // A single control, or one element of an array; null when absent.
    Control* Find(std::u16string_view name, int16_t index = -1) const;
    template <class T>
    T* Get(std::u16string_view name, int16_t index = -1) const {
        return dynamic_cast<T*>(Find(name, index));
    }
    // The elements of a control array, by index.
    std::vector<Control*> Array(std::u16string_view name) const;
    // The controls in tab order.
    std::vector<Control*> TabOrder() const;

    // ---- Life cycle ----
    bool Loaded() const { return loaded_; }
    bool Visible() const { return visible_; }
    // Load raises Load once; Show loads if needed, shows, raises Activate
    // and puts the focus on the first control in tab order.
    void Load();
    void Show();
    void Hide();
    // Raises QueryUnload and Unload; false when either cancelled.
    bool Unload();

    // ---- Focus ----
    Control* ActiveControl() const { return active_; }
    // Moves the focus (raising LostFocus and GotFocus); error 5 when the
    // control cannot take it.
    host::Status SetFocusTo(Control* control);
    // The next (or previous) control that takes the focus by Tab.
    Control* NextInTabOrder(Control* from, bool backwards) const;

    // ---- Input from code ----
    // A mouse click on the control: ignored (false) when it is disabled or
    // hidden; otherwise focus as a click gives it, then the control's click,
    // at the point `at` of the control (pixels) when one is given.
    bool Click(Control& control, std::optional<platform::POINT> at = std::nullopt);
    // A mouse click at a point of the window (pixels from its top-left
    // corner, frame included): false when the point lies outside the
    // window's region (the click goes to what lies behind); otherwise the
    // topmost visible control under it is clicked as by Click, or the
    // form's Click is raised when the point is on the client area alone.
    bool ClickAt(int x, int y);
    // The topmost visible control at a point of the client area (pixels), or
    // null.
    Control* ControlAt(int x, int y) const;
    // Mouse input at a point of the window (pixels as for ClickAt): a press
    // or release of `buttons` (1 left, 2 right, 4 middle: one of them), or a
    // move with `buttons` held (any mask of them), with the shift state. It
    // goes where a person's would: to the topmost visible control under the
    // point (Control::OnMouse), or to the form's MouseDown, MouseUp or
    // MouseMove with the position in twips of the client area (a release of
    // the left button then raises the form's Click). False when the point
    // lies outside the window's region or client area.
    enum class MouseAction { Down, Up, Move };
    bool Mouse(MouseAction action, int x, int y, int16_t buttons, int16_t shift = 0);
    // A key press (KeyDown, the control's own handling, Tab, Return,
    // Escape, KeyUp) to the focused control, or the form when none.
    void PressKey(int16_t keyCode, int16_t shift = 0);
    // Alt + letter: the first control in tab order with that access key
    // acts; false when none has it.
    bool PressAccessKey(char16_t letter);
    // Typed text: each character as KeyPress to the focused control ("\r"
    // presses Return, "\t" Tab, "\b" Backspace).
    void Type(std::u16string_view text);
    // A menu of the form (its menu bar and popup menus).
    Menu& AddMenu(std::u16string name, std::u16string caption);
    Menu* FindMenu(std::u16string_view name) const;
    const std::vector<host::ComPtr<Menu>>& Menus() const { return menus_; }
    // Shows a popup menu and runs the chosen item's Click.
    void PopupMenu(Menu& menu, uint32_t flags = 0, std::optional<int32_t> x = std::nullopt,
                   std::optional<int32_t> y = std::nullopt, const Menu* defaultItem = nullptr);

    // ---- Picture ----
    // The client area's origin inside the window picture.
    platform::POINT ClientOriginPixels() const;
    // Paints the window (frame, caption, client area and every visible
    // control) into the form's bitmap and returns it; owned by the form.
    platform::HBITMAP Picture();
    platform::Status SaveAsPng(const std::string& path);
    // Marks the picture as out of date (controls call it when they change);
    // on a display the window is painted again once the thread pumps.
    void Invalidate();
    // Starts or restarts the control's window timer with this interval in
    // milliseconds, or stops it for 0; each elapse calls the control's
    // OnWindowTimer while the thread pumps messages. Nothing while the form
    // has no window (WindowCreated tells the control when it has one).
    void SetControlTimer(Control& control, uint32_t intervalMs);

    FormEvents events;

  private:
    friend class Control;
    friend class FormClass;
    // The point of the client area (pixels) under a point of the window, or
    // nothing outside the window's region or client area.
    std::optional<platform::POINT> ClientPoint(int x, int y) const;
    host::Status CheckNewName(std::u16string_view name, int16_t index, Control* container) const;
    void Adopt(std::unique_ptr<Control> control, Control* container);
    void MoveTabIndex(Control* control, int16_t index);
    void PaintOutsideRegion();
    void PaintTree(platform::HDC dc, Control* container, platform::POINT origin,
                   const platform::RECT& clip);
    void CreateWindows();
    void CreateControlWindow(Control* control);
    void DestroyWindows();
    // The form's events for a mouse message at a point of the client area.
    void OnMouseMessage(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
    // Mouse and key messages that a display sends the form's window: the
    // position in window pixels, keys as virtual-key codes and characters.
    void OnDisplayMouse(uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);
    void OnDisplayKey(uint32_t message, char16_t code);
    static platform::LRESULT WindowProc(platform::HWND window, uint32_t message,
                                        platform::WPARAM wParam, platform::LPARAM lParam);
    int FrameWidth() const;
    int CaptionHeight() const;

    std::u16string name_, caption_;
    int16_t borderStyle_ = 2;
    int32_t left_ = 0, top_ = 0, clientWidth_ = 4680, clientHeight_ = 3195;
    platform::OLE_COLOR backColor_ = vbButtonFace;
    host::ComPtr<runtime::Font> font_;
    bool userMode_ = true, paintedShaped_ = false;
    bool keyPreview_ = false, loaded_ = false, visible_ = false, dirty_ = true;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Control*> tabOrder_;
    std::vector<host::ComPtr<Menu>> menus_;
    FormClass* object_ = nullptr;         // see Object()
    host::ComPtr<FormClass> madeObject_;  // the object when the form made it
    Control* active_ = nullptr;
    // The control a person pressed the left button on; only compared with
    // the control under the release, never used (it may be gone by then).
    const Control* pressed_ = nullptr;
    platform::HWND hwnd_ = nullptr;
    platform::HBITMAP bitmap_ = nullptr;
};

// The standard about box: a message box with the title "About " + the
// program's title and the given text, answered by the message-box service.
void ShowAbout(std::u16string_view appTitle, std::u16string_view text);

// The run time's error box for an error nothing handled: "Run-time error
// 'n':", an empty line and the description, with an OK button.
void ShowRuntimeError(platform::HWND owner, const host::AutomationError& error);

}  // namespace runtime
