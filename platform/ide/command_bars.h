// The environment's command bars: its menu bar, toolbars and menus, each with
// its controls, which an add-in may extend with buttons of its own.
//
// The environment starts with these bars, in this order: 1 "Menu Bar", 2
// "Standard" (the standard toolbar), 3 "Edit", 4 "Debug", 5 "Form Editor",
// 6 "File" (the File menu, whose first control "&New Project" is disabled
// while the project runs). Bars and controls count from 1; bar names compare
// without regard to case.
//
// A button's face is a picture pasted from the clipboard: the environment is
// given a reader of the clipboard's picture (VbeOptions, platform/ide/vbe.h).
//
// Failures carry the host run time's error numbers: 9 "Subscript out of
// range" for an index or name that names nothing, 5 "Invalid procedure call
// or argument" for other bad arguments and for calls on a deleted control.
//
// Threads: the environment's objects belong to the thread that made the
// environment (its user-interface thread) and take no locks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ide/events.h"
#include "platform/result.h"

namespace ide {

class CommandBar;
class Vbe;

// A picture: rows from the top, pixels 0x00RRGGBB.
struct Face {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    friend bool operator==(const Face&, const Face&) = default;
};

// Control types as the command bars number them.
enum class ControlType : int32_t { Button = 1, Popup = 10 };

class CommandBarControl : public std::enable_shared_from_this<CommandBarControl> {
  public:
    // Made by CommandBarControls::Add and the environment's own bars.
    CommandBarControl(CommandBar& bar, ControlType type, int32_t id, std::u16string parameter,
                      bool temporary);

    // The bar it sits on; null once deleted.
    CommandBar* Parent() const { return bar_; }
    ControlType Type() const { return type_; }
    int32_t Id() const { return id_; }
    const std::u16string& Parameter() const { return parameter_; }
    bool Temporary() const { return temporary_; }

    const std::u16string& Caption() const { return caption_; }
    platform::Status SetCaption(std::u16string caption);
    bool Enabled() const { return enabled_; }
    platform::Status SetEnabled(bool enabled);
    // The face pasted last (empty when none).
    const Face& FaceImage() const { return face_; }
    // Pastes the clipboard's picture onto the face. Error 5 when the
    // clipboard holds no picture; the face stays as it was.
    platform::Status PasteFace();
    // Takes the control off its bar. Error 5 when it is deleted already.
    platform::Status Delete();

    // A person's click: raises the button's click events (CommandBarEvents)
    // when the control is enabled; nothing when it is disabled. Error 5 for
    // a deleted control.
    platform::Status Click();

  private:
    friend class CommandBar;
    CommandBar* bar_;
    ControlType type_;
    int32_t id_;
    std::u16string parameter_;
    bool temporary_;
    std::u16string caption_;
    bool enabled_ = true;
    Face face_;
};

class CommandBarControls {
  public:
    explicit CommandBarControls(CommandBar& bar) : bar_(bar) {}
    int32_t Count() const;
    platform::Result<std::shared_ptr<CommandBarControl>> Item(int32_t index) const;
    // A new control of `type` (1 button, 10 popup) placed before the
    // control at `before` (1 to Count; nullopt or Count + 1: at the end).
    // Error 5 for another type or a position out of range.
    platform::Result<std::shared_ptr<CommandBarControl>> Add(
        ControlType type, int32_t id = 1, std::u16string_view parameter = {},
        std::optional<int32_t> before = std::nullopt, bool temporary = false);

  private:
    friend class CommandBarControl;
    CommandBar& bar_;
};

class CommandBar {
  public:
    CommandBar(Vbe& vbe, std::u16string name, bool visible);
    ~CommandBar();
    CommandBar(const CommandBar&) = delete;
    CommandBar& operator=(const CommandBar&) = delete;

    Vbe& VBE() const { return vbe_; }
    const std::u16string& Name() const { return name_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    ide::CommandBarControls& Controls() { return controlsView_; }

  private:
    friend class CommandBarControls;
    friend class CommandBarControl;
    Vbe& vbe_;
    std::u16string name_;
    bool visible_;
    std::vector<std::shared_ptr<CommandBarControl>> controls_;
    ide::CommandBarControls controlsView_;
};

class CommandBars {
  public:
    explicit CommandBars(Vbe& vbe);
    int32_t Count() const { return static_cast<int32_t>(bars_.size()); }
    platform::Result<CommandBar*> Item(int32_t index) const;
    platform::Result<CommandBar*> Item(std::u16string_view name) const;

  private:
    std::vector<std::unique_ptr<CommandBar>> bars_;
};

}  // namespace ide
