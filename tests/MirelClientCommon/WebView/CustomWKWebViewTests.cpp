#include "WebView/CustomWKWebView.h"
#include "WebView/WebCookieCache.h"

#include "TestSupport/CapturedLog.h"
#include "MirelClientCommon/WebView/RecordingAction.h"
#include "TestSupport/LoopbackHttpsServer.h"
#include "TestSupport/TrustedTestAuthority.h"
#include "TestSupport/WebEngineTestHarness.h"

#include <QTest>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <optional>

namespace skyloom {
namespace {

using Call = test::RecordingAction::Call;

constexpr int waitMs = 30000;

// The portal stand-in: the page posts three messages while it is parsed, before
// the web channel is up, and a last one once every frame has loaded and told
// the page that its script ran. Its two frames, one of the same origin and one
// foreign, try to post as well.
const char* const portalPageHtml = R"HTML(<!DOCTYPE html>
<html><head><title>portal</title></head><body>
<p id="marker">skyloom portal page</p>
<iframe src="/frame"></iframe>
<iframe src="FOREIGN/frame"></iframe>
<script>
window.invokeNative({name: "first", version: 1, payload: {user: "ana", n: 2}});
window.invokeNative({name: "second", version: 2, payload: [1, "two"]});
window.invokeNative({name: "third", payload: "https://home.example/"});
var framesRan = [];
var loaded = false;
function finish() {
    if (loaded && framesRan.length === 2) {
        window.invokeNative({name: "done", payload: {frames: framesRan.sort()}});
    }
}
window.addEventListener("message", function (event) { framesRan.push(event.data); finish(); });
window.addEventListener("load", function () { loaded = true; finish(); });
</script></body></html>)HTML";

// A frame has no `invokeNative` and no channel transport of its own. A frame of
// the page's origin may use its parent's function, as any of the page's own
// scripts may; a foreign frame tries as well and is stopped by the browser.
const char* const framePage = R"HTML(<!DOCTYPE html>
<html><body><script>
try { window.invokeNative({name: "fromFrame", version: 1, payload: {}}); } catch (e) {}
try { qt.webChannelTransport.send(JSON.stringify({type: 3})); } catch (e) {}
FOREIGN_ONLY
parent.postMessage("ran on " + location.hostname, "*");
</script></body></html>)HTML";

class CustomWKWebViewTests : public testing::Test {
protected:
    CustomWKWebViewTests() {
        test::prepareWebEngine();
        forgetEarlierCookies();
        fServer.respondWith([this](const httplib::Request& request, httplib::Response& response) {
            if (request.path == "/portal") {
                std::string page = portalPageHtml;
                page.replace(page.find("FOREIGN"), 7, "https://127.0.0.1:" + std::to_string(fServer.port()));
                response.set_header("Set-Cookie", "sid=s3cret; Path=/; Secure; HttpOnly");
                response.set_content(page, "text/html");
                return;
            }
            if (request.path != "/frame") {
                response.status = 404;
                return;
            }
            const bool foreign = request.get_header_value("Host").starts_with("127.0.0.1");
            std::string page = framePage;
            page.replace(
                page.find("FOREIGN_ONLY"), 12,
                foreign ? R"(try { parent.invokeNative({name: "fromFrame", version: 2, payload: {}}); } catch (e) {})"
                        : "");
            response.set_content(page, "text/html");
        });
    }

    // Every view shares the default profile, whose cookies, and the cache that follows them, live as long as the
    // process: a test that reads them starts from none, not from what an earlier test's page set.
    static void forgetEarlierCookies() {
        auto* profile = QWebEngineProfile::defaultProfile();
        const auto* cache = WebCookieCache::forProfile(profile);
        profile->cookieStore()->deleteAllCookies();
        EXPECT_TRUE(QTest::qWaitFor([cache] { return cache->cookies().empty(); }, waitMs));
    }

    std::string url(const std::string& host, const std::string& path) const {
        return "https://" + host + ":" + std::to_string(fServer.port()) + path;
    }

    // A web view that trusts pages on "localhost" and records the actions.
    std::unique_ptr<CustomWKWebView> makeView() {
        auto view = std::make_unique<CustomWKWebView>();
        test::trustTestCertificate(*view->page());
        view->setTrustedPageTest(
            [](const std::string& url) { return QUrl(QString::fromStdString(url)).host() == "localhost"; });
        for (const auto* name : {"first", "second", "third", "done", "fromFrame"}) {
            view->registerAction(name, fAction);
        }
        view->setUrlLoadedHandler([this](const std::string& url, const CustomWKWebViewUrlLoadResult& result) {
            fLoads.emplace_back(url, result.succeed);
        });
        return view;
    }

    JavaScriptResult evaluate(CustomWKWebView& view, const std::string& script) {
        std::optional<JavaScriptResult> result;
        view.executeJavaScriptAsync(script, [&result](const JavaScriptResult& r) { result = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, waitMs));
        return result.value_or(JavaScriptResult{});
    }

    test::CapturedLog fLog;
    test::LoopbackHttpsServer fServer;
    std::shared_ptr<test::RecordingAction> fAction = std::make_shared<test::RecordingAction>();
    std::vector<std::pair<std::string, bool>> fLoads;
};

TEST_F(CustomWKWebViewTests, TrustedMainFrameReachesActionsAndFramesDoNot) {
    auto view = makeView();
    const auto portalUrl = url("localhost", "/portal");
    view->load(QUrl(QString::fromStdString(portalUrl)));

    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !fAction->calls.empty() && fAction->calls.back().name == "done"; }, waitMs));
    EXPECT_EQ(fAction->calls,
              (std::vector<Call>{{"first", 1, R"({"n":2,"user":"ana"})"},
                                 {"second", 2, R"([1,"two"])"},
                                 {"third", 0, R"("https:\/\/home.example\/")"},
                                 {"done", 0, R"({"frames":["ran on 127.0.0.1","ran on localhost"]})"}}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !fLoads.empty(); }, waitMs));
    EXPECT_EQ(fLoads, (std::vector<std::pair<std::string, bool>>{{portalUrl, true}}));

    const auto html = evaluate(*view, "document.documentElement.outerHTML.toString()");
    EXPECT_NE(html.html.find("skyloom portal page"), std::string::npos);
    EXPECT_FALSE(html.errorMessage);
    std::optional<JavaScriptResult> fromGetHtml;
    view->getHtmlAsync([&](const JavaScriptResult& r) { fromGetHtml = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return fromGetHtml.has_value(); }, waitMs));
    EXPECT_EQ(fromGetHtml->html, html.html);

    EXPECT_EQ(evaluate(*view, "1 + 1").html, "2");
    const auto thrown = evaluate(*view, "throw new Error('boom') // a trailing comment");
    EXPECT_EQ(thrown.html, "");
    EXPECT_EQ(thrown.errorMessage, "Error: boom");
    EXPECT_NE(fLog.text().find("ExecuteJavaScriptAsync failed (error: Error: boom"), std::string::npos);

    // The frames' attempts went nowhere: "done" came after both frames ran.
    EXPECT_EQ(fLog.text().find("untrusted page"), std::string::npos);

    const auto* cache = WebCookieCache::forProfile(view->page()->profile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache->cookies().empty(); }, waitMs));
    EXPECT_EQ(cache->cookies().front().name(), "sid");
    EXPECT_EQ(cache->cookies().front().domain(), "localhost");
    EXPECT_EQ(view->customUserAgent(), "ua: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                                       "(KHTML, like Gecko) Version/16.1 Safari/605.1.15");
}

TEST_F(CustomWKWebViewTests, ForeignMainFrameIsRefused) {
    auto view = makeView();
    view->load(QUrl(QString::fromStdString(url("127.0.0.1", "/portal"))));

    const std::string refused = "Javascript message from an untrusted page ignored (host: 127.0.0.1)";
    const auto refusals = [&] {
        const auto text = fLog.text();
        int count = 0;
        for (auto at = text.find(refused); at != std::string::npos; at = text.find(refused, at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() == 4; }, waitMs));
    EXPECT_TRUE(fAction->calls.empty());
}

TEST_F(CustomWKWebViewTests, UntrustedCertificateIsRefusedBeforeThePageCommits) {
    test::LoopbackHttpsServer untrusted(false);
    untrusted.respondWith([](const httplib::Request&, httplib::Response& response) {
        response.set_content(portalPageHtml, "text/html");
    });
    auto view = makeView();
    std::optional<bool> finished;
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&](bool ok) { finished = ok; });

    view->load(QUrl(QString::fromStdString("https://localhost:" + std::to_string(untrusted.port()) + "/portal")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, waitMs));
    EXPECT_FALSE(*finished);
    // Reported as a failed load, so that no one waits for the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fLoads.empty(); }, waitMs));
    EXPECT_FALSE(fLoads.front().second);
    EXPECT_TRUE(fAction->calls.empty());
    EXPECT_NE(fLog.text().find("webview refused the certificate of localhost"), std::string::npos);
}

// A private deployment's authority, which the application trusts beside the
// system's (the default TLS configuration), is trusted by the web view too.
TEST_F(CustomWKWebViewTests, ACertificateOfAnAuthorityTheApplicationTrustsIsAccepted) {
    const test::TrustedTestAuthority trusted;
    CustomWKWebView view;
    std::optional<bool> finished;
    QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool ok) { finished = ok; });

    // The engine remembers, for the rest of the process, a certificate accepted for a host and asks no more; the
    // other tests accept this one for "localhost", so the view must meet it on a host no earlier load used.
    static int loads = 0;
    view.load(QUrl(QString::fromStdString(url("authority-" + std::to_string(++loads) + ".skyloom.test", "/portal"))));

    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, waitMs));
    EXPECT_TRUE(*finished);
    EXPECT_NE(fLog.text().find("webview trusts the certificate of authority-"), std::string::npos);
}

TEST_F(CustomWKWebViewTests, FailedLoadAndScriptsLeaveNoSecretInTheLogs) {
    std::string closedUrl;
    {
        test::LoopbackHttpsServer closed;
        closedUrl = "https://localhost:" + std::to_string(closed.port()) + "/portal";
    }
    auto view = makeView();
    std::optional<bool> finished;
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&](bool ok) { finished = ok; });
    view->load(QUrl(QString::fromStdString(closedUrl + "?token=query-s3cret#fragment-s3cret")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, waitMs));
    EXPECT_FALSE(*finished);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fLog.text().find("for Url: " + closedUrl + "?xxx#xxx with error: ") != std::string::npos; },
        waitMs))
        << fLog.text();
    // A refused connection is reported as a failed load at once.
    ASSERT_EQ(fLoads.size(), 1u);
    EXPECT_FALSE(fLoads.front().second);
    EXPECT_EQ(evaluate(*view, "'script-s3cret'.length").html, "13");
    view->executeJavaScript("void 'other-script-s3cret'");

    const auto text = fLog.allFilesText();
    for (const auto* secret : {"query-s3cret", "fragment-s3cret", "script-s3cret"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

// Hidden, the page is frozen (no timers, no drawing), never discarded: shown again, it is the same page at once.
TEST_F(CustomWKWebViewTests, AHiddenPageIsFrozenAndComesBackWhenShown) {
    const auto view = makeView();
    view->resize(400, 300);
    view->show();
    view->load(QUrl(QString::fromStdString(url("localhost", "/portal"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fLoads.empty(); }, waitMs));
    ASSERT_EQ(view->page()->lifecycleState(), QWebEnginePage::LifecycleState::Active);

    view->hide();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Frozen; }, waitMs));
    view->show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->page()->lifecycleState() == QWebEnginePage::LifecycleState::Active; }, waitMs));
    EXPECT_EQ(fLoads.size(), 1U) << "the page was loaded again";
}

} // namespace
} // namespace skyloom
