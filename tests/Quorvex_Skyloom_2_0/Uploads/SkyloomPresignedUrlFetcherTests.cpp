/*
 * Drives the presigned URL fetcher over real HTTPS against loopback servers and checks the request
 * it sends, the answer it decodes and the error it raises. The fixture owns one server per
 * endpoint plus a log capture, and each test sets a canned answer before it calls the fetcher.
 * Thrown errors are turned into values, so success and failure can be compared in one table. The
 * last test builds its own fetchers, because its subject is the endpoint addresses themselves.
 */
#include "Uploads/SkyloomPresignedUrlFetcher.h"

#include "Quorvex_Skyloom_2_0/Uploads/UploadTestSupport.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "Uploads/NetworkError.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using namespace std::chrono_literals;

// The extra "x" member stands beside the expected one, so each successful fetch also shows that
// unknown members are ignored.
const std::string kAnswer =
    R"({"presignedUploadParams":{"url":"https://storage.skyloom.test/b","fields":{"key":"k","policy":"p"}},"x":1})";

class PresignedUrlFetcherTest : public testing::Test {
protected:
    // Only NetworkError is turned into a result; an exception of another type escapes and fails
    // the test. The default write time is the epoch, which is sent as 0.
    std::variant<StovraPresignedPostResponse, NetworkError> fetch(bool beta = false,
                                                                  std::chrono::system_clock::time_point written = {}) {
        try {
            return fFetcher.fetchPresignedURL(LogType::metrics, info(written), beta, {});
        } catch (const NetworkError& error) {
            return error;
        }
    }

    static LogFileInfo info(std::chrono::system_clock::time_point written) {
        return LogFileInfo{"metrics_2026-12-13_101500.log", "/tmp/metrics_2026-12-13_101500.log", "101500", written,
                           "log"};
    }

    // Empty means the fetch succeeded, so a table row can state success as nullopt and compare it
    // like an error.
    static std::optional<NetworkError> errorOf(const std::variant<StovraPresignedPostResponse, NetworkError>& result) {
        if (const auto* error = std::get_if<NetworkError>(&result)) {
            return *error;
        }
        return std::nullopt;
    }

    test::CapturedLog fLog;
    test::TrustedTestCa fTrust;
    test::LoopbackHttpsServer fServer;
    test::LoopbackHttpsServer fBetaServer;
    // Must stay below both servers: members are built in declaration order, and this initializer
    // already asks each server for its URL.
    SkyloomPresignedUrlFetcher fFetcher{std::make_shared<test::FixedUploadClientId>(),
                                        {fServer.url(), fBetaServer.url()}};
};

TEST_F(PresignedUrlFetcherTest, AsksTheRootOfTheChosenEndpointWithTheSixQueryItemsInOrder) {
    fServer.answer(200, kAnswer);
    fBetaServer.answer(200, kAnswer);
    // The 600 ms past the second matter: 1765620900.6 s must reach the query as 1765620901, while
    // cutting off the fraction would give 1765620900.
    const auto written = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'765'620'900'600));

    const auto result = fetch(false, written);
    ASSERT_TRUE(std::holds_alternative<StovraPresignedPostResponse>(result));
    const auto& params = std::get<StovraPresignedPostResponse>(result).presignedUploadParams;
    EXPECT_EQ(params.url, "https://storage.skyloom.test/b");
    EXPECT_EQ(params.fields, (std::map<std::string, std::string>{{"key", "k"}, {"policy", "p"}}));
    ASSERT_FALSE(errorOf(fetch(true, written)));

    const std::string target = std::string("/?clientIdentifier=") + test::kClientId +
                               "&fileType=metric&processIdentifier=101500&lastWriteTimestamp=1765620901"
                               "&requestType=mac&fileExtensionName=log";
    // One request on each server after two fetches shows that neither choice of endpoint also
    // contacted the other or asked twice.
    ASSERT_EQ(fServer.requests().size(), 1U);
    ASSERT_EQ(fBetaServer.requests().size(), 1U) << "beta changes only the origin";
    for (const auto& request : {fServer.requests()[0], fBetaServer.requests()[0]}) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, target);
        EXPECT_TRUE(request.body.empty());
    }
}

TEST_F(PresignedUrlFetcherTest, TheLastWriteTimeIsRoundedToWholeSeconds) {
    using Clock = std::chrono::system_clock;
    // 12.6 s goes up to 13 and 12.4 s down to 12, so neither truncation nor rounding up would pass
    // both. The epoch gives "0", not an empty string.
    EXPECT_EQ(SkyloomPresignedUrlFetcher::lastWriteTimestamp(Clock::time_point(12600ms)), "13");
    EXPECT_EQ(SkyloomPresignedUrlFetcher::lastWriteTimestamp(Clock::time_point(12400ms)), "12");
    EXPECT_EQ(SkyloomPresignedUrlFetcher::lastWriteTimestamp(Clock::time_point()), "0");
}

TEST_F(PresignedUrlFetcherTest, TheStatusDecidesBeforeTheBody) {
    // Most rows outside 200 to 299 carry a body that would decode, so a fetcher that looked at the
    // body first would return success for them. Inside that range the body decides: empty gives
    // unknownError, while malformed JSON or the wrong shape gives decodingError.
    const std::vector<std::tuple<int, std::string, std::optional<NetworkError>>> cases{
        {200, kAnswer, std::nullopt},
        {299, kAnswer, std::nullopt},
        // 1xx is interim in HTTP: a body after it is no answer at all.
        {199, kAnswer, NetworkError::requestFailed()},
        {300, kAnswer, NetworkError::httpError(300)},
        {304, "", NetworkError::httpError(304)},
        {404, kAnswer, NetworkError::httpError(404)},
        {200, "", NetworkError::unknownError()},
        {200, R"({"other":{}})", NetworkError::decodingError()},
        {200, R"({"presignedUploadParams":{"url":"https://s/","fields":{"n":1}}})", NetworkError::decodingError()},
        {200, "not json", NetworkError::decodingError()},
    };
    for (const auto& [status, body, expected] : cases) {
        fServer.answer(status, body);
        EXPECT_EQ(errorOf(fetch()), expected) << status << " " << body;
    }
    // The capture spans the whole loop, so these messages may come from any row; here the 404 row
    // and the empty 200 row account for them.
    const auto log = fLog.text();
    EXPECT_NE(log.find("fetch presigned url return a response with error code 404"), std::string::npos);
    EXPECT_NE(log.find("data is missing from fetch presignedUrl response"), std::string::npos);
}

TEST_F(PresignedUrlFetcherTest, TransportAndAddressFailures) {
    test::LoopbackHttpsServer untrusted(false);
    // Builds a fresh fetcher for each address pair and always asks with beta off, so only the
    // first endpoint is under test and the second can stay empty.
    const auto failureOf = [](const SkyloomPresignedUrlFetcher::Endpoints& endpoints) -> std::optional<NetworkError> {
        SkyloomPresignedUrlFetcher fetcher{std::make_shared<test::FixedUploadClientId>(), endpoints};
        try {
            fetcher.fetchPresignedURL(LogType::clientLogs, info({}), false, {});
            return std::nullopt;
        } catch (const NetworkError& error) {
            return error;
        }
    };
    EXPECT_EQ(failureOf({untrusted.url(), ""}), NetworkError::requestFailed()) << "an unverified peer";
    // An empty address, a plain http one and one with a path are all unusable as an endpoint. They
    // give unknownError, which keeps them apart from requestFailed, the result of a connection
    // that was tried and failed.
    EXPECT_EQ(failureOf({"", ""}), NetworkError::unknownError());
    EXPECT_EQ(failureOf({"http://127.0.0.1:1", ""}), NetworkError::unknownError());
    EXPECT_EQ(failureOf({fServer.url("/path"), ""}), NetworkError::unknownError());
    // The address with a path belongs to a running server, so an empty request list proves it was
    // turned down before anything was sent.
    EXPECT_TRUE(fServer.requests().empty());
    const auto log = fLog.text();
    EXPECT_NE(log.find("fetch presigned url network request failed: "), std::string::npos);
    EXPECT_NE(log.find("component.url failed"), std::string::npos);
}

} // namespace
} // namespace skyloom
