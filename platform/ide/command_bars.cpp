// Command bars, their controls and the buttons add-ins place on them.
#include "platform/ide/command_bars.h"

#include <algorithm>

#include "platform/ide/errors.h"
#include "platform/ide/event_hub.h"
#include "platform/ide/lookup.h"
#include "platform/ide/vbe.h"

namespace ide {

namespace {

platform::Error Deleted() {
    return {kErrInvalidCall, "The command bar control has been deleted"};
}

struct StandardBar {
    const char16_t* name;
    bool visible;
    ControlType type;
    std::initializer_list<const char16_t*> controls;
};

// clang-format off
const StandardBar kStandardBars[] = {
    {u"Menu Bar", true, ControlType::Popup, {u"&File", u"&Edit", u"&View", u"&Project", u"F&ormat", u"&Debug", u"&Run",
                         u"&Tools", u"&Add-Ins", u"&Window", u"&Help"}},
    {u"Standard", true, ControlType::Button, {u"Add Standard EXE Project", u"Add Form", u"Menu Editor", u"Open Project",
                         u"Save Project", u"Cut", u"Copy", u"Paste", u"Find", u"Undo", u"Redo",
                         u"Start", u"Break", u"End", u"Project Explorer", u"Properties Window",
                         u"Form Layout Window", u"Object Browser", u"Toolbox"}},
    {u"Edit", false, ControlType::Button, {u"List Properties/Methods", u"List Constants", u"Quick Info",
                      u"Parameter Info", u"Complete Word", u"Indent", u"Outdent",
                      u"Toggle Breakpoint", u"Comment Block", u"Uncomment Block"}},
    {u"Debug", false, ControlType::Button, {u"Start", u"Break", u"End", u"Toggle Breakpoint", u"Step Into",
                       u"Step Over", u"Step Out", u"Locals Window", u"Immediate Window",
                       u"Watch Window", u"Quick Watch", u"Call Stack"}},
    {u"Form Editor", false, ControlType::Button, {u"Bring to Front", u"Send to Back", u"Align", u"Center in Form",
                             u"Make Same Size", u"Lock Controls"}},
    {u"File", false, ControlType::Button, {u"&New Project", u"&Open Project...", u"A&dd Project...",
                      u"Remo&ve Project", u"Sa&ve Project", u"Save Project A&s...", u"&Print...",
                      u"Ma&ke Project...", u"E&xit"}},
};
// clang-format on

}  // namespace

CommandBarControl::CommandBarControl(CommandBar& bar, ControlType type, int32_t id,
                                     std::u16string parameter, bool temporary)
    : bar_(&bar), type_(type), id_(id), parameter_(std::move(parameter)), temporary_(temporary) {}

platform::Status CommandBarControl::SetCaption(std::u16string caption) {
    if (!bar_) return Deleted();
    caption_ = std::move(caption);
    return {};
}

platform::Status CommandBarControl::SetEnabled(bool enabled) {
    if (!bar_) return Deleted();
    enabled_ = enabled;
    return {};
}

platform::Status CommandBarControl::PasteFace() {
    if (!bar_) return Deleted();
    const auto& read = bar_->VBE().Options().clipboardPicture;
    std::optional<Face> picture = read ? read() : std::nullopt;
    if (!picture) return platform::Error{kErrInvalidCall, "The clipboard holds no picture"};
    face_ = std::move(*picture);
    return {};
}

platform::Status CommandBarControl::Delete() {
    if (!bar_) return Deleted();
    auto keep = shared_from_this();
    std::erase(bar_->controls_, keep);
    bar_ = nullptr;
    return {};
}

platform::Status CommandBarControl::Click() {
    if (!bar_) return Deleted();
    if (!enabled_) return {};
    bool handled = false, cancelDefault = false;
    return bar_->VBE().Hub()->ButtonClicked(*this, handled, cancelDefault);
}

int32_t CommandBarControls::Count() const {
    return static_cast<int32_t>(bar_.controls_.size());
}

platform::Result<std::shared_ptr<CommandBarControl>> CommandBarControls::Item(int32_t index) const {
    return detail::AtIndex(bar_.controls_, index);
}

platform::Result<std::shared_ptr<CommandBarControl>> CommandBarControls::Add(
    ControlType type, int32_t id, std::u16string_view parameter, std::optional<int32_t> before,
    bool temporary) {
    if (type != ControlType::Button && type != ControlType::Popup)
        return InvalidCall("control type " + std::to_string(static_cast<int32_t>(type)));
    const int32_t position = before.value_or(Count() + 1);
    if (position < 1 || position > Count() + 1)
        return InvalidCall("position " + std::to_string(position));
    auto control =
        std::make_shared<CommandBarControl>(bar_, type, id, std::u16string(parameter), temporary);
    bar_.controls_.insert(bar_.controls_.begin() + (position - 1), control);
    return control;
}

CommandBar::CommandBar(Vbe& vbe, std::u16string name, bool visible)
    : vbe_(vbe), name_(std::move(name)), visible_(visible), controlsView_(*this) {}

CommandBar::~CommandBar() {
    // Controls an add-in still holds no longer have a bar.
    for (auto& control : controls_) control->bar_ = nullptr;
}

CommandBars::CommandBars(Vbe& vbe) {
    for (const StandardBar& standard : kStandardBars) {
        auto bar = std::make_unique<CommandBar>(vbe, standard.name, standard.visible);
        for (const char16_t* caption : standard.controls) {
            auto control = *bar->Controls().Add(standard.type);
            (void)control->SetCaption(caption);
        }
        bars_.push_back(std::move(bar));
    }
}

platform::Result<CommandBar*> CommandBars::Item(int32_t index) const {
    return detail::AtIndex(bars_, index);
}

platform::Result<CommandBar*> CommandBars::Item(std::u16string_view name) const {
    return detail::ByName(bars_, name, "command bar");
}

}  // namespace ide
