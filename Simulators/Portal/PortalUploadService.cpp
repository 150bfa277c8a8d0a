/*
 * Hands out signed upload forms and stores the files that come back with them. A GET to the root
 * builds a key from its query, draws two fresh secrets and records the fields in fIssued; a POST
 * to /upload is compared with that record, and a match puts the file into fUploads and drops the
 * record. A form must therefore be requested before each upload. The handlers share fIssued,
 * fUploads and fSignedValues under fMutex.
 */
#include "PortalUploadService.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace skyloom::simulator {

namespace {

void answerText(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text, "text/plain");
}

std::string freshSecret() {
    // Id128 gives the UUID as 32 hex digits without braces or dashes.
    return QUuid::createUuid().toString(QUuid::Id128).toStdString();
}

} // namespace

const std::vector<std::string>& PortalUploadService::queryItems() {
    static const std::vector<std::string> items{"clientIdentifier",   "fileType",    "processIdentifier",
                                                "lastWriteTimestamp", "requestType", "fileExtensionName"};
    return items;
}

void PortalUploadService::addRoutes(PortalRouteTable& routes, std::function<std::string(const std::string&)> url) {
    // Set before the routes exist, because answerPresignedRequest calls it. The handlers capture
    // this, so the service must outlive their use by the route table.
    fUrl = std::move(url);
    // Neither route belongs to the portal session: the upload service knows
    // the client only by the identifier in the query and the signed form.
    routes.add({"presigned-url", "GET", "/", false,
                [this](const httplib::Request& request, httplib::Response& response, const std::smatch&) {
                    answerPresignedRequest(request, response);
                }});
    routes.add({"upload", "POST", "/upload", false,
                [this](const httplib::Request& request, httplib::Response& response, const std::smatch&) {
                    acceptUpload(request, response);
                }});
}

std::vector<PortalUploadService::Upload> PortalUploadService::uploads() const {
    std::lock_guard lock(fMutex);
    return fUploads;
}

void PortalUploadService::answerPresignedRequest(const httplib::Request& request, httplib::Response& response) {
    // A missing item reads as an empty string, so absent and empty items are refused alike, and
    // the first one in list order is named.
    for (const auto& item : queryItems()) {
        if (request.get_param_value(item).empty()) {
            answerText(response, 400, "missing query item " + item);
            return;
        }
    }
    // With c1, log, 42 and txt the key is "c1/log/42.txt". The timestamp and request type are
    // required but do not enter the key.
    const auto key = request.get_param_value("clientIdentifier") + "/" + request.get_param_value("fileType") + "/" +
                     request.get_param_value("processIdentifier") + "." + request.get_param_value("fileExtensionName");
    const std::map<std::string, std::string> fields{
        {"key", key}, {"policy", freshSecret()}, {"x-signature", freshSecret()}};
    {
        std::lock_guard lock(fMutex);
        // A second request for the same key replaces the fields, so the earlier form no longer
        // matches; its values stay in fSignedValues all the same.
        fIssued[key] = fields;
        fSignedValues.push_back(fields.at("policy"));
        fSignedValues.push_back(fields.at("x-signature"));
    }
    response.status = 200;
    response.set_content(
        nlohmann::json{{"presignedUploadParams", {{"url", fUrl("/upload")}, {"fields", fields}}}}.dump(),
        "application/json");
}

void PortalUploadService::acceptUpload(const httplib::Request& request, httplib::Response& response) {
    if (!request.is_multipart_form_data()) {
        answerText(response, 400, "the upload must be a multipart form");
        return;
    }
    // Part names can repeat in a multipart form, so the range is counted instead of taking the
    // first match.
    const auto files = request.files.equal_range("file");
    if (std::distance(files.first, files.second) != 1 || files.first->second.filename.empty()) {
        answerText(response, 400, "the form must carry exactly one file part with a file name");
        return;
    }
    const auto keyPart = request.files.find("key");
    if (keyPart == request.files.end()) {
        answerText(response, 400, "the form has no key");
        return;
    }
    // Held from the lookup to the erase, so that two concurrent posts of one form cannot both be
    // stored.
    std::lock_guard lock(fMutex);
    const auto issued = fIssued.find(keyPart->second.content);
    if (issued == fIssued.end()) {
        answerText(response, 403, "no form was signed for this key");
        return;
    }
    // Every signed field once with its signed value, and nothing else besides the file.
    if (request.files.size() != issued->second.size() + 1) {
        answerText(response, 403, "the form's fields are not the signed ones");
        return;
    }
    // Three signed fields and the file make four parts. With the total checked above, finding each
    // signed name exactly once leaves no room for an extra part. A signed field sent with a file
    // name is refused too.
    for (const auto& [name, value] : issued->second) {
        const auto part = request.files.equal_range(name);
        if (std::distance(part.first, part.second) != 1 || part.first->second.content != value ||
            !part.first->second.filename.empty()) {
            answerText(response, 403, "the form's field " + name + " does not match its signature");
            return;
        }
    }
    // The key is copied out of the record before the erase below invalidates the iterator.
    fUploads.push_back({issued->first, files.first->second.filename, files.first->second.content});
    fIssued.erase(issued);
    response.status = 204;
}

std::vector<std::string> PortalUploadService::signedValues() const {
    std::lock_guard lock(fMutex);
    return fSignedValues;
}

} // namespace skyloom::simulator
