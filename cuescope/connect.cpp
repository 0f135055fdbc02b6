// The add-in's connection, its toolbar button, its tool window and the
// environment's events it passes on to the document.
#include "cuescope/connect.h"

#include <string>

#include "cuescope/addin_state.h"
#include "cuescope/resources.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "runtime/screen.h"

namespace cuescope {

namespace {

// AddButton reads the setting under these three names and Disconnection writes it under the same
// ones; changing a name abandons the value users have already saved.
constexpr const char* kSettingsApp = "Tressel";
constexpr const char* kSettingsSection = "CueScope";
constexpr const char* kDisplayOnConnect = "DisplayOnConnect";

// A failure told to the user: a message box with the error's text, an OK
// button and no title.
void Report(const host::AutomationError& error) {
    platform::MessageBox(nullptr, error.description, u"", platform::MB_OK);
}

// Calls a method of the document by name.
host::Status CallDocument(std::u16string_view method) {
    // The document exists only after Connection has created the tool window, so a call before that
    // ends in error 91. The method's return value is dropped; only success or failure reaches the
    // caller.
    host::IDispatch* document = Addin().document.get();
    if (!document) return host::RuntimeError(host::kErrObjectNotSet);
    host::Result<host::Variant> called = host::CallMethod(document, method, {});
    if (!called) return called.error();
    return {};
}

// Observer methods answer the environment with a platform status, while the document's calls yield
// a host status; this bridges the two.
platform::Status ToEnvironment(const host::Status& s) {
    if (s) return {};
    return ide::FromHost(s.error());
}

}  // namespace

// ---- the event source object ----

EventSourceObject* EventSourceObject::From(host::IDispatch* object) {
    if (!object) return nullptr;
    host::ComPtr<host::IDispatch> own;
    // Answering to this class's own interface id is what justifies the static_cast below. The
    // reference taken here is released on return, so the result is borrowed: it stays valid only
    // while the caller holds its own reference to the object.
    if (host::Failed(object->QueryInterface(Interface().iid, own.PutVoid()))) return nullptr;
    return static_cast<EventSourceObject*>(own.get());
}

// ---- Connect ----

Connect::~Connect() {
    // An instance that was never connected must not wipe the state another one set up.
    if (!connected_) return;
    // The add-in is unloaded: what it shared with its document goes too, the
    // document before the tool window it lives in.
    Addin().document = nullptr;
    // Assigning a fresh state resets every field at once, including the environment pointer, so
    // Environment() fails with error 91 again.
    Addin() = AddinState{};
}

// Shared body of the four handler setters. SourceT selects the kind of source a handler accepts,
// and the observer is the member of this object that receives its events. The handler keeps source
// and subscription together, so the property reads back the object that is being listened to.
template <class SourceT, class Observer>
host::Status Connect::Listen(Handler& handler, host::ComPtr<host::IDispatch> source,
                             Observer& observer) {
    if (!source) {
        // Setting a handler to nothing is a valid request: it stops the events and succeeds.
        handler.subscription.Reset();
        handler.object = nullptr;
        return {};
    }
    EventSourceObject* events = EventSourceObject::From(source.get());
    // The variant holds one kind of source at a time, so get_if gives null for another kind.
    // Passing a command bar source to SetPrjHandler, for example, ends in a type mismatch, and the
    // handler keeps its former source and subscription.
    const SourceT* typed = events ? std::get_if<SourceT>(&events->Get()) : nullptr;
    if (!typed) return host::RuntimeError(host::kErrTypeMismatch);
    handler.subscription = typed->Subscribe(observer);
    handler.object = std::move(source);
    return {};
}

host::Status Connect::SetPrjHandler(host::ComPtr<host::IDispatch> source) {
    return Listen<ide::VBProjectsEvents>(projects_, std::move(source), projectEvents_);
}
host::Status Connect::SetCmpHandler(host::ComPtr<host::IDispatch> source) {
    return Listen<ide::VBComponentsEvents>(components_, std::move(source), componentEvents_);
}
host::Status Connect::SetCtlHandler(host::ComPtr<host::IDispatch> source) {
    return Listen<ide::SelectedVBControlsEvents>(selection_, std::move(source), selectionEvents_);
}
host::Status Connect::SetMenuHandler(host::ComPtr<host::IDispatch> source) {
    return Listen<ide::CommandBarEvents>(button_, std::move(source), buttonEvents_);
}

// The result is S_OK even when connecting fails; the user learns of the failure from the message
// box and the environment does not.
host::HRESULT Connect::OnConnection(ide::Vbe* VBInst, int32_t ConnectMode, ide::AddIn* AddInInst,
                                    host::Variant*) {
    if (!VBInst) {
        Report(host::RuntimeError(host::kErrObjectNotSet));
        return host::S_OK;
    }
    if (host::Status connected = Connection(*VBInst, ConnectMode, AddInInst); !connected)
        Report(connected.error());
    return host::S_OK;
}

host::Status Connect::Connection(ide::Vbe& vbe, int32_t mode, ide::AddIn* addInInst) {
    AddinState& addin = Addin();
    addin.vbe = &vbe;
    // Set before the first step that can fail, so that the destructor clears the shared state even
    // after a connection that stopped halfway.
    connected_ = true;
    // With a tool window already in the shared state, this connection only shows it and, after
    // startup, adds the button. It returns before the window creation and the event subscriptions
    // below.
    if (addin.toolWindow) {
        Show();
        if (mode == kConnectAfterStartup) AddToCommandBar();
        return {};
    }
    ide::AddIn* owner = addInInst;
    bool createWindow = true;
    // In external mode the window's owner is looked up by name. If the lookup fails, the first
    // add-in in the collection becomes the owner; if the named add-in is there but not connected,
    // it is the owner; if it is already connected, no window is created here.
    if (mode == kConnectExternal) {
        platform::Result<ide::AddIn*> preferred = vbe.Addins().Item(kPreferredOwner);
        if (!preferred) {
            platform::Result<ide::AddIn*> first = vbe.Addins().Item(1);
            if (!first) return ide::ToHost(first.error());
            owner = *first;
        } else if (!(*preferred)->Connect()) {
            owner = *preferred;
        } else {
            createWindow = false;
        }
    }
    if (createWindow) {
        // In the other modes the owner is the add-in instance passed in, which may be null, and it
        // is dereferenced below.
        if (!owner) return host::RuntimeError(host::kErrObjectNotSet);
        host::Result<std::u16string> caption = LoadResString(kResToolWindowCaption);
        if (!caption) return caption.error();
        std::shared_ptr<ide::ToolDocument> document;
        // The call returns the window and fills in the document through its last argument.
        platform::Result<std::shared_ptr<ide::Window>> window = vbe.Windows().CreateToolWindow(
            *owner, kDocumentProgId, *caption, kPositionId, document);
        if (!window) return ide::ToHost(window.error());
        // Window and document are stored before any event source is attached, because the event
        // handlers reach both through the shared state.
        addin.toolWindow = *window;
        addin.document = ide::DocumentObject(document);
    }
    ide::Events& events = vbe.Events();
    // Wraps a source as an automation object, so that the connection goes through the same
    // setters, and the same type check, as an outside caller of the handler properties.
    auto source = [](EventSourceObject::Source s) -> host::ComPtr<host::IDispatch> {
        return host::MakeObject<EventSourceObject>(std::move(s));
    };
    if (host::Status s = SetPrjHandler(source(events.VBProjectsEvents())); !s) return s;
    if (host::Status s = SetCmpHandler(source(events.VBComponentsEvents())); !s) return s;
    if (host::Status s = SetCtlHandler(source(events.SelectedVBControlsEvents())); !s) return s;
    if (mode == kConnectExternal) Show();
    // For a mode that is neither external nor after startup, nothing is shown here and the button
    // waits for OnStartupComplete.
    if (mode == kConnectAfterStartup) AddToCommandBar();
    // The first fill of the list comes last, once the handlers are in place; its failure counts as
    // a failed connection and is reported by OnConnection.
    return CallDocument(u"RefreshControls");
}

void Connect::AddToCommandBar() {
    if (host::Status added = AddButton(); !added) Report(added.error());
}

host::Status Connect::AddButton() {
    host::Result<ide::Vbe*> vbe = Environment();
    if (!vbe) return vbe.error();
    platform::Result<ide::CommandBar*> bar = (*vbe)->CommandBars().Item(2);
    if (!bar) return ide::ToHost(bar.error());
    (*bar)->SetVisible(true);
    // The count is taken before the insertion and passed as the position to insert in front of: on
    // a bar with 12 controls the new button goes before the twelfth, not at the very end.
    int32_t count = (*bar)->Controls().Count();
    platform::Result<std::shared_ptr<ide::CommandBarControl>> button =
        (*bar)->Controls().Add(ide::ControlType::Button, 1, u"", count);
    if (!button) return ide::ToHost(button.error());
    // Kept before the caption and the picture are loaded, so that Disconnection can delete the
    // button even if one of those steps fails.
    commandBarButton_ = *button;
    host::Result<std::u16string> caption = LoadResString(kResButtonCaption);
    if (!caption) return caption.error();
    if (host::Status s = Env(commandBarButton_->SetCaption(*caption)); !s) return s;
    host::Result<host::ComPtr<runtime::Picture>> face = LoadResPicture(kResButtonFace);
    if (!face) return face.error();
    // PasteFace takes its picture from the clipboard, so the picture has to be put there first;
    // whatever the clipboard held is replaced.
    runtime::Clipboard::Clear();
    runtime::Clipboard::SetData(*face);
    if (host::Status s = Env(commandBarButton_->PasteFace()); !s) return s;
    host::ComPtr<host::IDispatch> clicks =
        host::MakeObject<EventSourceObject>((*vbe)->Events().CommandBarEvents(*commandBarButton_));
    if (host::Status s = SetMenuHandler(clicks); !s) return s;
    // A setting that was never saved reads as "0", so the window stays hidden until a session has
    // ended with it visible.
    if (platform::GetSetting(kSettingsApp, kSettingsSection, kDisplayOnConnect, "0") == "1") Show();
    return {};
}

void Connect::Show() {
    if (host::Status shown = ShowOrFail(); !shown) Report(shown.error());
}

host::Status Connect::ShowOrFail() {
    if (!Addin().toolWindow) return host::RuntimeError(host::kErrObjectNotSet);
    Addin().toolWindow->SetVisible(true);
    return {};
}

// Any failure is dropped, and the environment sees success.
host::HRESULT Connect::OnDisconnection(int32_t, host::Variant*) {
    (void)Disconnection();
    return host::S_OK;
}

host::Status Connect::Disconnection() {
    // The button is the precondition for all that follows: without one, neither the setting is
    // saved nor the window removed.
    if (!commandBarButton_) return host::RuntimeError(host::kErrObjectNotSet);
    if (host::Status s = Env(commandBarButton_->Delete()); !s) return s;
    AddinState& addin = Addin();
    if (!addin.toolWindow) return host::RuntimeError(host::kErrObjectNotSet);
    // Visibility has to be read while the window still exists, before Remove below.
    const char* visible = addin.toolWindow->Visible() ? "1" : "0";
    platform::Status saved =
        platform::SaveSetting(kSettingsApp, kSettingsSection, kDisplayOnConnect, visible);
    if (!saved) return ide::ToHost(saved.error());
    // The environment closes a tool window once its add-in lets go of it.
    addin.vbe->Windows().Remove(*addin.toolWindow);
    // From here on Show reports error 91 until another connection creates a window.
    addin.toolWindow = nullptr;
    return {};
}

host::HRESULT Connect::OnStartupComplete(host::Variant*) {
    AddToCommandBar();
    return host::S_OK;
}

host::HRESULT Connect::OnAddInsUpdate(host::Variant*) {
    return host::S_OK;
}

// ---- the environment's events ----

platform::Status Connect::ProjectEvents::ItemRemoved(ide::VBProject&) {
    if (!Addin().toolWindow) return ToEnvironment(host::RuntimeError(host::kErrObjectNotSet));
    // A hidden window needs no refresh, and skipping it counts as success.
    if (!Addin().toolWindow->Visible()) return {};
    return ToEnvironment(CallDocument(u"RefreshList"));
}

platform::Status Connect::ComponentEvents::ItemActivated(ide::VBComponent&) {
    AddinState& addin = Addin();
    (void)CallDocument(u"EnableTimer");
    // Rebuilding the list can activate a component again. Such a nested event enables the timer
    // and returns here, so the rebuild in progress is neither cleared nor restarted.
    if (addin.refreshing) return {};
    (void)CallDocument(u"ClearControls");
    addin.refreshing = true;
    (void)CallDocument(u"RefreshControls");
    // The document calls' failures are discarded rather than returned early, so this reset is
    // reached and later activations are not ignored.
    addin.refreshing = false;
    return {};
}

platform::Status Connect::SelectionEvents::ItemAdded(ide::VBControl& control) {
    // Stored before the document is called, so that CurrentControl already yields the new control
    // while SetCombo runs.
    Addin().currentControl = control.weak_from_this();
    if (host::Status s = CallDocument(u"SetCombo"); !s) return ToEnvironment(s);
    // Reached only when SetCombo succeeded; after a failure the timer is left as it was.
    return ToEnvironment(CallDocument(u"DisableTimer"));
}

platform::Status Connect::SelectionEvents::ItemRemoved(ide::VBControl&) {
    return ToEnvironment(CallDocument(u"EnableTimer"));
}

// Both flags are left as the environment passed them.
platform::Status Connect::ButtonEvents::Click(ide::CommandBarControl&, bool&, bool&) {
    owner.Show();
    return {};
}

}  // namespace cuescope
