// The development environment's object model, as add-ins see it: the `VBE`
// object with its command bars, windows (tool windows hosting a document
// object made by programmatic name, code windows), events, add-in list and
// projects, the selected component, the display model and run mode.
//
// The environment owns a top-level window (`MainWindow`); every window of the
// model is a child of it, so following parents from any of them ends there.
// System key-down messages (0x0104) the main window receives are kept in
// order (`MenuKeys`): they stand for the menu access keys the environment
// would act on.
//
// What lies above this layer comes in through VbeOptions: the maker of the
// tool windows' document objects (by programmatic name, through the host's
// class registry) and the reader of the clipboard's picture.
//
// Failures carry the host run time's error numbers: 9 "Subscript out of
// range" for an index or name that names nothing, 5 "Invalid procedure call
// or argument" for other bad arguments, 429 "ActiveX component can't create
// object" when no document object can be made.
//
// Threads: the environment and every object reached from it belong to the
// thread that made it (its user-interface thread) and take no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ide/code_module.h"
#include "platform/ide/command_bars.h"
#include "platform/ide/events.h"
#include "platform/ide/project.h"
#include "platform/result.h"
#include "platform/window.h"

namespace ide {

class AddIn;
class EventHub;
class Window;

// The document object a tool window hosts, as the environment holds it. The
// layer that makes it keeps the real object behind this (an automation
// object); the environment only tells it the size of its window.
class ToolDocument {
  public:
    virtual ~ToolDocument() = default;
    // The tool window's client area changed to this size (twips).
    virtual void Resized(int32_t widthTwips, int32_t heightTwips) = 0;
};

// Makes the document object of programmatic name `progId` for `window`
// (whose hWnd is the parent of the document's own window); an error tells
// why it cannot be made.
using DocumentMaker = std::function<platform::Result<std::shared_ptr<ToolDocument>>(
    std::u16string_view progId, Window& window)>;
// The picture on the clipboard, or nullopt when it holds none.
using ClipboardPictureReader = std::function<std::optional<Face>()>;

struct VbeOptions {
    DocumentMaker makeDocument;
    ClipboardPictureReader clipboardPicture;
};

// Window types as the environment numbers them.
enum class WindowType : int32_t { CodeWindow = 0, Designer = 1, ToolWindow = 15 };

class Window : public std::enable_shared_from_this<Window> {
  public:
    // Made by Windows::CreateToolWindow and by code panes.
    Window(Vbe& vbe, WindowType type, std::u16string caption);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Vbe& VBE() const { return vbe_; }
    WindowType Type() const { return type_; }
    const std::u16string& Caption() const { return caption_; }
    platform::HWND hWnd() const { return hwnd_; }
    // The tool window's document (null for other windows).
    const std::shared_ptr<ToolDocument>& Document() const { return document_; }

    bool Visible() const;
    void SetVisible(bool visible);
    // Gives the window the keyboard focus (making it visible first).
    void SetFocus();
    // Sizes the client area (twips) and tells the document.
    void SetSize(int32_t widthTwips, int32_t heightTwips);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

  private:
    friend class Windows;
    Vbe& vbe_;
    WindowType type_;
    std::u16string caption_;
    platform::HWND hwnd_;
    std::shared_ptr<ToolDocument> document_;
    int32_t width_;
    int32_t height_;
};

class Windows {
  public:
    explicit Windows(Vbe& vbe) : vbe_(vbe) {}
    // The tool windows, in the order they were made.
    int32_t Count() const;
    platform::Result<std::shared_ptr<Window>> Item(int32_t index) const;
    // A hidden tool window with `caption`, owned by `addIn`, hosting the
    // document object made from `progId` (also given back in `docObj`);
    // `positionId` ({GUID} text) names where the environment remembers its
    // docking position. Error 5 for an empty programmatic name or a malformed
    // position identifier, 429 (or the maker's own error) when the document
    // cannot be made; nothing is created then.
    platform::Result<std::shared_ptr<Window>> CreateToolWindow(
        AddIn& addIn, std::u16string_view progId, std::u16string_view caption,
        std::u16string_view positionId, std::shared_ptr<ToolDocument>& docObj);
    // Lets go of a tool window (it is hidden and leaves the list).
    void Remove(Window& window);

  private:
    Vbe& vbe_;
    std::vector<std::shared_ptr<Window>> list_;
};

class AddIn {
  public:
    AddIn(std::u16string progId, std::u16string description)
        : progId_(std::move(progId)), description_(std::move(description)) {}
    const std::u16string& ProgId() const { return progId_; }
    const std::u16string& Description() const { return description_; }
    // Whether the add-in is loaded (connected).
    bool Connect() const { return connected_; }
    void SetConnect(bool connected) { connected_ = connected; }

  private:
    std::u16string progId_;
    std::u16string description_;
    bool connected_ = false;
};

// The add-ins the environment lists, in the order they were registered.
class Addins {
  public:
    int32_t Count() const { return static_cast<int32_t>(list_.size()); }
    platform::Result<AddIn*> Item(int32_t index) const;
    // By programmatic name, without regard to case.
    platform::Result<AddIn*> Item(std::u16string_view progId) const;
    // Lists an add-in; one with the same programmatic name is replaced
    // (error 5 for an empty name).
    platform::Result<AddIn*> Add(std::u16string_view progId, std::u16string_view description);

  private:
    std::vector<std::unique_ptr<AddIn>> list_;
};

// Display models: non-zero is the multiple-document one (one main window
// holding the others), zero the single-document one.
inline constexpr int32_t kDisplayModelSingleDocument = 0;
inline constexpr int32_t kDisplayModelMultipleDocument = 1;

class Vbe {
  public:
    explicit Vbe(VbeOptions options);
    ~Vbe();
    Vbe(const Vbe&) = delete;
    Vbe& operator=(const Vbe&) = delete;

    ide::CommandBars& CommandBars() { return commandBars_; }
    ide::Windows& Windows() { return windows_; }
    ide::Events& Events() { return events_; }
    ide::Addins& Addins() { return addins_; }
    ide::VBProjects& VBProjects() { return projects_; }

    // The active project and the selected component; null when none.
    VBProject* ActiveVBProject() const { return activeProject_; }
    VBComponent* SelectedVBComponent() const { return selectedComponent_; }
    // The pane shown last; null when none.
    ide::CodePane* ActiveCodePane() const { return activeCodePane_; }

    int32_t DisplayModel() const { return displayModel_; }
    void SetDisplayModel(int32_t model) { displayModel_ = model; }

    platform::HWND MainWindow() const { return mainWindow_; }
    // The key codes of the system key-down messages the main window received.
    const std::vector<uint32_t>& MenuKeys() const { return menuKeys_; }

    // Running the project: the File menu's first control is disabled from
    // StartRunning to StopRunning.
    void StartRunning();
    void StopRunning();
    bool Running() const;

    // Used by the model's own objects.
    const std::shared_ptr<EventHub>& Hub() const { return hub_; }
    const VbeOptions& Options() const { return options_; }
    void SetActiveVBProject(VBProject* project) { activeProject_ = project; }
    void SetSelectedVBComponent(VBComponent* component) { selectedComponent_ = component; }
    void SetActiveCodePane(ide::CodePane* pane) { activeCodePane_ = pane; }
    void NoteMenuKey(uint32_t keyCode) { menuKeys_.push_back(keyCode); }

  private:
    VbeOptions options_;
    std::shared_ptr<EventHub> hub_;
    platform::HWND mainWindow_;
    ide::CommandBars commandBars_;
    ide::Windows windows_;
    ide::Events events_;
    ide::Addins addins_;
    ide::VBProjects projects_;
    VBProject* activeProject_ = nullptr;
    VBComponent* selectedComponent_ = nullptr;
    ide::CodePane* activeCodePane_ = nullptr;
    int32_t displayModel_ = kDisplayModelMultipleDocument;
    std::vector<uint32_t> menuKeys_;
};

}  // namespace ide
