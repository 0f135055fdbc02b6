// The folder-browse service and its item lists.
#include "platform/shell_browse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/answerers.h"
#include "platform/text.h"

// An item list: one item, the folder's path (empty for an item outside the
// file system), allocated in one block by the task allocator: this header,
// then the path in UTF-8 with a terminating zero.
struct ITEMIDLIST {
    uint32_t size;  // bytes of the path, without its terminator
};

namespace platform {

namespace {

struct Service {
    Answerers<FolderBrowseAnswerer> answerers;
    std::mutex mutex;
    long liveBlocks = 0;  // guarded by mutex
};

Service& TheService() {
    static Service* s = new Service;  // lives as long as the process
    return *s;
}

// The folder every headless dialog chooses.
constexpr char kFolderVariable[] = "DESKSUITE_BROWSE_FOLDER";

std::optional<std::string> AnswerHeadless(const FolderBrowseRequest& r) {
    std::fprintf(stderr, "[browse for folder] %s\n", Utf16ToUtf8(r.title).c_str());
    const char* chosen = std::getenv(kFolderVariable);
    std::fprintf(stderr, "[answered] %s\n", chosen ? chosen : "cancel");
    if (!chosen) return std::nullopt;
    return std::string(chosen);
}

char* PathOf(PIDLIST_ABSOLUTE list) {
    return reinterpret_cast<char*>(list) + sizeof(ITEMIDLIST);
}

PIDLIST_ABSOLUTE MakeList(const std::string& path) {
    auto* list = static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(ITEMIDLIST) + path.size() + 1));
    if (!list) return nullptr;
    list->size = uint32_t(path.size());
    std::memcpy(PathOf(list), path.c_str(), path.size() + 1);
    return list;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(const BROWSEINFOA* info) {
    if (!info || info->pidlRoot || info->pszDisplayName || info->lpfn) return nullptr;
    FolderBrowseRequest request{
        info->hwndOwner, info->lpszTitle ? AnsiToUtf16(info->lpszTitle) : u"", info->ulFlags};
    FolderBrowseAnswerer answerer = TheService().answerers.Current(kFolderVariable);
    std::optional<std::string> chosen = answerer ? answerer(request) : AnswerHeadless(request);
    if (!chosen) return nullptr;
    return MakeList(*chosen);
}

bool SHGetPathFromIDListA(PIDLIST_ABSOLUTE list, char* path) {
    if (!path) return false;
    path[0] = 0;
    if (!list || list->size == 0) return false;
    std::u16string wide = Utf8ToUtf16(std::string_view(PathOf(list), list->size));
    std::string ansi = Utf16ToAnsi(wide);
    if (ansi.size() >= size_t(MAX_PATH) || AnsiToUtf16(ansi) != wide) return false;
    std::memcpy(path, ansi.c_str(), ansi.size() + 1);
    return true;
}

void* CoTaskMemAlloc(size_t bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    ++s.liveBlocks;
    return block;
}

void CoTaskMemFree(void* block) {
    if (!block) return;
    std::free(block);
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    --s.liveBlocks;
}

long TaskMemoryInUse() {
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    return s.liveBlocks;
}

FolderBrowseAnswerer SetFolderBrowseResponder(FolderBrowseAnswerer responder) {
    return TheService().answerers.SetResponder(std::move(responder));
}

FolderBrowseAnswerer SetFolderBrowsePresenter(FolderBrowseAnswerer presenter) {
    return TheService().answerers.SetPresenter(std::move(presenter));
}

}  // namespace platform
