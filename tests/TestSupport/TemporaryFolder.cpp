/*
 * Gives a test its own folder and reads and writes whole files in binary mode, so that their bytes
 * stay unchanged.
 */
#include "TestSupport/TemporaryFolder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skyloom::test {

TemporaryFolder::TemporaryFolder() {
    // QTemporaryDir reports a failed creation only through isValid().
    if (!fDir.isValid()) {
        throw std::runtime_error("cannot create a temporary folder");
    }
}

std::filesystem::path TemporaryFolder::path() const {
    return std::filesystem::path(fDir.path().toStdString());
}

std::filesystem::path TemporaryFolder::file(const std::string& relative) const {
    return path() / relative;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// A final line end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace skyloom::test
