/*
 * Keeps keyed Boolean and text values in an INI file through QSettings, which stays hidden behind
 * Store so that the header needs no Qt. The readers fetch the raw QVariant and test it for
 * validity before they convert it, which is how an absent key is told from a stored value.
 */
#include "Utilities/UserDefaults.h"

#include <QSettings>
#include <QStandardPaths>

namespace skyloom {

struct UserDefaults::Store {
    explicit Store(const std::filesystem::path& file)
        : settings(QString::fromStdString(file.string()), QSettings::IniFormat) {}

    QSettings settings;
};

namespace {

QString qKey(const std::string& key) {
    return QString::fromStdString(key);
}

} // namespace

UserDefaults::UserDefaults() : UserDefaults(standardFile()) {}

UserDefaults::UserDefaults(const std::filesystem::path& file) : fStore(std::make_unique<Store>(file)) {}

// Defined here, where Store is complete, because unique_ptr needs the full type to delete it.
UserDefaults::~UserDefaults() = default;

std::filesystem::path UserDefaults::standardFile() {
    // This folder depends on the application's name, so the name must be set before the default
    // store is opened.
    const auto folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString();
    return std::filesystem::path(folder) / "UserDefaults.ini";
}

bool UserDefaults::contains(const std::string& key) const {
    return fStore->settings.contains(qKey(key));
}

// A Boolean written in this process is still a Boolean; one read from the file
// is the text "true" or "false", which QVariant turns back into the Boolean.
std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    const auto value = fStore->settings.value(qKey(key));
    // Without this test an absent key would convert to false and look like a stored false.
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
    const auto value = fStore->settings.value(qKey(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

void UserDefaults::setValue(const std::string& key, bool value) {
    fStore->settings.setValue(qKey(key), value);
}

void UserDefaults::setValue(const std::string& key, const std::string& value) {
    fStore->settings.setValue(qKey(key), QString::fromStdString(value));
}

// QSettings also removes the keys below this one: removing "a" drops "a/b" too, and an empty key
// clears the store.
void UserDefaults::removeValue(const std::string& key) {
    fStore->settings.remove(qKey(key));
}

} // namespace skyloom
