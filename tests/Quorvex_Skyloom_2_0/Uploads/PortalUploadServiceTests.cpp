/*
 * Checks the round trip from asking for a presigned form to finding the posted bytes in the
 * simulator. The fixture first installs a shared transport configuration that trusts the test CA
 * and points the portal's name at loopback; fetcher and uploader are both used under it, and the
 * destructor puts the default back. A test gets its form from presigned(), may alter the fields,
 * and hands it to upload(), which turns a thrown NetworkError into a value that can be compared.
 */
#include "PortalSimulator.h"

#include "Quorvex_Skyloom_2_0/Uploads/UploadTestSupport.h"
#include "TestSupport/CapturedLog.h"
#include "Uploads/NetworkError.h"
#include "Uploads/SkyloomLogFileStovraUploader.h"
#include "Uploads/SkyloomPresignedUrlFetcher.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace skyloom {
namespace {

// The client's presigned-URL fetcher and form uploader against the simulated
// portal's upload service, over HTTPS on loopback.
class PortalUploadServiceTest : public testing::Test {
protected:
    // Members are initialised before this body runs, so the simulator already has its port and
    // fFile its path. The resolve entry names that port, so it cannot be built any earlier.
    PortalUploadServiceTest() {
        GatewayTransportConfiguration configuration;
        configuration.caBundlePath = test::TestCertificates::shared().caCertificate;
        configuration.resolve = {"portal-alpha.skyloom.test:" + std::to_string(fPortal.port()) + ":127.0.0.1"};
        GatewayTransportConfiguration::setCurrent(configuration);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can read it.
        std::ofstream(fFile) << "2026-12-13 10:15:00 client started\n";
    }
    ~PortalUploadServiceTest() override { GatewayTransportConfiguration::setCurrent({}); }

    // Static because fPortal's initialiser calls it while the fixture is still being constructed.
    static simulator::PortalSimulatorOptions options() {
        simulator::PortalSimulatorOptions options;
        options.certificate = test::TestCertificates::shared().serverCertificate;
        options.key = test::TestCertificates::shared().serverKey;
        return options;
    }

    StovraPresignedPostResponse presigned() {
        return fFetcher.fetchPresignedURL(LogType::clientLogs, test::fileInfo(fFile), false, {});
    }

    std::optional<NetworkError> upload(const StovraPresignedPostResponse& response) {
        try {
            SkyloomLogFileStovraUploader().uploadFile(response, test::fileInfo(fFile), {});
            return std::nullopt;
        } catch (const NetworkError& error) {
            return error;
        }
    }

    test::CapturedLog fLog;
    // Declaration order matters here: fFetcher takes its two endpoints from fPortal, and fFile is
    // built from fDir.
    simulator::PortalSimulator fPortal{options()};
    QTemporaryDir fDir;
    std::filesystem::path fFile = std::filesystem::path(fDir.path().toStdString()) / "client_2026-12-13_101500.log";
    SkyloomPresignedUrlFetcher fFetcher{std::make_shared<test::FixedUploadClientId>(),
                                        {fPortal.uploadServiceUrl(), fPortal.uploadServiceUrl()}};
};

TEST_F(PortalUploadServiceTest, AFetchedFormUploadsTheFileOnce) {
    const auto response = presigned();
    EXPECT_EQ(response.presignedUploadParams.url, fPortal.url("/upload"));
    // The key is derived from the file name: client_2026-12-13_101500.log gives the type folder
    // log and the file 101500.log, below the client id.
    EXPECT_EQ(response.presignedUploadParams.fields.at("key"), std::string(test::kClientId) + "/log/101500.log");

    EXPECT_FALSE(upload(response));
    const auto uploads = fPortal.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].key, std::string(test::kClientId) + "/log/101500.log");
    EXPECT_EQ(uploads[0].fileName, "client_2026-12-13_101500.log");
    EXPECT_EQ(uploads[0].bytes, "2026-12-13 10:15:00 client started\n");

    // A form is good for one upload.
    EXPECT_EQ(upload(response), NetworkError::httpError(403));
    EXPECT_EQ(fPortal.uploads().size(), 1u);
    // No signed value reached the log.
    for (const auto& [name, value] : response.presignedUploadParams.fields) {
        // The key is exempt from this check; the value of each other field must be absent from the
        // log.
        if (name != "key") {
            EXPECT_EQ(fLog.text().find(value), std::string::npos) << name;
        }
    }
}

TEST_F(PortalUploadServiceTest, AFormThatIsNotTheSignedOneIsRefused) {
    const std::vector<std::pair<const char*, std::function<void(std::map<std::string, std::string>&)>>> cases{
        {"changed signature",
         [](auto& fields) {
             fields["x-signature"] = "forged";
         }},
        {"missing policy",
         [](auto& fields) {
             fields.erase("policy");
         }},
        {"extra field",
         [](auto& fields) {
             fields["acl"] = "public-read";
         }},
        {"unknown key",
         [](auto& fields) {
             fields["key"] = "someone-else/log/101500.log";
         }},
    };
    for (const auto& [name, change] : cases) {
        // A new form is fetched for each case, because a form is accepted only once and a reused
        // one would give 403 whatever the change did.
        auto response = presigned();
        change(response.presignedUploadParams.fields);
        EXPECT_EQ(upload(response), NetworkError::httpError(403)) << name;
    }
    EXPECT_TRUE(fPortal.uploads().empty());
}

TEST_F(PortalUploadServiceTest, TheFetcherReportsTheErrorVariantOfTheUploadService) {
    fPortal.setErrorVariant("presigned-url", simulator::PortalErrorVariant::serverError);
    // The inner catch checks which error it is and rethrows, so that EXPECT_THROW still sees the
    // exception and also fails when nothing is thrown.
    EXPECT_THROW(
        {
            try {
                presigned();
            } catch (const NetworkError& error) {
                EXPECT_EQ(error, NetworkError::httpError(500));
                throw;
            }
        },
        NetworkError);
}

} // namespace
} // namespace skyloom
