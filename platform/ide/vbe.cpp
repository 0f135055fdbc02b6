// The environment object, its windows and its add-in list.
#include "platform/ide/vbe.h"

#include <algorithm>
#include <cassert>

#include "platform/ide/errors.h"
#include "platform/ide/event_hub.h"
#include "platform/ide/lookup.h"
#include "platform/text.h"

namespace ide {

namespace {

// These names tie the registration in RegisterClasses to the CreateWindowExW calls, so both sides
// must use the same constants.
constexpr char16_t kMainClass[] = u"DeskIdeMainWindow";
constexpr char16_t kChildClass[] = u"DeskIdeWindow";

// The main window keeps the system key-downs it receives.
platform::LRESULT MainWindowProc(platform::HWND window, uint32_t message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) {
    if (message == platform::WM_SYSKEYDOWN) {
        auto* vbe =
            reinterpret_cast<Vbe*>(platform::GetWindowLongPtr(window, platform::GWLP_USERDATA));
        // The pointer is null until the constructor has stored it and again once the destructor
        // has cleared it; a key arriving then is dropped.
        if (vbe) vbe->NoteMenuKey(static_cast<uint32_t>(wParam));
        // The message stops here and does not reach DefWindowProcW, so the default menu handling
        // for the key does not start.
        return 0;
    }
    return platform::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses() {
    // The initializer of a local static runs once per process, so each window and each environment
    // can call this without registering the classes twice.
    static const bool registered = [] {
        platform::WNDCLASSW main{.lpfnWndProc = MainWindowProc, .lpszClassName = kMainClass};
        platform::WNDCLASSW child{.lpfnWndProc = platform::DefWindowProcW,
                                  .lpszClassName = kChildClass};
        platform::RegisterClassW(&main);
        platform::RegisterClassW(&child);
        return true;
    }();
    (void)registered;
}

// "{8-4-4-4-12}" hexadecimal digits.
bool IsGuidText(std::u16string_view text) {
    static constexpr std::u16string_view kShape = u"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != kShape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // Braces and dashes must match the shape exactly; each `x` accepts one hexadecimal digit
        // in either case.
        if (kShape[i] != u'x') {
            if (c != kShape[i]) return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// --- windows ---------------------------------------------------------------

Window::Window(Vbe& vbe, WindowType type, std::u16string caption)
    : vbe_(vbe), type_(type), caption_(std::move(caption)), width_(0), height_(0) {
    RegisterClasses();
    // Created as a child with no size and without the visible style, so it starts hidden. The main
    // window must already exist, as it is the parent.
    hwnd_ = platform::CreateWindowExW(0, kChildClass, caption_.c_str(), platform::WS_CHILD, 0, 0, 0,
                                      0, vbe.MainWindow(), nullptr, nullptr, nullptr);
}

Window::~Window() {
    // The document is let go while its parent window still exists; member destruction alone would
    // release it only after DestroyWindow.
    document_.reset();
    if (hwnd_) platform::DestroyWindow(hwnd_);
}

bool Window::Visible() const {
    return platform::IsWindowVisible(hwnd_);
}

void Window::SetVisible(bool visible) {
    platform::ShowWindow(hwnd_, visible ? platform::SW_SHOW : platform::SW_HIDE);
}

void Window::SetFocus() {
    SetVisible(true);
    platform::SetFocus(hwnd_);
}

void Window::SetSize(int32_t widthTwips, int32_t heightTwips) {
    width_ = widthTwips;
    height_ = heightTwips;
    if (document_) document_->Resized(widthTwips, heightTwips);
}

int32_t Windows::Count() const {
    return static_cast<int32_t>(list_.size());
}

platform::Result<std::shared_ptr<Window>> Windows::Item(int32_t index) const {
    // Counts from 1, as callers of the object model expect; an index outside the list gives error
    // 9.
    return detail::AtIndex(list_, index);
}

platform::Result<std::shared_ptr<Window>> Windows::CreateToolWindow(
    AddIn& addIn, std::u16string_view progId, std::u16string_view caption,
    std::u16string_view positionId, std::shared_ptr<ToolDocument>& docObj) {
    (void)addIn;  // the owner only decides who may hold the window; nothing to record here
    // The arguments and the maker are checked before anything is built, so these failures need no
    // clean-up.
    if (progId.empty()) return InvalidCall("no programmatic name");
    if (!IsGuidText(positionId))
        return InvalidCall("position " + platform::Utf16ToUtf8(positionId));
    const DocumentMaker& make = vbe_.Options().makeDocument;
    if (!make)
        return platform::Error{kErrCannotCreateObject, "ActiveX component can't create object: " +
                                                           platform::Utf16ToUtf8(progId)};
    // The window comes first because the maker needs its handle as parent. Until it is listed,
    // this local pointer is the environment's only hold on it, so a failing maker lets it be
    // destroyed on return.
    auto window = std::make_shared<Window>(vbe_, WindowType::ToolWindow, std::u16string(caption));
    auto document = make(progId, *window);
    if (!document) return document.error();
    window->document_ = *document;
    // List and output argument are touched only after the document exists, so a failed call leaves
    // both as they were.
    list_.push_back(window);
    docObj = *document;
    return window;
}

void Windows::Remove(Window& window) {
    // Hidden before it is erased: the list may hold the last reference, and then erasing destroys
    // `window`.
    window.SetVisible(false);
    std::erase_if(list_, [&](const auto& w) { return w.get() == &window; });
}

// --- add-ins ---------------------------------------------------------------

platform::Result<AddIn*> Addins::Item(int32_t index) const {
    return detail::AtIndex(list_, index);
}

platform::Result<AddIn*> Addins::Item(std::u16string_view progId) const {
    for (const auto& a : list_) {
        if (platform::EqualsNoCase(a->ProgId(), progId)) return a.get();
    }
    return OutOfRange(platform::Utf16ToUtf8(progId));
}

platform::Result<AddIn*> Addins::Add(std::u16string_view progId, std::u16string_view description) {
    if (progId.empty()) return InvalidCall("no programmatic name");
    auto added = std::make_unique<AddIn>(std::u16string(progId), std::u16string(description));
    for (auto& a : list_) {
        if (platform::EqualsNoCase(a->ProgId(), progId)) {
            // The new entry takes over the old one's index, and the old AddIn is destroyed, so
            // pointers handed out for it become invalid.
            a = std::move(added);
            return a.get();
        }
    }
    list_.push_back(std::move(added));
    // The plain pointer stays good when the list grows, because only the unique_ptrs move and not
    // the add-ins they own.
    return list_.back().get();
}

// --- the environment -------------------------------------------------------

namespace {

platform::HWND MakeMainWindow() {
    RegisterClasses();
    return platform::CreateWindowExW(0, kMainClass, u"Development environment", 0, 0, 0, 800, 600,
                                     nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Members are built in the order the class declares them. The hub and main window come before the
// bars, windows, events and projects, which get this environment or its hub while it is still
// under construction.
Vbe::Vbe(VbeOptions options)
    : options_(std::move(options)),
      hub_(std::make_shared<EventHub>()),
      mainWindow_(MakeMainWindow()),
      commandBars_(*this),
      windows_(*this),
      events_(hub_),
      projects_(*this) {
    platform::SetWindowLongPtr(mainWindow_, platform::GWLP_USERDATA,
                               reinterpret_cast<intptr_t>(this));
}

Vbe::~Vbe() {
    // Cleared first, so that a message arriving during the teardown below no longer reaches this
    // object.
    platform::SetWindowLongPtr(mainWindow_, platform::GWLP_USERDATA, 0);
    // Windows and projects go before the main window they live in.
    projects_.list_.clear();
    while (windows_.Count() > 0) windows_.Remove(**windows_.Item(1));
    platform::DestroyWindow(mainWindow_);
}

namespace {

CommandBarControl& FirstOfFileMenu(const ide::CommandBars& bars) {
    auto file = bars.Item(u"File");
    // Run mode depends on a bar named File with at least one control; the assert states that and
    // vanishes when NDEBUG is defined.
    assert(file && (*file)->Controls().Count() > 0 && "the environment has its File menu");
    return *(*(*file)->Controls().Item(1));
}

}  // namespace

void Vbe::StartRunning() {
    (void)FirstOfFileMenu(commandBars_).SetEnabled(false);
}

void Vbe::StopRunning() {
    (void)FirstOfFileMenu(commandBars_).SetEnabled(true);
}

// No separate flag is kept: the enabled state of that one control is the run mode. Disabling it by
// another route therefore also reads as running.
bool Vbe::Running() const {
    return !FirstOfFileMenu(commandBars_).Enabled();
}

}  // namespace ide
