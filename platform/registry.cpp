#include "platform/registry.h"

#include <algorithm>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr const char* kHiveNames[3] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                       "HKEY_LOCAL_MACHINE"};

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
                default: return std::nullopt;
            }
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

void SerializeKey(const RegistryKey& key, const std::string& path, std::string& out) {
    out += '[';
    out += path;
    out += "]\n";
    for (const std::string& name : key.ValueNames()) {
        if (name.empty()) {
            out += '@';
        } else {
            AppendQuoted(out, name);
        }
        out += '=';
        AppendQuoted(out, *key.Value(name));
        out += '\n';
    }
    out += '\n';
    for (const std::string& child : key.ChildNames())
        SerializeKey(*key.Child(child), path + "\\" + child, out);
}

}  // namespace

const std::string* RegistryKey::Value(std::string_view name) const {
    for (const auto& [n, v] : values_) {
        if (EqualsNoCase(n, name)) return &v;
    }
    return nullptr;
}

void RegistryKey::SetValue(std::string_view name, std::string value) {
    for (auto& [n, v] : values_) {
        if (EqualsNoCase(n, name)) {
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
                           [&](const auto& p) { return EqualsNoCase(p.first, name); });
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

std::vector<std::string> RegistryKey::ValueNames() const {
    std::vector<std::string> names;
    for (const auto& p : values_) names.push_back(p.first);
    return names;
}

RegistryKey* RegistryKey::Child(std::string_view name) const {
    for (const auto& c : children_) {
        if (EqualsNoCase(c->name_, name)) return c.get();
    }
    return nullptr;
}

RegistryKey& RegistryKey::CreateChild(std::string_view name) {
    if (RegistryKey* existing = Child(name)) return *existing;
    children_.push_back(std::make_unique<RegistryKey>(std::string(name)));
    return *children_.back();
}

bool RegistryKey::DeleteChild(std::string_view name) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return EqualsNoCase(c->name_, name); });
    if (it == children_.end()) return false;
    children_.erase(it);
    return true;
}

std::vector<std::string> RegistryKey::ChildNames() const {
    std::vector<std::string> names;
    for (const auto& c : children_) names.push_back(c->name_);
    return names;
}

RegistryTree::RegistryTree() {
    for (int i = 0; i < 3; ++i) roots_[i] = std::make_unique<RegistryKey>(kHiveNames[i]);
}

RegistryKey& RegistryTree::Root(Hive hive) const {
    return *roots_[static_cast<int>(hive)];
}

RegistryKey* RegistryTree::Find(Hive hive, std::string_view path) const {
    RegistryKey* key = &Root(hive);
    for (std::string_view part : SplitPath(path)) {
        key = key->Child(part);
        if (!key) return nullptr;
    }
    return key;
}

RegistryKey& RegistryTree::Create(Hive hive, std::string_view path) {
    RegistryKey* key = &Root(hive);
    for (std::string_view part : SplitPath(path)) key = &key->CreateChild(part);
    return *key;
}

bool RegistryTree::DeleteTree(Hive hive, std::string_view path) {
    std::vector<std::string_view> parts = SplitPath(path);
    if (parts.empty()) return false;  // a hive itself cannot be deleted
    RegistryKey* parent = &Root(hive);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = parent->Child(parts[i]);
        if (!parent) return false;
    }
    return parent->DeleteChild(parts.back());
}

std::string RegistryTree::Serialize() const {
    std::string out =
        "; Registry of the desktop suite's platform. One [key] section per key;\n"
        "; @ is the key's default value.\n\n";
    for (const auto& root : roots_) {
        for (const std::string& child : root->ChildNames())
            SerializeKey(*root->Child(child), root->name() + "\\" + child, out);
    }
    return out;
}

Result<RegistryTree> RegistryTree::Parse(std::string_view text, const std::string& fileName) {
    RegistryTree tree;
    RegistryKey* current = nullptr;
    size_t lineNo = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& what) {
        return Error{kErrorInvalidData, fileName + ":" + std::to_string(lineNo) + ": " + what};
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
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
            current = &tree.Create(static_cast<Hive>(hive), rest);
            continue;
        }
        if (!current) return fail("value outside any [key]");
        size_t p = 0;
        std::string name;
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
        if (!value || p != line.size()) return fail("expected a quoted value");
        current->SetValue(name, std::move(*value));
    }
    return tree;
}

std::string Registry::FilePath() {
    return PlatformRoot() + "/registry.txt";
}

namespace {

Result<RegistryTree> LoadUnlocked(const std::string& path) {
    Result<std::string> text = ReadWholeFile(path);
    if (!text) {
        if (text.error().code == kErrorFileNotFound) return RegistryTree();
        return text.error();
    }
    return RegistryTree::Parse(*text, path);
}

}  // namespace

Result<RegistryTree> Registry::Load() {
    // Readers take no lock: the file is only ever replaced whole.
    return LoadUnlocked(FilePath());
}

Status Registry::Update(const std::function<Status(RegistryTree&)>& edit) {
    std::string path = FilePath();
    FileLock lock(path);
    if (!lock.locked()) return Error{5, "cannot lock " + path};
    Result<RegistryTree> tree = LoadUnlocked(path);
    if (!tree) return tree.error();
    if (Status s = edit(*tree); !s) return s;
    return WriteFileAtomically(path, tree->Serialize());
}

Status Registry::SetValue(Hive hive, std::string_view key, std::string_view name,
                          std::string_view value) {
    return Update([&](RegistryTree& t) -> Status {
        t.Create(hive, key).SetValue(name, std::string(value));
        return {};
    });
}

Result<std::string> Registry::QueryValue(Hive hive, std::string_view key, std::string_view name) {
    Result<RegistryTree> tree = Load();
    if (!tree) return tree.error();
    RegistryKey* k = tree->Find(hive, key);
    if (!k) return Error{kErrorFileNotFound, "no key " + std::string(key)};
    const std::string* v = k->Value(name);
    if (!v)
        return Error{kErrorFileNotFound,
                     "no value '" + std::string(name) + "' in " + std::string(key)};
    return *v;
}

bool Registry::KeyExists(Hive hive, std::string_view key) {
    Result<RegistryTree> tree = Load();
    return tree && tree->Find(hive, key) != nullptr;
}

Result<std::vector<std::string>> Registry::EnumKeys(Hive hive, std::string_view key) {
    Result<RegistryTree> tree = Load();
    if (!tree) return tree.error();
    RegistryKey* k = tree->Find(hive, key);
    if (!k) return Error{kErrorFileNotFound, "no key " + std::string(key)};
    return k->ChildNames();
}

Status Registry::DeleteValue(Hive hive, std::string_view key, std::string_view name) {
    return Update([&](RegistryTree& t) -> Status {
        RegistryKey* k = t.Find(hive, key);
        if (!k || !k->DeleteValue(name))
            return Error{kErrorFileNotFound, "no value '" + std::string(name) + "'"};
        return {};
    });
}

Status Registry::DeleteTree(Hive hive, std::string_view key) {
    return Update([&](RegistryTree& t) -> Status {
        if (!t.DeleteTree(hive, key))
            return Error{kErrorFileNotFound, "no key " + std::string(key)};
        return {};
    });
}

}  // namespace platform
