// The registry: a tree of keys under three hives, each key holding an
// optional default value and named text values. Names compare without
// regard to case and keep the case they were created with.
//
// The whole registry is one plain-text file, "<root>/registry.txt", in a form
// a person can read and edit:
//
//     [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
//     @="/path/to/library.ocx"
//     "ThreadingModel"="Both"
//
// Every change is read-modify-write under an exclusive file lock, and the new
// file replaces the old one atomically, so two processes registering at once
// both land and a crash never leaves a half-written file. A damaged file is
// reported with its name and line, and nothing is written over it; so is a
// key more than kMaxKeyDepth levels below its hive, which no change makes.
//
// A process keeps the tree it parsed last and reads the file again only when
// the file's stamp (which file, its size and modification time) has changed:
// a read costs a stat, a change costs the write of the file, whatever the
// number of keys. Children are found by their folded name in a hash table.
//
// Threads: any thread may call any function of Registry; the process's copy
// of the tree is guarded by a mutex of its own. A RegistryTree or
// RegistryKey itself is not guarded: one thread at a time.
//
// Status codes are those of the original: 0 success, 2 key or value not
// found, 13 damaged data.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"

namespace platform {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorInvalidData = 13;
// How deep below its hive the registry file may nest a key.
inline constexpr size_t kMaxKeyDepth = 512;

class RegistryKey {
  public:
    explicit RegistryKey(std::string name) : name_(std::move(name)) {}
    // A deep copy: the key with all its values and subkeys.
    RegistryKey(const RegistryKey& other);
    RegistryKey& operator=(const RegistryKey&) = delete;

    const std::string& name() const { return name_; }
    // "" names the default value.
    const std::string* Value(std::string_view name) const;
    void SetValue(std::string_view name, std::string value);
    bool DeleteValue(std::string_view name);
    std::vector<std::string> ValueNames() const;  // the default value is ""

    RegistryKey* Child(std::string_view name) const;
    RegistryKey& CreateChild(std::string_view name);
    bool DeleteChild(std::string_view name);
    std::vector<std::string> ChildNames() const;  // in the order they were made

    // Writes the key's section and those of its subkeys; `path` is the key's
    // full path, and is left as it came.
    void Serialize(std::string& path, std::string& out) const;

  private:
    friend class RegistryTree;
    std::string name_;
    std::vector<std::pair<std::string, std::string>> values_;     // the default value first
    std::vector<std::unique_ptr<RegistryKey>> children_;          // in the order they were made
    std::unordered_map<std::string, RegistryKey*> byFoldedName_;  // into children_
};

// An in-memory copy of the registry. Key paths use "\" between names.
class RegistryTree {
  public:
    RegistryTree();
    RegistryTree(const RegistryTree& other);
    RegistryTree& operator=(const RegistryTree&) = delete;
    RegistryTree(RegistryTree&&) = default;
    RegistryTree& operator=(RegistryTree&&) = default;

    RegistryKey* Find(Hive hive, std::string_view path) const;
    RegistryKey& Create(Hive hive, std::string_view path);
    // Deletes the key with all its subkeys; false when it does not exist.
    bool DeleteTree(Hive hive, std::string_view path);

    // The file's text. `sizeHint`, the size of the text last written (0 for
    // none), is reserved up front, so that a large registry is not copied
    // over and over as its text grows.
    std::string Serialize(size_t sizeHint = 0) const;
    // `fileName` names the source in error messages.
    static Result<RegistryTree> Parse(std::string_view text, const std::string& fileName);

  private:
    RegistryKey& Root(Hive hive) const;
    std::unique_ptr<RegistryKey> roots_[3];
};

class Registry {
  public:
    static std::string FilePath();

    // A snapshot of the stored registry; an absent file is an empty registry.
    // The snapshot never changes: later writes make a new one. Taking one
    // parses the file only when it changed since this process last did.
    static Result<std::shared_ptr<const RegistryTree>> Load();
    // Runs `edit` on the stored registry under the file lock and stores the
    // result, unless the edit fails: then nothing is written.
    static Status Update(const std::function<Status(RegistryTree&)>& edit);

    static Status SetValue(Hive hive, std::string_view key, std::string_view name,
                           std::string_view value);
    static Result<std::string> QueryValue(Hive hive, std::string_view key, std::string_view name);
    static bool KeyExists(Hive hive, std::string_view key);
    static Result<std::vector<std::string>> EnumKeys(Hive hive, std::string_view key);
    static Status DeleteValue(Hive hive, std::string_view key, std::string_view name);
    static Status DeleteTree(Hive hive, std::string_view key);
};

}  // namespace platform
