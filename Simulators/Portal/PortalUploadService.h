#pragma once

#include "PortalRouteTable.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace skyloom::simulator {

// The log upload service beside the portal: a GET to its root with the six
// query items of one file answers with a presigned form (an upload URL and
// signed fields made fresh for that file), and a multipart POST to the upload
// URL stores the file when the form carries exactly the fields signed for it,
// followed by the file part. The signed values are secrets of the run: they
// never reach a log or the console. Any thread.
class PortalUploadService {
public:
    struct Upload {
        // The signed key: "<clientIdentifier>/<fileType>/<processIdentifier>.<fileExtensionName>".
        std::string key;
        std::string fileName;
        std::string bytes;
    };

    // The query items a presigned request must carry, in the order the client sends them.
    static const std::vector<std::string>& queryItems();

    // Adds the routes "presigned-url" (GET /) and "upload" (POST /upload);
    // `url` makes an absolute URL of a path on the serving host.
    void addRoutes(PortalRouteTable& routes, std::function<std::string(const std::string&)> url);

    std::vector<Upload> uploads() const;
    // The signed values of every form handed out so far.
    std::vector<std::string> signedValues() const;

private:
    void answerPresignedRequest(const httplib::Request& request, httplib::Response& response);
    void acceptUpload(const httplib::Request& request, httplib::Response& response);

    std::function<std::string(const std::string&)> fUrl;
    mutable std::mutex fMutex;
    // The signed fields of each form handed out, by key; a form is good for one upload.
    std::map<std::string, std::map<std::string, std::string>> fIssued;
    std::vector<Upload> fUploads;
    std::vector<std::string> fSignedValues;
};

} // namespace skyloom::simulator
