// A launch URL handed to the client by the desktop: its base64 payload
// decoded, and the URL and the payload classified.
#include "Logging/LogManager.h"
#include "Session/SkyloomSessionService.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    skyloom::LogManager::setHomeDirectory(std::filesystem::temp_directory_path() / "skyloom-fuzz");
    skyloom::LogManager::initialize("fuzz", {}, skyloom::LogLevel::Critical);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const skyloom::SkyloomSessionService service(nullptr, nullptr, nullptr);
    const std::string url(reinterpret_cast<const char*>(data), size);
    service.getUrlType(url);
    service.isValidSkyloomDomain(url);
    if (const auto payload = service.decodeBase64Url(url)) {
        service.getUrlType(*payload);
    }
    return 0;
}
