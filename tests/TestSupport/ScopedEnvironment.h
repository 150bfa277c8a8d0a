#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skyloom::test {

// Sets environment variables (or removes those given no value) for the life of the object, and puts back what they
// were before. Header-only.
class ScopedEnvironment {
public:
    using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

    explicit ScopedEnvironment(const Variables& variables) {
        for (const auto& [name, value] : variables) {
            fBefore.emplace_back(name, qEnvironmentVariableIsSet(name.c_str())
                                           ? std::optional(qgetenv(name.c_str()).toStdString())
                                           : std::nullopt);
            set(name, value);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : fBefore) {
            set(name, value);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            qputenv(name.c_str(), QByteArray::fromStdString(*value));
        } else {
            qunsetenv(name.c_str());
        }
    }

    Variables fBefore;
};

} // namespace skyloom::test
