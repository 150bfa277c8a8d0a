#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>

namespace skyloom {

// The upload service's answer to a presigned request: where one file may be
// posted as a form, and the signed form fields that must precede it.
struct StovraPresignedPostResponse {
    struct PresignedUploadParams {
        std::string url;
        std::map<std::string, std::string> fields;
    };

    PresignedUploadParams presignedUploadParams;

    // For logs: the URL without its query and the field names, every value as "xxx".
    std::string description() const;
};

void to_json(nlohmann::json& j, const StovraPresignedPostResponse::PresignedUploadParams& model);
void from_json(const nlohmann::json& j, StovraPresignedPostResponse::PresignedUploadParams& model);
void to_json(nlohmann::json& j, const StovraPresignedPostResponse& model);
void from_json(const nlohmann::json& j, StovraPresignedPostResponse& model);

} // namespace skyloom
