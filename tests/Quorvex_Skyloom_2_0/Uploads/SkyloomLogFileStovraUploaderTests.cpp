/*
 * Pins down what the uploader puts on the wire, how it turns answers into errors and what it may
 * write to the log. Tests build a form by hand with presigned(), send it through upload() to a
 * loopback HTTPS server, and then read the recorded requests and the captured log. A recognisable
 * signature value travels in the form fields so that a leak into the log can be found by a plain
 * text search.
 */
#include "Uploads/SkyloomLogFileStovraUploader.h"

#include "Quorvex_Skyloom_2_0/Uploads/UploadTestSupport.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TemporaryFolder.h"
#include "Uploads/NetworkError.h"

#include <gtest/gtest.h>

#include <regex>

namespace skyloom {
namespace {

const std::string kUploaderSignature = "c2lnbmVkLXBvbGljeS1kby1ub3QtbG9n";
// The length is given because the text holds a NUL byte: 10 bytes up to the line break, 16 for the
// dashes and words, 1 NUL, 6 for binary and 1 for the last byte make 34. Without it the string
// would end after 26 bytes. The line break, the leading dashes and the non-ASCII byte show that
// the content is sent unaltered.
const std::string kFileBytes = std::string("line one\r\n--not a boundary\0binary\xff", 34);

class StovraUploaderTest : public testing::Test {
protected:
    StovraUploaderTest() { test::writeFile(fFile, kFileBytes); }

    // Without a url the form points at this fixture's server. An empty string still counts as a
    // given url, which the empty address case below depends on.
    StovraPresignedPostResponse presigned(std::map<std::string, std::string> fields,
                                          std::optional<std::string> url = std::nullopt) const {
        return StovraPresignedPostResponse{{url.value_or(fServer.url("/bucket")), std::move(fields)}};
    }

    // What the upload throws, or none when it succeeds.
    std::optional<NetworkError> upload(const StovraPresignedPostResponse& response, const std::filesystem::path& file) {
        try {
            fUploader.uploadFile(response, test::fileInfo(file), {});
            return std::nullopt;
        } catch (const NetworkError& error) {
            return error;
        }
    }

    // Matches the whole header, so anything before or after the upper-case 8-4-4-4-12 boundary is
    // a failure. On a mismatch the test goes on with an empty boundary, and the body comparison
    // then fails too.
    std::string boundaryOf(const test::LoopbackHttpsServer::Request& request) const {
        static const std::regex header("multipart/form-data; boundary=([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                       "[0-9A-F]{12})");
        std::smatch match;
        const auto contentType = request.header("Content-Type");
        EXPECT_TRUE(std::regex_match(contentType, match, header)) << contentType;
        return match[1].str();
    }

    test::CapturedLog fLog;
    test::TrustedTestCa fTrust;
    test::TemporaryFolder fFolder;
    // Built from fFolder, so it has to be declared after it; the constructor then writes the file
    // at this path.
    std::filesystem::path fFile = fFolder.file("metrics_2026-12-13_101500.log");
    test::LoopbackHttpsServer fServer;
    SkyloomLogFileStovraUploader fUploader;
};

TEST_F(StovraUploaderTest, PostsEveryFieldThenTheFileWithAFreshBoundary) {
    fServer.answer(204);
    // The line break inside the signature value must arrive as it is. The fields sit in a
    // std::map, so key comes before x-signature in the expected body.
    const auto response = presigned({{"key", "metrics/abc"}, {"x-signature", kUploaderSignature + "\r\nsecond line"}});
    ASSERT_FALSE(upload(response, fFile));
    // With no fields at all the form consists of the file part alone.
    ASSERT_FALSE(upload(presigned({}), fFile));

    const auto requests = fServer.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/bucket");
    const auto boundary = boundaryOf(requests[0]);
    EXPECT_EQ(requests[0].body, "--" + boundary +
                                    "\r\nContent-Disposition: form-data; name=\"key\"\r\n\r\nmetrics/abc\r\n"
                                    "--" +
                                    boundary + "\r\nContent-Disposition: form-data; name=\"x-signature\"\r\n\r\n" +
                                    kUploaderSignature + "\r\nsecond line\r\n--" + boundary +
                                    "\r\nContent-Disposition: form-data; name=\"file\"; "
                                    "filename=\"metrics_2026-12-13_101500.log\"\r\n"
                                    "Content-Type: application/octet-stream\r\n\r\n" +
                                    kFileBytes + "\r\n--" + boundary + "--\r\n");
    // The length is compared with the bytes received, so it has to cover the boundaries and part
    // headers as well as the file.
    EXPECT_EQ(requests[0].header("Content-Length"), std::to_string(requests[0].body.size()));

    const auto second = boundaryOf(requests[1]);
    EXPECT_NE(second, boundary) << "every form has a boundary of its own";
    EXPECT_EQ(requests[1].body, "--" + second +
                                    "\r\nContent-Disposition: form-data; name=\"file\"; "
                                    "filename=\"metrics_2026-12-13_101500.log\"\r\n"
                                    "Content-Type: application/octet-stream\r\n\r\n" +
                                    kFileBytes + "\r\n--" + second + "--\r\n");
    EXPECT_EQ(fLog.text().find(kUploaderSignature), std::string::npos);
}

TEST_F(StovraUploaderTest, OnlyA2xxAnswerIsSuccess) {
    // The pair 299 and 300 marks the upper edge of success: a redirect is reported as an error
    // with its own status.
    const std::vector<std::pair<int, std::optional<NetworkError>>> cases{
        {200, std::nullopt},
        {204, std::nullopt},
        {299, std::nullopt},
        {300, NetworkError::httpError(300)},
        {403, NetworkError::httpError(403)},
        {500, NetworkError::httpError(500)},
    };
    for (const auto& [status, expected] : cases) {
        fServer.answer(status);
        EXPECT_EQ(upload(presigned({}), fFile), expected) << status;
    }
}

TEST_F(StovraUploaderTest, ARefusalLogsTheStartOfItsBodyWithoutSignedValues) {
    // The 2000 filler characters push the closing Error tag far from the start, so its absence
    // from the log shows that the body was cut.
    const std::string refusal = "<Error><Code>AccessDenied</Code><Signature>" + kUploaderSignature + "</Signature>" +
                                std::string(2000, 'x') + "</Error>";
    fServer.answer(403, refusal);
    EXPECT_EQ(upload(presigned({{"x-signature", kUploaderSignature}}), fFile), NetworkError::httpError(403));
    // The second refusal has the same status but no body. It must still be reported as 403 to the
    // caller, though it adds no line to the log.
    fServer.answer(403);
    EXPECT_EQ(upload(presigned({{"x-signature", kUploaderSignature}}), fFile), NetworkError::httpError(403));

    const auto log = fLog.text();
    // The first xxx is the mask that replaced the signature; the xxx after the closing tag is
    // simply the start of the filler.
    EXPECT_NE(log.find("Failed to upload to Stovra. <Error><Code>AccessDenied</Code><Signature>xxx</Signature>xxx"),
              std::string::npos);
    EXPECT_EQ(log.find(kUploaderSignature), std::string::npos);
    EXPECT_EQ(log.find("</Error>"), std::string::npos) << "a long body is cut";
    std::size_t lines = 0;
    for (auto at = log.find("Failed to upload to Stovra"); at != std::string::npos;
         at = log.find("Failed to upload to Stovra", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1U) << "an empty refusal logs nothing";
}

TEST_F(StovraUploaderTest, NothingIsSentWithoutAFileOrAnHttpsAddress) {
    // The first case has a good address and lacks the file; the other three have the file and a
    // bad address. None gets as far as an HTTP status, so all four expect unknownError.
    const std::vector<std::pair<std::string, StovraPresignedPostResponse>> cases{
        {"missing file", presigned({{"x-signature", kUploaderSignature}})},
        {"plain http", presigned({{"x-signature", kUploaderSignature}}, "http://127.0.0.1:1/bucket")},
        {"empty address", presigned({{"x-signature", kUploaderSignature}}, "")},
        {"not an address", presigned({{"x-signature", kUploaderSignature}}, "https://exa mple/")},
    };
    for (const auto& [name, response] : cases) {
        // This path is only named and never written, so the file is missing when the uploader
        // wants to read it.
        const auto file = name == "missing file" ? fFolder.file("gone_2026-12-13_101500.log") : fFile;
        EXPECT_EQ(upload(response, file), NetworkError::unknownError()) << name;
    }
    EXPECT_TRUE(fServer.requests().empty());
    EXPECT_EQ(fLog.text().find(kUploaderSignature), std::string::npos)
        << "the answer is described with its fields masked";
}

TEST_F(StovraUploaderTest, ATransportFailureIsAnUnknownError) {
    test::LoopbackHttpsServer untrusted(false);
    // No request reaches this server, so there is no status to report and the result is
    // unknownError, not httpError. The log line has a colon after Stovra, where a refusal by the
    // server has a full stop.
    EXPECT_EQ(upload(presigned({}, untrusted.url("/bucket")), fFile), NetworkError::unknownError());
    EXPECT_TRUE(untrusted.requests().empty());
    EXPECT_NE(fLog.text().find("Failed to upload to Stovra: "), std::string::npos);
}

} // namespace
} // namespace skyloom
