// What the add-in's Connect object and its tool window's document share:
// one set per loaded add-in library, as module-level data. The document is
// made by the environment from its programmatic name, so this is the only
// way the two reach each other besides the document's public methods.
//
// Threads: the environment's user-interface thread only; nothing is locked.
#pragma once

#include <memory>
#include <string>

#include "host/dispatch.h"
#include "host/errors.h"
#include "platform/ide/vbe.h"
#include "platform/result.h"
#include "runtime/ide/environment.h"

namespace cuescope {

struct AddinState {
    // The environment received at connection; it outlives its add-ins.
    ide::Vbe* vbe = nullptr;
    // The tool window and its document; both empty until created.
    std::shared_ptr<ide::Window> toolWindow;
    host::ComPtr<host::IDispatch> document;
    // The control last added to a designer's selection. Weak: a control
    // taken off its designer is gone, and reading it then fails.
    std::weak_ptr<ide::VBControl> currentControl;
    // The component the document lists; refreshed from the environment's
    // selected component.
    std::weak_ptr<ide::VBComponent> activeComponent;
    // True while a component activation rebuilds the document.
    bool refreshing = false;
    // The top-level window above the document's, found on the first Alt key
    // the document passes on and kept until the add-in is unloaded.
    platform::HWND topWindow = nullptr;
};

AddinState& Addin();

// An environment call's result with its failure as an automation error
// (ide::ToHost: number and text kept).
template <class T>
host::Result<T> Env(platform::Result<T> r) {
    if (!r) return ide::ToHost(r.error());
    return std::move(r).value();
}
inline host::Status Env(const platform::Status& s) {
    if (!s) return ide::ToHost(s.error());
    return {};
}

// The environment received at connection; error 91 before any.
host::Result<ide::Vbe*> Environment();
// The current control; error 91 when there is none (or it is gone).
host::Result<std::shared_ptr<ide::VBControl>> CurrentControl();

// The kind name of a designer of component type `type` (5 "Form" to 9
// "UserDocument"); empty for the types without a designer.
std::u16string KindName(int32_t type);
// True when `text` is one of the five kind names (exact, case-sensitive).
bool IsKindName(std::u16string_view text);

// The run-mode test: true while the environment runs the project, that is
// while the first control of its command bar "File" is disabled.
host::Result<bool> ProjectRunning(ide::Vbe& vbe);

}  // namespace cuescope
