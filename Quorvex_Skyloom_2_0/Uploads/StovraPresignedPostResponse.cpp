/*
 * Turns the upload service's answer into JSON and back, and renders it for logs. Reading goes from
 * the outer object to the inner one, and each level must be an object before its keys are read.
 * Log text is built from a masked copy.
 */
#include "Uploads/StovraPresignedPostResponse.h"

#include "Models/SecretMasking.h"
#include "Utilities/JsonFields.h"
#include "Utilities/JsonUtility.h"

namespace skyloom {

std::string StovraPresignedPostResponse::description() const {
    // Masking overwrites the copy alone, so this response keeps the real URL and field values that
    // an upload needs. Field names stay readable, as only the mapped values are replaced.
    auto masked = *this;
    masked.presignedUploadParams.url = maskedQuery(masked.presignedUploadParams.url);
    for (auto& [name, value] : masked.presignedUploadParams.fields) {
        value = maskedSecret;
    }
    return describeAsJson(masked, "StovraPresignedPostResponse");
}

void to_json(nlohmann::json& j, const StovraPresignedPostResponse::PresignedUploadParams& model) {
    j = nlohmann::json{{"url", model.url}, {"fields", model.fields}};
}

void from_json(const nlohmann::json& j, StovraPresignedPostResponse::PresignedUploadParams& model) {
    json::requireObject(j, "PresignedUploadParams");
    json::readRequired(j, "url", model.url);
    json::readRequired(j, "fields", model.fields);
}

void to_json(nlohmann::json& j, const StovraPresignedPostResponse& model) {
    j = nlohmann::json{{"presignedUploadParams", model.presignedUploadParams}};
}

void from_json(const nlohmann::json& j, StovraPresignedPostResponse& model) {
    json::requireObject(j, "StovraPresignedPostResponse");
    json::readRequired(j, "presignedUploadParams", model.presignedUploadParams);
}

} // namespace skyloom
