#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace skyloom::test {

// A folder that exists for the life of one test and is removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder();

    std::filesystem::path path() const;
    std::filesystem::path file(const std::string& relative) const;

private:
    QTemporaryDir fDir;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);

} // namespace skyloom::test
