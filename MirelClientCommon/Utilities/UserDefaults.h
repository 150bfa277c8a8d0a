#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// The application's user-defaults store: one INI file in the application's
// config folder, shared by every component that keeps values across runs.
//
// INI keeps every value as text, so a Boolean comes back from the file as the
// text "true" or "false"; the typed readers turn it back into a Boolean, and
// texts are written quoted where needed so that they read back unchanged.
//
// Each instance opens its own QSettings on the file and writes it back when it
// goes away. QSettings is reentrant and its instances on one file in one
// process see each other's changes at once, so any thread may make an
// instance; none may be shared between threads.
class UserDefaults {
public:
    // The application's own store.
    UserDefaults();
    // The store in the given file (tests use a temporary one).
    explicit UserDefaults(const std::filesystem::path& file);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // "<application config folder>/UserDefaults.ini".
    static std::filesystem::path standardFile();

    bool contains(const std::string& key) const;
    // None when nothing is stored under the key.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;

    void setValue(const std::string& key, bool value);
    void setValue(const std::string& key, const std::string& value);
    void setValue(const std::string& key, const char* value) { setValue(key, std::string(value)); }
    void removeValue(const std::string& key);

private:
    struct Store;
    std::unique_ptr<Store> fStore;
};

} // namespace skyloom
