// The eventlist program's work: the environment, the add-in and the clicks
// of a person reading the project form by form.
#include "cuescope/eventlist/event_listing.h"

#include <filesystem>
#include <set>
#include <string>

#include "cuescope/addin_state.h"
#include "cuescope/document_view.h"
#include "cuescope/extensibility.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "runtime/controls/combo_box.h"
#include "runtime/controls/list_box.h"
#include "runtime/controls/timer.h"
#include "runtime/ide/environment.h"
#include "runtime/ide/project_file.h"

namespace cuescope {

namespace {

// Loading and unloading both look up the add-in's list entry by this name, so they must use the
// same one.
constexpr const char16_t* kAddinProgId = u"CueScope.Connect";
// The size the tool window is given (twips).
constexpr int32_t kWindowWidth = 3600, kWindowHeight = 2700;
// How long the fallback may take in real time before the program gives up.
constexpr uint32_t kFallbackWaitMs = 5000;

// All errors the program words itself carry code 1; the text has to tell them apart, as main
// prints only the message.
platform::Error Failure(std::string message) {
    return platform::Error{1, std::move(message)};
}

// The person at the environment: reads the tool window's combo and list and
// clicks list entries to find where each procedure is declared.
class Reader {
  public:
    // The surface must already hold both controls under these names, and it must outlive the
    // reader, which keeps only references to them.
    Reader(runtime::Form& surface, std::ostream& out)
        : combo_(*surface.Get<runtime::ComboBox>(u"cmbControls")),
          list_(*surface.Get<runtime::ListBox>(u"lstTabIndex")),
          out_(out) {}

    // One line: "<form>.<combo text>: <entry> (<line>), ...".
    void PrintStep(ide::VBComponent& component) {
        // The line is begun before the entries are visited, so an item without procedures still
        // prints, as "frmMain.Command1:" with nothing after the colon.
        out_ << platform::Utf16ToUtf8(component.Name()) << '.'
             << platform::Utf16ToUtf8(combo_.Text()) << ':';
        ide::CodePane& pane = component.CodeModule().CodePane();
        for (int32_t i = 0; i < list_.ListCount(); ++i) {
            // Copied before the click, so the text printed does not depend on what the click's
            // handler does to the list.
            std::u16string entry = *list_.List(i);
            (void)list_.ClickItem(i);
            // The caret stands on the line after the declaration.
            out_ << (i == 0 ? " " : ", ") << platform::Utf16ToUtf8(entry) << " ("
                 << pane.GetSelection().startLine - 1 << ')';
        }
        out_ << '\n';
    }

    // Compares with the same KindName text that the document puts in its combo, so the two agree
    // for each kind of designer.
    bool ShowsDesigner(ide::VBComponent& component) const {
        return combo_.Text() == KindName(static_cast<int32_t>(component.Type()));
    }

  private:
    runtime::ComboBox& combo_;
    runtime::ListBox& list_;
    std::ostream& out_;
};

// The component must have a designer; the caller skips those without one. Each control is clicked
// and printed, then the selection is cleared and the document's timer is awaited for the
// designer's own line.
platform::Status ListComponent(ide::VBComponent& component, runtime::Form& surface, Reader& reader,
                               const std::string& pictureFolder) {
    ide::Designer& designer = *component.Designer();
    // The add-in works on the environment's selected component, so this one must be active before
    // the first click.
    if (platform::Status s = component.Activate(); !s) return s;
    std::set<std::u16string> seen;
    for (int32_t i = 1; i <= designer.VBControls().Count(); ++i) {
        platform::Result<std::shared_ptr<ide::VBControl>> control = designer.VBControls().Item(i);
        if (!control) return control.error();
        // Menus are ruled out before their name is recorded. For an array Command1(0), Command1(1)
        // the second insert reports a duplicate, so only the first element is clicked.
        if ((*control)->ProgId() == u"VB.Menu" || !seen.insert((*control)->Name()).second) continue;
        if (platform::Status s = designer.ClickControl(**control); !s) return s;
        reader.PrintStep(component);
    }
    if (platform::Status s = designer.ClearSelection(); !s) return s;
    auto* timer = surface.Get<runtime::Timer>(u"tmr");
    // The tick runs only while messages are pumped, so a plain wait would never end well. Both
    // conditions are needed: the tick sets the combo first and stops the timer last, so a stopped
    // timer with the kind shown means the list is filled too.
    bool fellBack = platform::PumpMessagesUntil(
        [&] { return !timer->Running() && reader.ShowsDesigner(component); }, kFallbackWaitMs);
    if (!fellBack)
        return Failure(platform::Utf16ToUtf8(component.Name()) +
                       ": the tool window did not fall back to the designer");
    reader.PrintStep(component);
    if (pictureFolder.empty()) return {};
    std::string picture = pictureFolder + "/" + platform::Utf16ToUtf8(component.Name()) + ".png";
    if (platform::Status saved = surface.SaveAsPng(picture); !saved)
        return Failure(picture + ": " + saved.error().message);
    return {};
}

platform::Status ListWithAddin(ide::Vbe& vbe, ide::VBProject& project,
                               const std::string& pictureFolder, std::ostream& out) {
    platform::Result<std::shared_ptr<ide::Window>> window = vbe.Windows().Item(1);
    if (!window) return Failure("the add-in made no tool window");
    // `view` owns a reference to the document for the whole loop, which keeps `surface` and the
    // reader's references valid.
    host::ComPtr<host::IDispatch> document = ide::DocumentObject((*window)->Document());
    host::ComPtr<IEventListView> view;
    if (!document || host::Failed(document->QueryInterface(IEventListView::Iid(), view.PutVoid())))
        return Failure("the tool window holds no event list");
    (*window)->SetSize(kWindowWidth, kWindowHeight);
    (*window)->SetVisible(true);
    runtime::Form& surface = view->Surface();
    Reader reader(surface, out);
    for (int32_t i = 1; i <= project.VBComponents().Count(); ++i) {
        platform::Result<std::shared_ptr<ide::VBComponent>> component =
            project.VBComponents().Item(i);
        if (!component) return component.error();
        // Components without a designer, such as standard modules, have nothing to click, and
        // ListComponent dereferences the designer unchecked.
        if (!(*component)->Designer()) continue;
        platform::Status listed = ListComponent(**component, surface, reader, pictureFolder);
        if (!listed) return listed;
    }
    return {};
}

}  // namespace

platform::Status ListProjectEvents(const std::string& path, const std::string& pictureFolder,
                                   std::ostream& out) {
    // Done before the environment is made, so an unusable folder is reported before anything is
    // printed. A folder that already exists is no error.
    if (!pictureFolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(pictureFolder, error);
        if (error) return Failure(pictureFolder + ": " + error.message());
    }
    // Declared first and so destroyed last: the add-in's reference and the project are both let go
    // while the environment still exists.
    std::unique_ptr<ide::Vbe> vbe = ide::MakeEnvironment();
    platform::Result<std::shared_ptr<ide::VBProject>> project = ide::OpenProject(*vbe, path);
    if (!project) return project.error();
    host::Result<host::ComPtr<IDTExtensibility>> addin =
        LoadAddin(*vbe, kAddinProgId, kConnectAfterStartup);
    if (!addin)
        return Failure("CueScope.Connect cannot be loaded (" +
                       platform::Utf16ToUtf8(addin.error().description) +
                       "); register it first: regsvr32 /s CueScope.dll");
    // The result is kept rather than returned at once, so the add-in is disconnected after a
    // failed listing too.
    platform::Status listed = ListWithAddin(*vbe, **project, pictureFolder, out);
    UnloadAddin(*vbe, kAddinProgId, *addin->get(), kRemoveAtShutdown);
    return listed;
}

}  // namespace cuescope
