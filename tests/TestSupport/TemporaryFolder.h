#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <vector>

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
// The text's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& text);
void writeFile(const std::filesystem::path& path, const std::string& content);

} // namespace skyloom::test
