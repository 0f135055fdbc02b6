/*
 * Holds the registry as a tree in memory and as a text file, and keeps the two in step.
 * RegistryKey and RegistryTree store and search the tree, while Parse and Serialize turn text into
 * a tree and back. Reads go through Look or Load, which ask Current for a tree that matches the
 * file. Changes go through Update, which edits the tree, writes the file and only then keeps the
 * result for later reads. The state shared by threads is one ProcessCopy under its mutex; Update
 * takes the file lock before that mutex.
 */
#include "platform/registry.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/atomic_file.h"
#include "platform/internal/threads.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

namespace {

// In the order of enum Hive: Root and Parse cast between the enum and an index into this table.
constexpr const char* kHiveNames[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                       "HKEY_LOCAL_MACHINE"};

// Empty parts are dropped, so "\A\\B\" gives A and B, and an empty path gives no parts, which
// callers take as the hive itself. The parts are views into `path` and must not outlive its text.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Line breaks are escaped because Parse cuts the text at each '\n' and strips a '\r' before it.
// Each escape written here needs its counterpart in ReadQuoted.
void AppendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    out += '"';
}

// Reads a quoted string starting at line[pos] == '"'; leaves pos after it.
std::optional<std::string> ReadQuoted(std::string_view line, size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (++pos >= line.size()) return std::nullopt;
            switch (line[pos]) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                // An unknown escape fails the whole string: a folder typed by hand as "C:\dir" is
                // refused, while "C:\new" reads with a line break in it. Backslashes in the file
                // have to be doubled.
                default: return std::nullopt;
            }
        } else {
            out += c;
        }
    }
    // The line ended before the closing quote.
    return std::nullopt;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether two value names are the same name: see FoldCaseUtf8.
bool SameName(std::string_view a, std::string_view b) {
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    // One name beyond ASCII sends both through the full folding. Plain names are compared in
    // place, which spares the scan over values two folded copies per entry.
    if (!ascii(a) || !ascii(b)) return FoldCaseUtf8(a) == FoldCaseUtf8(b);
    // The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

}  // namespace

// The index is rebuilt rather than copied: its pointers must lead to this key's own children, and
// copied ones would lead into the other tree. Copying a child runs this constructor again, so the
// recursion goes as deep as the keys do.
RegistryKey::RegistryKey(const RegistryKey& other) : name_(other.name_), values_(other.values_) {
    children_.reserve(other.children_.size());
    byFoldedName_.reserve(other.byFoldedName_.size());
    for (const auto& child : other.children_) {
        children_.push_back(std::make_unique<RegistryKey>(*child));
        byFoldedName_.emplace(FoldCaseUtf8(child->name_), children_.back().get());
    }
}

// Scans the values in order. The pointer leads into values_, so it holds only until a value of
// this key is set or deleted.
const std::string* RegistryKey::Value(std::string_view name) const {
    for (const auto& [n, v] : values_) {
        if (SameName(n, name)) return &v;
    }
    return nullptr;
}

// A name already present keeps its place and the case it was first written in; only its text is
// replaced.
void RegistryKey::SetValue(std::string_view name, std::string value) {
    for (auto& [n, v] : values_) {
        if (SameName(n, name)) {
            v = std::move(value);
            return;
        }
    }
    // The default value is always listed first.
    if (name.empty()) {
        values_.insert(values_.begin(), {std::string(), std::move(value)});
    } else {
        values_.emplace_back(std::string(name), std::move(value));
    }
}

bool RegistryKey::DeleteValue(std::string_view name) {
    auto it = std::find_if(values_.begin(), values_.end(),
                           [&](const auto& p) { return SameName(p.first, name); });
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

std::vector<std::string> RegistryKey::ValueNames() const {
    std::vector<std::string> names;
    for (const auto& p : values_) names.push_back(p.first);
    return names;
}

// The key returned still belongs to this one and dies with it or with DeleteChild.
RegistryKey* RegistryKey::Child(std::string_view name) const {
    auto it = byFoldedName_.find(FoldCaseUtf8(name));
    return it == byFoldedName_.end() ? nullptr : it->second;
}

RegistryKey& RegistryKey::CreateChild(std::string_view name) {
    // A single lookup serves both cases: a new name gets a null entry, filled in below once the
    // child exists. An existing child is returned with the case it was created in.
    auto [it, inserted] = byFoldedName_.try_emplace(FoldCaseUtf8(name), nullptr);
    if (!inserted) return *it->second;
    children_.push_back(std::make_unique<RegistryKey>(std::string(name)));
    it->second = children_.back().get();
    return *it->second;
}

bool RegistryKey::DeleteChild(std::string_view name) {
    auto it = byFoldedName_.find(FoldCaseUtf8(name));
    if (it == byFoldedName_.end()) return false;
    // The pointer is saved before the index entry goes, since it is what finds the owner in
    // children_. Erasing the owner frees the child with all its subkeys, so pointers to them end
    // here.
    RegistryKey* child = it->second;
    byFoldedName_.erase(it);
    std::erase_if(children_, [&](const auto& c) { return c.get() == child; });
    return true;
}

std::vector<std::string> RegistryKey::ChildNames() const {
    std::vector<std::string> names;
    names.reserve(children_.size());
    for (const auto& c : children_) names.push_back(c->name_);
    return names;
}

// The section line is written even for a key without values, so that an empty key is still there
// after the next Parse.
void RegistryKey::Serialize(std::string& path, std::string& out) const {
    out += '[';
    out += path;
    out += "]\n";
    for (const auto& [name, value] : values_) {
        if (name.empty()) {
            out += '@';
        } else {
            AppendQuoted(out, name);
        }
        out += '=';
        AppendQuoted(out, value);
        out += '\n';
    }
    out += '\n';
    for (const auto& child : children_) {
        // One buffer serves the whole walk: "HKEY_CLASSES_ROOT" (17 characters) grows to
        // "HKEY_CLASSES_ROOT\CLSID" (23) for the child, then is cut back to 17 for the next one.
        size_t length = path.size();
        path += '\\';
        path += child->name_;
        child->Serialize(path, out);
        path.resize(length);
    }
}

// Find, Create and the copy constructor rely on all three roots being set. A tree that was moved
// from has null roots and must be assigned anew before use.
RegistryTree::RegistryTree() {
    for (int i = 0; i < 3; ++i) roots_[i] = std::make_unique<RegistryKey>(kHiveNames[i]);
}

RegistryTree::RegistryTree(const RegistryTree& other) {
    for (int i = 0; i < 3; ++i) roots_[i] = std::make_unique<RegistryKey>(*other.roots_[i]);
}

RegistryKey& RegistryTree::Root(Hive hive) const {
    return *roots_[static_cast<int>(hive)];
}

// An empty path finds the hive's own key. The method is const but the key it returns is not: a
// tree obtained from Load or Look is shared, so changes belong in an Update edit.
RegistryKey* RegistryTree::Find(Hive hive, std::string_view path) const {
    RegistryKey* key = &Root(hive);
    for (std::string_view part : SplitPath(path)) {
        key = key->Child(part);
        if (!key) return nullptr;
    }
    return key;
}

// Creates each missing level on the way and leaves existing ones as they are.
RegistryKey& RegistryTree::Create(Hive hive, std::string_view path) {
    RegistryKey* key = &Root(hive);
    for (std::string_view part : SplitPath(path)) key = &key->CreateChild(part);
    return *key;
}

bool RegistryTree::DeleteTree(Hive hive, std::string_view path) {
    std::vector<std::string_view> parts = SplitPath(path);
    if (parts.empty()) return false;  // a hive itself cannot be deleted
    RegistryKey* parent = &Root(hive);
    // Stops one level short, because a key is removed through its parent: for "A\B\C" the walk
    // ends at B, which then deletes C.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->Child(parts[i]);
        if (!parent) return false;
    }
    return parent->DeleteChild(parts.back());
}

std::string RegistryTree::Serialize(size_t sizeHint) const {
    // With a last size of 160000, the reserve below is 160000 + 10000 + 4096 = 174096 bytes.
    std::string out;
    // An edit rarely adds much: a little room beyond the last size.
    out.reserve(sizeHint + sizeHint / 16 + 4096);
    out +=
        "; Registry of the desktop suite's platform. One [key] section per key;\n"
        "; @ is the key's default value.\n\n";
    std::string path;
    for (const auto& root : roots_) {
        // A hive's own values go in a section of its bare name, which
        // carries its subkeys' sections after it.
        if (!root->values_.empty()) {
            path = root->name();
            root->Serialize(path, out);
            continue;
        }
        // Without values of its own the hive gets no section, so an empty registry writes just the
        // heading comment.
        for (const auto& child : root->children_) {
            path = root->name();
            path += '\\';
            path += child->name();
            child->Serialize(path, out);
        }
    }
    return out;
}

Result<RegistryTree> RegistryTree::Parse(std::string_view text, const std::string& fileName) {
    RegistryTree tree;
    RegistryKey* current = nullptr;
    size_t lineNo = 0;
    size_t pos = 0;
    // Captures lineNo by reference, so the message names the line being read when it is called,
    // counting from 1.
    auto fail = [&](const std::string& what) {
        return Error{kErrorInvalidData, fileName + ":" + std::to_string(lineNo) + ": " + what};
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without '\n', `end` is the text's size, so this steps past it and ends
        // the loop.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // A lone "[" fails here, so the line has at least two characters below and size() - 2
            // cannot wrap.
            if (line.back() != ']') return fail("key line does not end with ']'");
            std::string_view path = line.substr(1, line.size() - 2);
            size_t slash = path.find('\\');
            std::string_view hiveName = path.substr(0, slash);
            int hive = -1;
            for (int i = 0; i < 3; ++i) {
                if (EqualsNoCase(hiveName, kHiveNames[i])) hive = i;
            }
            if (hive < 0) return fail("unknown hive '" + std::string(hiveName) + "'");
            std::string_view rest =
                slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            // Keys are copied, written and freed by recursion: a path deep
            // enough would exhaust the stack, and the text written for it
            // grows with the square of its depth.
            if (SplitPath(rest).size() > kMaxKeyDepth)
                return fail("key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
            // A section that appears twice adds to the same key. `current` stays valid while more
            // keys are made, because each key is held by its own unique_ptr and does not move when
            // children_ grows.
            current = &tree.Create(static_cast<Hive>(hive), rest);
            continue;
        }
        if (!current) return fail("value outside any [key]");
        size_t p = 0;
        std::string name;
        // "@" leaves the name empty, which is how SetValue knows the default value; a quoted empty
        // name ends up there too.
        if (line[0] == '@') {
            p = 1;
        } else {
            std::optional<std::string> n = ReadQuoted(line, p);
            if (!n) return fail("expected a quoted value name or @");
            name = std::move(*n);
        }
        if (p >= line.size() || line[p] != '=') return fail("expected '=' after the value name");
        ++p;
        std::optional<std::string> value = ReadQuoted(line, p);
        // Text after the closing quote, even a space, is an error.
        if (!value || p != line.size()) return fail("expected a quoted value");
        // When a name is repeated within a key, the last line wins.
        current->SetValue(name, std::move(*value));
    }
    return tree;
}

std::string Registry::FilePath() {
    return PlatformRoot() + "/registry.txt";
}

namespace {

// This process's copy of the stored registry. `mutex` guards the members and
// is taken only inside a NoSuspendScope. `tree` is what the file with
// `stamp` at `path` holds (no stamp: no file); null when nothing is kept.
struct KeptTree {
    KeptTree() = default;
    // Copies the tree alone: the new one starts with no snapshots.
    explicit KeptTree(const RegistryTree& other) : tree(other) {}
    RegistryTree tree;
    // Snapshots handed out by Load and not yet dropped: while there are
    // any, a change is made on a copy.
    std::atomic<int> snapshots{0};
};

struct ProcessCopy {
    std::mutex mutex;
    std::string path;
    std::optional<FileStamp> stamp;
    std::shared_ptr<KeptTree> kept;
};

ProcessCopy& Copy() {
    // Never destroyed: threads that outlive main may still read the registry.
    static ProcessCopy* copy = new ProcessCopy;
    return *copy;
}

// The tree the file at `path` holds now, parsed again only when the file
// changed. The caller holds copy.mutex.
Result<std::shared_ptr<KeptTree>> Current(ProcessCopy& copy, const std::string& path) {
    std::optional<FileStamp> stamp = StampOf(path);
    // Two missing stamps compare equal, so an absent file is not looked for again by reading
    // either.
    if (copy.kept && copy.path == path && copy.stamp == stamp) return copy.kept;
    // Dropped before reading, so that a failure below leaves nothing kept and the next call tries
    // again.
    copy.kept.reset();
    auto fresh = std::make_shared<KeptTree>();
    FileStamp read;
    Result<std::string> text = ReadWholeFile(path, &read);
    if (text) {
        Result<RegistryTree> tree = RegistryTree::Parse(*text, path);
        if (!tree) return tree.error();
        fresh->tree = std::move(*tree);
        // The stamp that came with the read replaces the one taken above, as the file may have
        // been replaced in between.
        stamp = read;
    } else if (text.error().code == kErrorFileNotFound) {
        stamp = std::nullopt;  // an absent file is an empty registry
    } else {
        return text.error();
    }
    copy.path = path;
    copy.stamp = stamp;
    copy.kept = fresh;
    return fresh;
}

// Runs `look` on the current tree under the copy's mutex.
template <typename T>
Result<T> Look(const std::function<Result<T>(const RegistryTree&)>& look) {
    ProcessCopy& copy = Copy();
    // Declared before the lock, so it is destroyed after it: the mutex is released while the scope
    // still holds.
    NoSuspendScope scope;
    std::lock_guard lock(copy.mutex);
    Result<std::shared_ptr<KeptTree>> kept = Current(copy, Registry::FilePath());
    if (!kept) return kept.error();
    // `look` runs with the mutex held, so it must not call Registry functions, which would lock it
    // again. It should return copies, since the tree may change once the mutex is free.
    return look((*kept)->tree);
}

}  // namespace

Result<std::shared_ptr<const RegistryTree>> Registry::Load() {
    // Readers take no file lock: the file is only ever replaced whole.
    ProcessCopy& copy = Copy();
    NoSuspendScope scope;
    std::lock_guard lock(copy.mutex);
    Result<std::shared_ptr<KeptTree>> kept = Current(copy, FilePath());
    if (!kept) return kept.error();
    std::shared_ptr<KeptTree> k = *kept;
    // Relaxed is enough here: Update reads the count under the same mutex and so sees each
    // increment.
    k->snapshots.fetch_add(1, std::memory_order_relaxed);
    // The deleter frees nothing itself. Its copy of `k` keeps the tree alive, and the release
    // pairs with Update's acquire, so a reader's last look comes before any edit in place.
    return std::shared_ptr<const RegistryTree>(&k->tree, [k](const RegistryTree*) {
        k->snapshots.fetch_sub(1, std::memory_order_release);
    });
}

Status Registry::Update(const std::function<Status(RegistryTree&)>& edit) {
    std::string path = FilePath();
    // Locked before the file is read and held until it is written; otherwise a change by another
    // process in between would be lost.
    FileLock fileLock(path);
    if (!fileLock.locked()) return Error{5, "cannot lock " + path};
    ProcessCopy& copy = Copy();
    NoSuspendScope scope;
    std::lock_guard lock(copy.mutex);
    Result<std::shared_ptr<KeptTree>> current = Current(copy, path);
    if (!current) return current.error();
    // Taken out of the copy, so that no snapshot of it is made from here on;
    // it goes back once the file holds it. After a failed edit or write the
    // copy is empty and the next look reads the file again.
    std::shared_ptr<KeptTree> kept = std::move(*current);
    copy.kept.reset();
    // With a snapshot still out, the edit works on a copy and the snapshot's holder keeps the old
    // tree; with none, the tree is edited in place and the copy is saved.
    if (kept->snapshots.load(std::memory_order_acquire) != 0)
        kept = std::make_shared<KeptTree>(kept->tree);
    // The edit runs under both locks and must not call Registry functions itself.
    if (Status s = edit(kept->tree); !s) return s;
    FileStamp written;
    // Current has just set this stamp, so it gives the file's size before the change, or 0 for no
    // file.
    const size_t lastSize = copy.stamp ? static_cast<size_t>(copy.stamp->size) : 0;
    if (Status s = WriteFileAtomically(path, kept->tree.Serialize(lastSize), 0644, &written); !s)
        return s;
    // With the stamp of the file just written, the next Current finds a match and does not parse
    // this process's own change.
    copy.stamp = written;
    copy.kept = std::move(kept);
    return {};
}

// Each call writes the whole file, so related values are better set in one Update, where they also
// land together.
Status Registry::SetValue(Hive hive, std::string_view key, std::string_view name,
                          std::string_view value) {
    return Update([&](RegistryTree& t) -> Status {
        t.Create(hive, key).SetValue(name, std::string(value));
        return {};
    });
}

Result<std::string> Registry::QueryValue(Hive hive, std::string_view key, std::string_view name) {
    return Look<std::string>([&](const RegistryTree& tree) -> Result<std::string> {
        RegistryKey* k = tree.Find(hive, key);
        if (!k) return Error{kErrorFileNotFound, "no key " + std::string(key)};
        const std::string* v = k->Value(name);
        if (!v)
            return Error{kErrorFileNotFound,
                         "no value '" + std::string(name) + "' in " + std::string(key)};
        // Copied out while the mutex is still held.
        return *v;
    });
}

bool Registry::KeyExists(Hive hive, std::string_view key) {
    Result<bool> exists = Look<bool>(
        [&](const RegistryTree& tree) -> Result<bool> { return tree.Find(hive, key) != nullptr; });
    // A registry that cannot be read or parsed also answers false.
    return exists && *exists;
}

// Lists the names directly under the key, not those further down; an empty path lists the hive's.
Result<std::vector<std::string>> Registry::EnumKeys(Hive hive, std::string_view key) {
    return Look<std::vector<std::string>>(
        [&](const RegistryTree& tree) -> Result<std::vector<std::string>> {
            RegistryKey* k = tree.Find(hive, key);
            if (!k) return Error{kErrorFileNotFound, "no key " + std::string(key)};
            return k->ChildNames();
        });
}

Status Registry::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
    return Update([&](RegistryTree& t) -> Status {
        RegistryKey* k = t.Find(hive, key);
        // A missing key or value fails the edit, so the file is not rewritten.
        if (!k || !k->DeleteValue(name))
            return Error{kErrorFileNotFound, "no value '" + std::string(name) + "'"};
        return {};
    });
}

Status Registry::DeleteTree(Hive hive, std::string_view key) {
    return Update([&](RegistryTree& t) -> Status {
        // An empty path, meaning the hive itself, is also reported as not found.
        if (!t.DeleteTree(hive, key))
            return Error{kErrorFileNotFound, "no key " + std::string(key)};
        return {};
    });
}

}  // namespace platform
