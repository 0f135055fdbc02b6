// The development environment as the host run time completes it: tool
// windows whose documents are automation objects made by programmatic name
// through the class registry, and the run time's clipboard as the place a
// button's face is pasted from.
//
// A document object may implement IToolDocument to learn the window it lives
// in and its size; one that does not is still hosted and simply not told.
//
// Threads: as the environment, the thread that made it.
#pragma once

#include <memory>

#include "host/com.h"
#include "host/dispatch.h"
#include "platform/ide/vbe.h"

namespace ide {

// What an environment's document object may implement.
struct IToolDocument : host::IUnknown {
    static const host::GUID& Iid() {
        static const host::GUID iid = host::Guid("{6C1F2E7A-3B8D-4C52-9A0E-5D47B1C8E913}");
        return iid;
    }
    // The tool window the document lives in (its own window goes inside).
    virtual void SetSite(platform::HWND parentWindow) = 0;
    // The tool window's client area changed to this size (twips).
    virtual void Resize(int32_t widthTwips, int32_t heightTwips) = 0;

  protected:
    ~IToolDocument() = default;
};

// A tool window's document: the automation object made by programmatic name.
class AutomationDocument : public ToolDocument {
  public:
    explicit AutomationDocument(host::ComPtr<host::IDispatch> object);
    const host::ComPtr<host::IDispatch>& Object() const { return object_; }
    void Resized(int32_t widthTwips, int32_t heightTwips) override;

  private:
    host::ComPtr<host::IDispatch> object_;
};

// The automation object behind a tool window's document; null when the
// document was not made by this layer.
host::ComPtr<host::IDispatch> DocumentObject(const std::shared_ptr<ToolDocument>& document);

// The options that complete an environment: documents made by
// host::CreateObject (a registered class; error 429 naming the programmatic
// name otherwise), faces pasted from runtime::Clipboard's picture.
VbeOptions RuntimeOptions();

// A new environment with those options.
std::unique_ptr<Vbe> MakeEnvironment();

// A host run-time error as the environment's failure, and an environment's
// failure as a host run-time error; both keep the number and the text.
platform::Error FromHost(const host::AutomationError& error);
host::AutomationError ToHost(const platform::Error& error);

}  // namespace ide
