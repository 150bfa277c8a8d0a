#include "MirelClientProtocols/Support/AdapterHarness.h"

#include "Plugins/AVPlugin.h"
#include "TestSupport/TemporaryFolder.h"
#include "ZentraCocoaStreamingStatus.h"
#include "ZentraCocoaWebcam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skyloom::test {
namespace {

// Each connect makes the plug-ins anew; between connections the last ones stay, and the webcam attached when a
// connection ends is the one the next connection's plug-in attaches.
TEST(ZentraProtocolAdapterPlugins, EachConnectMakesNewPluginsAndTheAttachedWebcamCarriesOver) {
    AdapterHarness harness;
    const auto viewer = harness.viewer();
    auto adapter = harness.makeAdapter();
    EXPECT_FALSE(adapter->avPlugin());
    EXPECT_FALSE(adapter->fileStorage());
    EXPECT_FALSE(adapter->printer());

    harness.connect(*adapter);
    const auto avPlugin = adapter->avPlugin();
    const auto fileStorage = adapter->fileStorage();
    const auto printer = adapter->printer();
    ASSERT_TRUE(avPlugin && fileStorage && printer);

    TemporaryFolder folder;
    writeFile(folder.file("page.pdf"), "%PDF-1.4\n%%EOF\n");
    const auto printed = harness.server().print(QString::fromStdString(folder.file("page.pdf").string()));
    ASSERT_TRUE(std::holds_alternative<QString>(printed));
    ASSERT_TRUE(waitUntil([&] { return !viewer->printedFiles().empty(); }));
    EXPECT_EQ(viewer->printedFiles(), std::vector<std::string>{std::get<QString>(printed).toStdString()});

    const auto webcam = adapter->currentClient()->webcam();
    webcam->setDeviceSource([] { return QList<zentra::ZentraCocoaWebcamDevice>{{7, "Desk camera"}}; });
    ASSERT_TRUE(waitUntil([&] { return webcam->currentStatus() == zentra::StreamingStatusAvailable; }));
    ASSERT_TRUE(avPlugin->selectWebcam("7"));
    ASSERT_TRUE(waitUntil([&] { return webcam->currentStatus() == zentra::StreamingStatusAttached; }));
    AdapterHarness::close(*adapter);
    EXPECT_EQ(adapter->avPlugin(), avPlugin);
    EXPECT_EQ(adapter->fileStorage(), fileStorage);
    EXPECT_EQ(adapter->printer(), printer);

    const auto reportsBefore = viewer->webcamNames().size();
    harness.connect(*adapter);
    EXPECT_NE(adapter->avPlugin(), avPlugin);
    EXPECT_NE(adapter->fileStorage(), fileStorage);
    EXPECT_NE(adapter->printer(), printer);
    // The new client lists this computer's own cameras, among which the remembered one may be missing; the viewer
    // hears its name either way.
    EXPECT_TRUE(waitUntil([&] {
        const auto names = viewer->webcamNames();
        return std::find(names.begin() + static_cast<std::ptrdiff_t>(reportsBefore), names.end(), "Desk camera") !=
               names.end();
    }));
}

} // namespace
} // namespace skyloom::test
