// Connect: the add-in object the development environment loads. On
// connection it creates the tool window with its event list document
// (docListEvents), listens to the environment's project, component and
// selection events and passes them on to the document, and puts a button on
// the standard toolbar that shows the window. On disconnection it deletes
// the button and remembers, in the per-user setting "DisplayOnConnect"
// (application "Tressel", section "CueScope"), whether the window was
// visible, so that the next connection shows it again.
//
// The document is called late-bound by name, as the environment made it from
// its programmatic name.
//
// Failures: connection, the button's creation and Show report a failure in
// a message box whose text is the error's description and stop there;
// disconnection stops silently; component activation ignores failures; the
// other event handlers pass their failure back to the environment.
//
// Threads: the environment's user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "cuescope/extensibility.h"
#include "host/dispatch.h"
#include "host/interface_builder.h"
#include "platform/ide/vbe.h"
#include "runtime/ide/environment.h"

namespace cuescope {

// An event source of the environment as automation sees it: what Connect's
// handler properties (PrjHandler, ...) hold. It has no members of its own.
class EventSourceObject : public host::DispatchObject<EventSourceObject> {
  public:
    using Source = std::variant<ide::VBProjectsEvents, ide::VBComponentsEvents,
                                ide::SelectedVBControlsEvents, ide::CommandBarEvents>;
    explicit EventSourceObject(Source source) : source_(std::move(source)) {}
    static const host::InterfaceInfo& Interface();
    const Source& Get() const { return source_; }
    // The source object behind `object`, or null for any other object.
    static EventSourceObject* From(host::IDispatch* object);

  private:
    Source source_;
};

class Connect : public host::DualObject<Connect, host::IDispatch, IDTExtensibility> {
  public:
    static constexpr const char16_t* kDocumentProgId = u"CueScope.docListEvents";
    static constexpr const char16_t* kPositionId = u"{ADFFC8D0-EBE5-11cf-A497-00A0C911E8B9}";
    static constexpr const char16_t* kPreferredOwner = u"RazOzoda.Connect";

    ~Connect() override;
    static const host::InterfaceInfo& Interface();
    static const host::CoClassInfo* ClassInfo();

    // ---- _Connect ----
    bool NonModalApp() const { return nonModalApp_; }
    void SetNonModalApp(bool value) { nonModalApp_ = value; }
    host::ComPtr<host::IDispatch> PrjHandler() const { return projects_.object; }
    host::Status SetPrjHandler(host::ComPtr<host::IDispatch> source);
    host::ComPtr<host::IDispatch> CmpHandler() const { return components_.object; }
    host::Status SetCmpHandler(host::ComPtr<host::IDispatch> source);
    host::ComPtr<host::IDispatch> CtlHandler() const { return selection_.object; }
    host::Status SetCtlHandler(host::ComPtr<host::IDispatch> source);
    host::ComPtr<host::IDispatch> MenuHandler() const { return button_.object; }
    host::Status SetMenuHandler(host::ComPtr<host::IDispatch> source);
    // Makes the tool window visible (a message box on failure).
    void Show();
    // Puts the button on the standard toolbar (a message box on failure).
    void AddToCommandBar();

    // ---- IDTExtensibility ----
    host::HRESULT OnConnection(ide::Vbe* VBInst, int32_t ConnectMode, ide::AddIn* AddInInst,
                               host::Variant* custom) override;
    host::HRESULT OnDisconnection(int32_t RemoveMode, host::Variant* custom) override;
    host::HRESULT OnStartupComplete(host::Variant* custom) override;
    host::HRESULT OnAddInsUpdate(host::Variant* custom) override;

  private:
    // A handler variable: the source it holds and the subscription of the
    // matching observer to it.
    struct Handler {
        host::ComPtr<host::IDispatch> object;
        ide::Subscription subscription;
    };
    template <class SourceT, class Observer>
    host::Status Listen(Handler& handler, host::ComPtr<host::IDispatch> source, Observer& observer);

    struct ProjectEvents : ide::VBProjectsEventsObserver {
        platform::Status ItemRemoved(ide::VBProject&) override;
    };
    struct ComponentEvents : ide::VBComponentsEventsObserver {
        platform::Status ItemActivated(ide::VBComponent&) override;
        platform::Status ItemSelected(ide::VBComponent& component) override {
            return ItemActivated(component);
        }
    };
    struct SelectionEvents : ide::SelectedVBControlsEventsObserver {
        platform::Status ItemAdded(ide::VBControl& control) override;
        platform::Status ItemRemoved(ide::VBControl&) override;
    };
    struct ButtonEvents : ide::CommandBarEventsObserver {
        explicit ButtonEvents(Connect& owner) : owner(owner) {}
        platform::Status Click(ide::CommandBarControl&, bool&, bool&) override;
        Connect& owner;
    };

    host::Status Connection(ide::Vbe& vbe, int32_t mode, ide::AddIn* addInInst);
    host::Status ShowOrFail();
    host::Status AddButton();
    host::Status Disconnection();

    bool nonModalApp_ = true;
    // True once the environment connected this object; its end then ends
    // the add-in's shared state.
    bool connected_ = false;
    Handler projects_, components_, selection_, button_;
    ProjectEvents projectEvents_;
    ComponentEvents componentEvents_;
    SelectionEvents selectionEvents_;
    ButtonEvents buttonEvents_{*this};
    // The toolbar button; empty until added.
    std::shared_ptr<ide::CommandBarControl> commandBarButton_;
};

}  // namespace cuescope
