// The upload service's presigned answer (selector even), decoded, described
// for the log, whose text must not hold a field's value, and encoded again.
// Or a file name in the log folder (selector odd), read by the rotated-archive
// rule that picks the files to upload.
#include "FuzzInput.h"

#include "Logging/RotatingFileSink.h"
#include "Uploads/StovraPresignedPostResponse.h"
#include "Utilities/JsonUtility.h"

#include <cstdlib>
#include <exception>

namespace {

void exerciseAnswer(const std::string& body) {
    const auto& json = skyloom::JsonUtility::shared();
    skyloom::StovraPresignedPostResponse answer;
    try {
        answer = json.decode<skyloom::StovraPresignedPostResponse>(body);
    } catch (const std::exception&) {
        return;
    }
    // A value may be in the description only where the same answer with every
    // value emptied puts it too (in a name, the URL's path or the type's name).
    const auto description = answer.description();
    auto emptied = answer;
    for (auto& field : emptied.presignedUploadParams.fields) {
        field.second.clear();
    }
    const auto withoutValues = emptied.description();
    for (const auto& [name, value] : answer.presignedUploadParams.fields) {
        if (value.size() >= 4 && description.find(value) != std::string::npos &&
            withoutValues.find(value) == std::string::npos) {
            std::abort();
        }
    }
    json.encode(answer);
}

void exerciseFileName(const std::string& fileName) {
    const auto name = skyloom::RotatingFileSink::parseArchiveName(fileName);
    if (name && (name->label.empty() || name->counter < 0)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    if (input.selector % 2 == 0) {
        exerciseAnswer(input.rest);
    } else {
        exerciseFileName(input.rest);
    }
    return 0;
}
