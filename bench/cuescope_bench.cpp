// Listing one control's event procedures in the add-in's tool window
// (RefreshList: the code module's wrap-around find and procedure-of-line,
// called late-bound as the add-in calls its document) against a plain text
// scan of the same module's lines that finds the same declarations in one
// pass. The form has 40 controls with 4 procedures each (2,000 lines of
// code), and ten times that to show the cost growing with the module.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cuescope/extensibility.h"
#include "host/classes.h"
#include "host/dispatch.h"
#include "own_root.h"
#include "ratio.h"
#include "runtime/ide/environment.h"

namespace {

constexpr int kControls = 40;
constexpr const char16_t* kEvents[] = {u"Click", u"GotFocus", u"KeyPress", u"LostFocus"};
constexpr int kListed = 20;  // the control whose procedures are listed

std::u16string ControlName(int i) {
    std::string n = "ctlField" + std::to_string(i);
    return std::u16string(n.begin(), n.end());
}

// About `lines` lines: per control and event a declaration, a body and End
// Sub, in event-major order so that one control's procedures lie far apart.
std::vector<std::u16string> FormCode(int lines) {
    const int procedures = kControls * 4;
    const int body = std::max(1, lines / procedures - 3);
    std::vector<std::u16string> code{u"Option Explicit"};
    for (const char16_t* event : kEvents) {
        for (int c = 0; c < kControls; ++c) {
            code.push_back(u"Private Sub " + ControlName(c) + u"_" + event + u"()");
            for (int b = 0; b < body; ++b)
                code.push_back(u"    Total = Total + Val(" + ControlName(c) + u".Text) ' step");
            code.push_back(u"End Sub");
            code.push_back(u"");
        }
    }
    return code;
}

// The environment with the add-in loaded and the form open, one control
// selected; the add-in registered in a platform root removed at exit.
struct Scene {
    std::unique_ptr<ide::Vbe> vbe;
    std::shared_ptr<ide::VBComponent> form;
    host::ComPtr<cuescope::IDTExtensibility> addin;
    host::ComPtr<host::IDispatch> document;

    explicit Scene(int lines) {
        vbe = ide::MakeEnvironment();
        auto project = vbe->VBProjects().Add(u"Project1");
        if (!project) return;
        auto made =
            (*project)->VBComponents().Add(ide::ComponentType::VBForm, u"Form1", FormCode(lines));
        if (!made) return;
        form = *made;
        for (int c = 0; c < kControls; ++c)
            (void)form->Designer()->AddControl(u"VB.TextBox", ControlName(c));
        auto loaded =
            cuescope::LoadAddin(*vbe, u"CueScope.Connect", cuescope::kConnectAfterStartup);
        if (!loaded) return;
        addin = *loaded;
        (void)form->Activate();
        auto control = form->Designer()->VBControls().Item(ControlName(kListed));
        if (!control || !form->Designer()->ClickControl(**control)) return;
        auto window = vbe->Windows().Item(1);
        if (window) document = ide::DocumentObject((*window)->Document());
    }
    ~Scene() {
        if (addin)
            cuescope::UnloadAddin(*vbe, u"CueScope.Connect", *addin.get(),
                                  cuescope::kRemoveAtShutdown);
    }
};

void BM_ListOneControl(benchmark::State& state) {
    static const bool registered = bench::RegisterInOwnRoot("../lib/CueScope.dll");
    Scene scene(static_cast<int>(state.range(0)));
    if (!registered || !scene.document) {
        state.SkipWithError("cannot load the add-in");
        return;
    }
    for (auto _ : state) {
        host::Result<host::Variant> listed =
            host::CallMethod(scene.document.get(), u"RefreshList", {});
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ListOneControl)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The same list from the module's lines in one pass: each line that holds
// "Sub <name>_" (without regard to case) gives the text after the
// underscore up to the parenthesis. Lines are searched in place.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

std::vector<std::u16string> ScanDeclarations(const std::vector<std::u16string>& lines,
                                             const std::u16string& name) {
    std::u16string target = u"sub " + name + u"_";
    for (char16_t& c : target) c = Lower(c);
    std::vector<std::u16string> found;
    for (const std::u16string& line : lines) {
        // Only the places that begin like the target are compared.
        size_t at = 0;
        for (; at + target.size() <= line.size(); ++at) {
            if (Lower(line[at]) != target[0]) continue;
            size_t k = 1;
            while (k < target.size() && Lower(line[at + k]) == target[k]) ++k;
            if (k == target.size()) break;
        }
        if (at + target.size() > line.size()) continue;
        size_t from = at + target.size();
        found.push_back(line.substr(from, line.find(u'(', from) - from));
    }
    return found;
}

void BM_PlainTextScan(benchmark::State& state) {
    const std::vector<std::u16string> lines = FormCode(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::u16string> found = ScanDeclarations(lines, ControlName(kListed));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainTextScan)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_ListOneControl/2000", "BM_PlainTextScan/2000", 4},
                                 {"BM_ListOneControl/20000", "BM_PlainTextScan/20000", 4}});
}
