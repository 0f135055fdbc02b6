// Real dialogs on a display: the message box and the folder-browse dialog
// as forms of the run time, shown modal to their owner (which takes no
// input meanwhile) and answered by a person's click or key. Loading the run
// time installs them as the platform's presenters; the platform uses them
// only while a display backend runs and no scripted answers are set
// (platform/answerers.h).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/gdi.h"
#include "platform/msgbox.h"
#include "platform/shell_browse.h"
#include "runtime/controls.h"
#include "runtime/folder_dialog.h"
#include "runtime/form.h"
#include "runtime/screen.h"

namespace runtime {

namespace {

using namespace platform;

constexpr uint32_t kForever = UINT32_MAX;
// The box's measures in pixels: margin, button size and gap, widest text.
constexpr int kMargin = 12, kButtonWidth = 75, kButtonHeight = 23, kGap = 6, kTextWidth = 420;

const char16_t* ButtonCaption(int id) {
    switch (id) {
        case IDCANCEL: return u"Cancel";
        case IDABORT: return u"&Abort";
        case IDRETRY: return u"&Retry";
        case IDIGNORE: return u"&Ignore";
        case IDYES: return u"&Yes";
        case IDNO: return u"&No";
        default: return u"OK";
    }
}

// Shows the form modal to `owner` (null: to nothing) and pumps the calling
// thread's messages until `done`.
void RunModal(Form& form, HWND owner, const std::function<bool()>& done) {
    form.Load();
    if (owner != nullptr && form.hWnd() != nullptr)
        SetWindowLongPtr(form.hWnd(), GWLP_HWNDPARENT, reinterpret_cast<intptr_t>(owner));
    bool ownerWasDisabled = owner != nullptr && EnableWindow(owner, false);
    form.Show();
    PumpMessagesUntil(done, kForever);
    if (owner != nullptr && !ownerWasDisabled) EnableWindow(owner, true);
}

// Places a window of this size in the middle of the owner, or of the screen.
void Centre(Form& form, HWND owner, int width, int height) {
    RECT area{0, 0, Screen::PixelsX(Screen::Width()), Screen::PixelsY(Screen::Height())};
    if (owner != nullptr) GetWindowRect(owner, &area);
    int x = std::max<int32_t>(0, (area.left + area.right - width) / 2);
    int y = std::max<int32_t>(0, (area.top + area.bottom - height) / 2);
    form.Move(Screen::TwipsX(x), Screen::TwipsY(y), Screen::TwipsX(width), Screen::TwipsY(height));
}

int ShowMessageBoxForm(const MessageBoxRequest& request) {
    Form form(u"MessageBox");
    form.SetBorderStyle(3);
    form.SetCaption(request.caption);
    // The text's size in the form's font, wrapped at kTextWidth.
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, form.Font()->Handle());
    RECT text{0, 0, kTextWidth, 0};
    DrawText(dc, request.text, &text, DT_CALCRECT | DT_WORDBREAK);
    DeleteDC(dc);
    std::vector<int> ids = MessageBoxButtons(request.flags);
    int row = int(ids.size()) * kButtonWidth + int(ids.size() - 1) * kGap;
    int clientWidth = std::max<int>(text.right, row) + 2 * kMargin;
    int clientHeight = text.bottom + kButtonHeight + 3 * kMargin;
    auto* label = form.Add<Label>(u"Text").value();
    label->SetCaption(request.text);
    label->Move(Screen::TwipsX(kMargin), Screen::TwipsY(kMargin), Screen::TwipsX(text.right),
                Screen::TwipsY(text.bottom));
    int answer = 0;
    int cancelId = ids.size() == 1 ? ids[0] : 0;  // what Escape and the close button answer
    for (int id : ids)
        if (id == IDCANCEL) cancelId = id;
    int x = (clientWidth - row) / 2;
    for (size_t i = 0; i < ids.size(); ++i, x += kButtonWidth + kGap) {
        auto* button = form.Add<CommandButton>(u"Button", int16_t(i)).value();
        button->SetCaption(ButtonCaption(ids[i]));
        button->Move(Screen::TwipsX(x), Screen::TwipsY(2 * kMargin + text.bottom),
                     Screen::TwipsX(kButtonWidth), Screen::TwipsY(kButtonHeight));
        button->SetDefault(ids[i] == MessageBoxDefaultButton(request.flags));
        button->SetCancel(ids[i] == cancelId);
        button->events.Click = [&answer, id = ids[i]] { answer = id; };
    }
    // The close button answers as Escape does; a box without such an
    // answer (Yes and No) stays open.
    form.events.QueryUnload = [&](int16_t& cancel, int16_t) {
        if (answer != 0) return;
        if (cancelId == 0) {
            cancel = 1;
            return;
        }
        answer = cancelId;
    };
    form.SetClientSize(Screen::TwipsX(clientWidth), Screen::TwipsY(clientHeight));
    Centre(form, request.owner, Screen::PixelsX(form.Width()), Screen::PixelsY(form.Height()));
    // The default button has the focus, as Return would press it.
    RunModal(form, request.owner, [&] { return answer != 0; });
    form.Unload();
    return answer;
}

// The folder dialog over the whole file system, modal to its owner.
std::optional<std::string> ShowFolderDialog(const FolderBrowseRequest& request) {
    FolderDialog dialog(request, "/");
    RunModal(dialog.form(), request.owner,
             [&] { return dialog.Closed() || !dialog.form().Loaded(); });
    return dialog.Answer();
}

// Installed when the run time is loaded.
const bool g_installed = [] {
    SetMessageBoxPresenter(ShowMessageBoxForm);
    SetFolderBrowsePresenter(ShowFolderDialog);
    return true;
}();

}  // namespace

}  // namespace runtime
