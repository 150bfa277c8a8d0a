#include "Display/ZentraCocoaFrameDecoder.h"
#include "Display/ZentraCocoaBackgroundWork.h"
#include "Display/ZentraCocoaHeadFrame.h"
#include "Display/ZentraCocoaHeadView.h"
#include "StreamingInstanceFrameEncoder.h"
#include "StreamingInstanceTestPicture.h"
#include "TestSupport/WaitUntil.h"
#include "ZentraCocoaDisplay.h"

#include <QThreadPool>
#include <QWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace skyloom::test {
namespace {

using simulator::StreamingInstanceFrameEncoder;
using simulator::StreamingInstanceTestPicture;
using zentra::ZentraCocoaDisplayFrame;
using zentra::ZentraCocoaFrameDecoder;
using zentra::ZentraCocoaHeadFrame;

// Keeps every decode thread busy until released, so that frames queue up behind it.
class BusyDecodeThreads {
public:
    // Returns once every decode thread is held: a decode task still finishing its last frame would otherwise take
    // the next frames on its thread before this holds it.
    BusyDecodeThreads() {
        auto* pool = ZentraCocoaFrameDecoder::pool();
        const int threads = pool->maxThreadCount();
        for (int i = 0; i < threads; ++i) {
            pool->start([holding = fHolding, released = fReleased] {
                {
                    std::lock_guard lock(holding->mutex);
                    ++holding->count;
                }
                holding->changed.notify_all();
                released.wait();
            });
        }
        std::unique_lock lock(fHolding->mutex);
        fHolding->changed.wait(lock, [&] { return fHolding->count == threads; });
    }
    ~BusyDecodeThreads() { release(); }
    void release() {
        if (!fDone) {
            fDone = true;
            fRelease.set_value();
        }
    }

private:
    struct Holding {
        std::mutex mutex;
        std::condition_variable changed;
        int count = 0;
    };
    std::shared_ptr<Holding> fHolding = std::make_shared<Holding>();
    std::promise<void> fRelease;
    std::shared_future<void> fReleased = fRelease.get_future().share();
    bool fDone = false;
};

// The instance's picture of a head, encoded into frames as the instance does (its small changes as raw rows, the
// larger ones compressed), and a client head showing them pixel for pixel in a widget. Whole pictures of the larger
// head are decoded by several threads side by side, those of the smaller one by one thread.
class ZentraCocoaFrameDecoderRun : public testing::TestWithParam<QSize> {
protected:
    void SetUp() override {
        context->imageScaling = zentra::ZentraCocoaDisplay::ImageScalingNone;
        widget.resize(kSize);
        new zentra::ZentraCocoaHeadView(&widget, 0, head, context);
        decoder.setHeads({{0, head}});
        widget.show();
    }

    // Draws the next content and hands its frame to the decoder.
    void send(StreamingInstanceTestPicture::Content content, bool full = false, bool callerAwaited = false) {
        const auto changed = picture.draw(content);
        const auto bytes = StreamingInstanceFrameEncoder::encode(0, ++number, picture.image(), changed, full,
                                                                 ZentraCocoaDisplayFrame::Codec::Lossless,
                                                                 QThreadPool::globalInstance());
        auto frame = *ZentraCocoaDisplayFrame::read(*zentra::ZentraCocoaWireProtocol::decodeBinary(bytes));
        for (const auto& region : frame.regions) {
            codecs.insert(region.codec);
        }
        decoder.submit(std::move(frame), callerAwaited);
    }

    // Where each acknowledged frame was decoded: on this thread or another, and at which niceness.
    struct Decoded {
        bool here;
        int niceness;
    };

    std::vector<Decoded> decodedWhere() {
        std::lock_guard lock(mutex);
        return where;
    }

    std::vector<quint64> acknowledged() {
        std::lock_guard lock(mutex);
        return acks;
    }

    bool shows(const QImage& expected) {
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32) == expected &&
               head->snapshot() == expected;
    }

    const QSize kSize = GetParam();
    StreamingInstanceTestPicture picture{kSize, QColor(31, 78, 121)};
    StreamingInstanceTestPicture::Content content{"Head 0 (left)", "10:00:00", "none", "none", 0, false};
    quint64 number = 0;
    std::set<ZentraCocoaDisplayFrame::Codec> codecs;
    std::mutex mutex;
    std::vector<quint64> acks;
    std::vector<Decoded> where;
    const std::thread::id testThread = std::this_thread::get_id();
    ZentraCocoaFrameDecoder decoder{[this](quint32, quint64 frame) {
        const int niceness = zentra::ZentraCocoaBackgroundWork::niceness();
        std::lock_guard lock(mutex);
        acks.push_back(frame);
        where.push_back({std::this_thread::get_id() == testThread, niceness});
    }};
    std::shared_ptr<ZentraCocoaHeadFrame> head = std::make_shared<ZentraCocoaHeadFrame>(kSize);
    std::shared_ptr<zentra::ZentraCocoaViewContext> context = std::make_shared<zentra::ZentraCocoaViewContext>();
    QWidget widget;
};

TEST_P(ZentraCocoaFrameDecoderRun, ShowsTheInstancesPictureAfterSmallAndFullChangesAndADroppedFrame) {
    send(content);
    ASSERT_TRUE(waitUntil([&] { return shows(picture.image()); }));

    {
        BusyDecodeThreads busy;
        // Full frame 2 waits for a decode thread, so the small frames 3 and 4 queue behind it; the full frame 5
        // overwrites all three before they are decoded.
        content.step = 1;
        content.lastKey = "press A";
        send(content, true);
        content.step = 2;
        send(content);
        content.step = 3;
        content.lastKey = "press B";
        send(content);
        content.step = 4;
        content.clock = "10:00:01";
        send(content, true);
        content.step = 5;
        content.lastPointer = "move none at 5, 6";
        send(content);
    }
    ASSERT_TRUE(waitUntil([&] { return acknowledged().size() == 3; }));
    EXPECT_EQ(acknowledged(), (std::vector<quint64>{1, 5, 6}));
    ASSERT_TRUE(waitUntil([&] { return shows(picture.image()); }));

    // The whole picture changes with every frame, then small places again.
    content.whole = true;
    for (quint64 step = 6; step < 10; ++step) {
        content.step = step;
        send(content);
    }
    content.whole = false;
    content.step = 10;
    send(content);
    content.step = 11;
    send(content);
    ASSERT_TRUE(waitUntil([&] { return !acknowledged().empty() && acknowledged().back() == number; }));
    ASSERT_TRUE(waitUntil([&] { return shows(picture.image()); }));
    EXPECT_EQ(codecs, (std::set{ZentraCocoaDisplayFrame::Codec::Lossless, ZentraCocoaDisplayFrame::Codec::Raw}));
}

TEST_P(ZentraCocoaFrameDecoderRun, KeepsTheShownPictureWhenAFrameDoesNotFitIt) {
    send(content);
    ASSERT_TRUE(waitUntil([&] { return shows(picture.image()); }));
    const auto shown = picture.image().copy();

    // A changed region of a head of another size, and a frame whose region does not decode: both acknowledged.
    StreamingInstanceTestPicture other(QSize(200, 100), Qt::red);
    other.draw(content);
    const auto otherSize = StreamingInstanceFrameEncoder::encode(0, ++number, other.image(), QRect(0, 0, 10, 10), false,
                                                                 ZentraCocoaDisplayFrame::Codec::Lossless, nullptr);
    decoder.submit(*ZentraCocoaDisplayFrame::read(*zentra::ZentraCocoaWireProtocol::decodeBinary(otherSize)));
    ZentraCocoaDisplayFrame::Region garbled;
    garbled.rect = QRect(0, 0, 4, 4);
    const auto broken = ZentraCocoaDisplayFrame::encode(0, ++number, kSize, false, {{garbled, QByteArray(8, 'z')}});
    decoder.submit(*ZentraCocoaDisplayFrame::read(*zentra::ZentraCocoaWireProtocol::decodeBinary(broken)));
    ASSERT_TRUE(waitUntil([&] { return acknowledged().size() == 3; }));
    const QRect untouched(10, 0, kSize.width() - 10, kSize.height());
    EXPECT_EQ(head->snapshot().copy(untouched), shown.copy(untouched));
    EXPECT_EQ(head->size(), kSize);
}

// Whole pictures are decoded on threads that yield the processor to the connection's. A small change is decoded at
// once, at the caller's priority, unless messages wait for the caller: then it goes to the decode threads as well.
TEST_P(ZentraCocoaFrameDecoderRun, DecodesSmallChangesAtOnceUnlessTheCallerIsAwaitedAndTheRestInTheBackground) {
    const int usual = zentra::ZentraCocoaBackgroundWork::niceness();
    if (usual >= zentra::ZentraCocoaBackgroundWork::kNiceness) {
        GTEST_SKIP() << "the process already runs at the background niceness, so lowering it cannot be seen";
    }
    send(content);
    ASSERT_TRUE(waitUntil([&] { return acknowledged().size() == 1; }));
    EXPECT_FALSE(decodedWhere().front().here);
    for (const bool callerAwaited : {false, true}) {
        SCOPED_TRACE(callerAwaited ? "caller awaited" : "caller free");
        const auto before = static_cast<std::ptrdiff_t>(decodedWhere().size());
        for (int i = 0; i < 5; ++i) {
            ++content.step;
            send(content, false, callerAwaited);
            ASSERT_TRUE(waitUntil([&] { return acknowledged().size() == number; }));
        }
        ASSERT_TRUE(waitUntil([&] { return shows(picture.image()); }));
        const auto decoded = decodedWhere();
        const auto here =
            std::count_if(decoded.begin() + before, decoded.end(), [](const Decoded& one) { return one.here; });
        if (callerAwaited) {
            EXPECT_EQ(here, 0);
        } else {
            EXPECT_GT(here, 0);
        }
    }
    for (const auto& one : decodedWhere()) {
        EXPECT_EQ(one.niceness, one.here ? usual : zentra::ZentraCocoaBackgroundWork::kNiceness);
    }
}
INSTANTIATE_TEST_SUITE_P(HeadSizes, ZentraCocoaFrameDecoderRun, testing::Values(QSize(640, 360), QSize(1280, 720)),
                         [](const testing::TestParamInfo<QSize>& info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

} // namespace
} // namespace skyloom::test
