#pragma once

#include "Utilities/JsonFields.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace skyloom {

// A small store of "<name>.plist" files (XML property lists) in the user's
// Documents folder, seeded from the application's resources. A value goes to a
// property list through its JSON form (see PropertyListValue). Failures are
// reported by the results only. Keeps no mutable state: any thread.
class PropertyListUtility {
public:
    // Without arguments: the first Documents folder of the user and the
    // application's built-in resources (":/"); tests hand in folders of their own.
    explicit PropertyListUtility(std::optional<std::filesystem::path> documentsFolder = std::nullopt,
                                 std::string bundleFolder = ":/");

    // The file of that name; none when the user has no Documents folder.
    std::optional<std::filesystem::path> url(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Copies the resource "<name>.plist" over the file; true only when the
    // resource was read and the file written.
    bool copyFromBundle(const std::string& name) const;

    // The stored value, copied from the resources first when the file is
    // missing; none on any failure.
    template <class T> std::optional<T> load(const std::string& name) const {
        auto tree = loadTree(name);
        if (!tree) {
            return std::nullopt;
        }
        try {
            return json::strictGet<T>(std::move(*tree), "");
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // True only when the value was encoded and the file written.
    template <class T> bool save(const T& value, const std::string& name) const {
        nlohmann::json tree;
        try {
            tree = value;
        } catch (const std::exception&) {
            return false;
        }
        return saveTree(tree, name);
    }

private:
    std::optional<nlohmann::json> loadTree(const std::string& name) const;
    bool saveTree(const nlohmann::json& tree, const std::string& name) const;

    std::optional<std::filesystem::path> fDocumentsFolder;
    std::string fBundleFolder;
};

} // namespace skyloom
