/*
 * Supplies fixed inputs for upload tests: a constant client id, a provider that returns it, and a
 * file record whose name follows from its path. Expected query strings can therefore be spelled
 * out in full.
 */
#pragma once

#include "ClientId/ISkyloomClientIdProvider.h"
#include "SkyloomMirelClientServices/Support/TrustedTestCa.h"
#include "Uploads/LogFileInfo.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace skyloom::test {

inline constexpr const char* kClientId = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";

class FixedUploadClientId : public ISkyloomClientIdProvider {
public:
    std::string getClientId() override { return kClientId; }
    std::string getUserAgent() override { return "test"; }
};

inline LogFileInfo fileInfo(const std::filesystem::path& path, std::chrono::system_clock::time_point written = {}) {
    return LogFileInfo{path.filename().string(), path, "101500", written, "log"};
}

} // namespace skyloom::test
