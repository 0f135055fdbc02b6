// folderpick_tour FOLDER: the folder picker's step of the suite's tour. It
// makes a few folders under FOLDER/folderpick-folders, places a registered
// FolderPick on a form and calls BrowseFld; the run time's dialog is shown
// and a folder with blanks and accented letters is chosen in it as a person
// would. Pictures in FOLDER: folderpick-dialog.png (the dialog) and
// folderpick-form.png (the control on its form). Exit code 0, or 1 with the
// failure on standard error.
#include <filesystem>
#include <iostream>
#include <string>

#include "host/classes.h"
#include "platform/paths.h"
#include "platform/shell_browse.h"
#include "platform/text.h"
#include "runtime/folder_dialog.h"
#include "runtime/form.h"
#include "runtime/hosted.h"

namespace {

namespace fs = std::filesystem;
using host::Variant;

int Fail(const std::string& what, const std::u16string& why) {
    std::cerr << "folderpick tour: " << what << ": " << platform::Utf16ToUtf8(why) << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: folderpick_tour FOLDER\n";
        return 2;
    }
    const fs::path folder = argv[1], tree = folder / "folderpick-folders";
    for (const char* name : {"Invoices/2026", "Mes Données/Été", "Projects"}) {
        std::error_code ec;
        fs::create_directories(tree / fs::u8path(name), ec);
        if (ec)
            return Fail("making " + (tree / name).string(), platform::Utf8ToUtf16(ec.message()));
    }
    runtime::Form form(u"Form1");
    form.SetCaption(u"FolderPick");
    form.SetClientSize(2400, 1200);
    auto placed = runtime::PlaceControl(form, u"prjFolderPick.FolderPick", u"FolderPick1");
    if (!placed) return Fail("placing prjFolderPick.FolderPick", placed.error().description);
    (*placed)->Move(240, 240, 450, 420);
    host::IDispatch* picker = (*placed)->InnerObject();
    form.Show();
    if (!host::PutProperty(picker, u"Comments", Variant(u"Where shall the summer photos go?")))
        return Fail("setting Comments", u"refused");
    const std::string dialogPicture = (folder / "folderpick-dialog.png").string();
    platform::ScopedFolderBrowseResponder person(
        runtime::FolderDialogResponder(tree, [&](runtime::FolderDialog& dialog) {
            if (!dialog.Select(tree / fs::u8path("Mes Données/Été"))) return;  // Cancel
            if (dialog.form().SaveAsPng(dialogPicture))
                std::cout << "FolderPick: the dialog, \"Été\" chosen -> " << dialogPicture << "\n";
            dialog.ClickOk();
        }));
    auto chosen = host::CallMethod(picker, u"BrowseFld");
    if (!chosen) return Fail("BrowseFld", chosen.error().description);
    std::cout << "FolderPick: BrowseFld returned \"" << platform::Utf16ToUtf8(chosen->Str())
              << "\"\n";
    std::string path = (folder / "folderpick-form.png").string();
    if (!form.SaveAsPng(path)) return Fail("saving " + path, u"cannot write");
    std::cout << "FolderPick: the control on its form -> " << path << "\n";
    return 0;
}
