#pragma once

#include <string>

namespace skyloom::test {

// One entry of the acknowledgement list the licence and notices windows read.
inline std::string licenceListEntry(const std::string& title, const std::string& licence) {
    return "<dict><key>title</key><string>" + title + "</string><key>license</key><string>" + licence +
           "</string></dict>";
}

} // namespace skyloom::test
