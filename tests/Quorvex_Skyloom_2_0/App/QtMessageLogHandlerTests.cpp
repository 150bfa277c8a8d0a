#include "App/QtMessageLogHandler.h"
#include "TestSupport/CapturedLog.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

// Qt's own warning when no browser can be started names the sign-in URL whole; the log holds it without its query,
// as the client's own line on the same event does.
TEST(QtMessageLogHandlerTests, QtsMessagesReachTheLogWithoutTheirUrlsQueries) {
    test::CapturedLog log;
    const auto previous = qInstallMessageHandler(nullptr);
    QtMessageLogHandler::install();
    qWarning("Unable to detect a web browser to launch '%s'",
             "https://portal.skyloom.test/saml?sessionid=session-s3cret&state=state-s3cret");
    qInstallMessageHandler(previous);

    const auto text = log.text();
    EXPECT_NE(text.find("Unable to detect a web browser to launch 'https://portal.skyloom.test/saml?xxx'"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
}

} // namespace
} // namespace skyloom
