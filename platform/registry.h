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
// reported with its name and line, and nothing is written over it.
//
// Status codes are those of the original: 0 success, 2 key or value not
// found, 13 damaged data.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorInvalidData = 13;

class RegistryKey {
  public:
    explicit RegistryKey(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // "" names the default value.
    const std::string* Value(std::string_view name) const;
    void SetValue(std::string_view name, std::string value);
    bool DeleteValue(std::string_view name);
    std::vector<std::string> ValueNames() const;  // the default value is ""

    RegistryKey* Child(std::string_view name) const;
    RegistryKey& CreateChild(std::string_view name);
    bool DeleteChild(std::string_view name);
    std::vector<std::string> ChildNames() const;

  private:
    friend class RegistryTree;
    std::string name_;
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::unique_ptr<RegistryKey>> children_;
};

// An in-memory copy of the registry. Key paths use "\" between names.
class RegistryTree {
  public:
    RegistryTree();

    RegistryKey* Find(Hive hive, std::string_view path) const;
    RegistryKey& Create(Hive hive, std::string_view path);
    // Deletes the key with all its subkeys; false when it does not exist.
    bool DeleteTree(Hive hive, std::string_view path);

    std::string Serialize() const;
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
    static Result<RegistryTree> Load();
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
