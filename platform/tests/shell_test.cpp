// The shell's notification area and folder-browse service: the record's
// rules and refusals, the mouse notifications, the area as a person reads
// it, the browse request and its item lists.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/shell_browse.h"
#include "platform/shell_notify.h"
#include "platform/window.h"

namespace {

using namespace platform;

// Global because the window procedure is a plain function without a place for test state; the
// fixture empties it before each test.
std::vector<std::pair<uint32_t, LPARAM>> g_received;

LRESULT Recording(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // Only the callback message that Record() asks for is kept: wParam carries the icon's id and
    // lParam the mouse message.
    if (message == WM_USER + 1) g_received.push_back({uint32_t(wParam), lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test a window of its own that receives the notifications. Tests use icon id 7 for
// what they add, since that is the id the destructor removes.
class NotifyAreaTest : public ::testing::Test {
  protected:
    NotifyAreaTest() {
        WNDCLASSW wc;
        wc.lpfnWndProc = &Recording;
        wc.lpszClassName = u"NotifyAreaTestWindow";
        RegisterClassW(&wc);  // once per process; later calls find it there
        window_ = CreateWindowExW(0, u"NotifyAreaTestWindow", u"", 0, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
        g_received.clear();
    }
    ~NotifyAreaTest() override {
        // The icon goes before its window because it is identified by window and id together. The
        // result is ignored, as a test may have deleted the icon already.
        NOTIFYICONDATAA gone = Record(7);
        Shell_NotifyIconA(NIM_DELETE, &gone);
        DestroyWindow(window_);
    }
    NOTIFYICONDATAA Record(uint32_t id, const char* tip = "") {
        NOTIFYICONDATAA r;
        r.cbSize = sizeof r;
        // The record has room for only 32 bits of the handle, so the window must be recognisable
        // from those.
        r.hWnd = uint32_t(reinterpret_cast<uintptr_t>(window_));
        r.uID = id;
        r.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        r.uCallbackMessage = WM_USER + 1;
        r.hIcon = 42;
        std::strncpy(r.szTip, tip, sizeof r.szTip);
        return r;
    }
    std::optional<NotifyIcon> Find(uint32_t id) {
        // Both window and id must match, because ids are only distinct within one window.
        for (const NotifyIcon& i : NotifyIcons())
            if (i.window == window_ && i.id == id) return i;
        return std::nullopt;
    }
    HWND window_;
};

TEST_F(NotifyAreaTest, AddModifyDeleteAndTheirRefusals) {
    NOTIFYICONDATAA r = Record(7, "Mail");
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &r)) << "not there yet";
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &r));
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &r));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &r)) << "added twice";
    EXPECT_EQ(Find(7)->tip, u"Mail");
    EXPECT_EQ(Find(7)->icon, 42u);

    // uFlags chooses the fields that count, so the changed tip text is passed over until NIF_TIP
    // is set.
    r.uFlags = NIF_ICON;  // only the icon changes
    r.hIcon = 43;
    std::strcpy(r.szTip, "ignored");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &r));
    EXPECT_EQ(Find(7)->icon, 43u);
    EXPECT_EQ(Find(7)->tip, u"Mail");
    r.uFlags = NIF_TIP;  // a tip without its zero: 63 characters are taken
    std::memset(r.szTip, 'y', sizeof r.szTip);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &r));
    EXPECT_EQ(Find(7)->tip, std::u16string(63, u'y'));

    NOTIFYICONDATAA wrong = Record(7);
    // The id is that of the existing icon, so only the size can be the cause of the refusal. The
    // icon must survive it, as the delete at the end still succeeds.
    wrong.cbSize = 504;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &wrong)) << "a record of another size";
    EXPECT_FALSE(Shell_NotifyIconA(3, &r)) << "an unknown message";
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    NOTIFYICONDATAA orphan = Record(8);
    orphan.hWnd = 0xFFFFFFF0u;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &orphan)) << "no such window";
    ASSERT_TRUE(Shell_NotifyIconA(NIM_DELETE, &r));
    EXPECT_FALSE(Find(7));
}

TEST_F(NotifyAreaTest, MouseNotificationsAndTheAreaOnDisk) {
    NOTIFYICONDATAA r = Record(7, "Caf\xE9");  // Windows-1252
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &r));
    // A click is a press followed by a release; passing true as the last argument selects the
    // right button. The two calls therefore give four notifications in order.
    ASSERT_TRUE(NotifyIconClick(window_, 7));
    ASSERT_TRUE(NotifyIconClick(window_, 7, true));
    EXPECT_EQ(g_received,
              (std::vector<std::pair<uint32_t, LPARAM>>{
                  {7, WM_LBUTTONDOWN}, {7, WM_LBUTTONUP}, {7, WM_RBUTTONDOWN}, {7, WM_RBUTTONUP}}));
    EXPECT_FALSE(NotifyIconMouse(window_, 9, WM_LBUTTONUP)) << "no such icon";
    auto text = ReadWholeFile(PlatformRoot() + "/notifyarea.txt");
    ASSERT_TRUE(text);
    std::ostringstream want;
    // One line per icon: window, id, callback message, icon and tip. WM_USER + 1 appears as 1025,
    // and the Windows-1252 byte \xE9 of the tip is stored as UTF-8.
    want << reinterpret_cast<uintptr_t>(window_) << " 7 " << (WM_USER + 1) << " 42 Café\n";
    EXPECT_NE(text->find(want.str()), std::string::npos) << *text;
    // An icon without a callback message sends nothing.
    r.uFlags = NIF_MESSAGE;
    r.uCallbackMessage = 0;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &r));
    EXPECT_FALSE(NotifyIconClick(window_, 7));
}

TEST(FolderBrowseTest, RequestsAnswersAndItemLists) {
    std::vector<FolderBrowseRequest> seen;
    // The responder reads this variable by reference, so changing it later changes the next
    // answer.
    std::optional<std::string> answer = "/tmp/Müller Files";
    ScopedFolderBrowseResponder respond([&](const FolderBrowseRequest& r) {
        seen.push_back(r);
        return answer;
    });
    // Memory is compared with this starting count, so blocks held from earlier do not disturb the
    // test.
    long before = TaskMemoryInUse();
    BROWSEINFOA info;
    info.hwndOwner = reinterpret_cast<HWND>(uintptr_t(0x10010));
    info.lpszTitle = "Pick \xE9t\xE9";  // Windows-1252
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, u"Pick été");
    EXPECT_EQ(seen[0].owner, info.hwndOwner);
    EXPECT_EQ(seen[0].flags, BIF_RETURNONLYFSDIRS);
    char path[MAX_PATH];
    // The buffer is filled with z so that a missing terminating zero would show in the comparison.
    std::memset(path, 'z', sizeof path);
    ASSERT_TRUE(SHGetPathFromIDListA(list, path));
    // The answer was UTF-8, where ü takes two bytes; the ANSI call gives the single byte \xFC.
    EXPECT_STREQ(path, "/tmp/M\xFCller Files");
    EXPECT_EQ(TaskMemoryInUse(), before + 1);
    // The caller owns the returned list, which counts as one block until it is freed here. Freeing
    // null changes nothing.
    CoTaskMemFree(list);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(TaskMemoryInUse(), before);

    // An empty answer stands for a cancelled dialog: the result is null, but the request did reach
    // the responder.
    answer.reset();
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr) << "cancelled";
    BROWSEINFOA withCallback = info;
    // A request with a callback is refused, as is a null request. Only the first request and the
    // cancelled one were seen, hence the count of 2.
    withCallback.lpfn = [](HWND, uint32_t, LPARAM, LPARAM) { return 0; };
    EXPECT_EQ(SHBrowseForFolderA(&withCallback), nullptr);
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
    EXPECT_EQ(seen.size(), 2u) << "refused requests never reach the dialog";
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    // Even on failure the buffer is set to an empty string, so the path from the earlier call does
    // not linger in it.
    EXPECT_EQ(path[0], 0);
}

}  // namespace
