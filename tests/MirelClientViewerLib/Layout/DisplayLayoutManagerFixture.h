/*
 * Builds a layout manager wired to mocks and test screens, so that tests can drive it and inspect
 * the windows it opens. The manager asks the viewer for a factory, whose default action creates a
 * fake window, places it on a screen and records it in a shared list. Helpers look up screens,
 * open the main window and search the log from a mark. The head type at the end gives layouts a
 * comparable, printable form.
 */
#pragma once

#include "Layout/DisplayLayoutManager.h"
#include "MirelClientViewerLib/Support/FakeStreamingWindow.h"
#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockProtocolAdapter.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"
#include "MirelClientViewerLib/Support/MockWindowControllerFactory.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TestScreenProvider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skyloom::test {

using testing::_;
using testing::NiceMock;
using testing::Return;

// A configured manager over test screens, with a viewer whose factory makes
// fake windows on the screen at the origin it is given (the primary without one).
class DisplayLayoutManagerFixture : public testing::Test {
protected:
    DisplayLayoutManagerFixture() {
        // These defaults come before configure(), so calls from then on get real objects instead
        // of the mock's null. A later ON_CALL for the same method wins, which lets a derived
        // fixture substitute its own adapter.
        ON_CALL(*viewer, getProtocolAdapter()).WillByDefault(Return(adapter));
        ON_CALL(*viewer, getWindowControllerFactory()).WillByDefault(Return(factory));
        ON_CALL(*adapter, getMaxMonitorCount()).WillByDefault(Return(4));
        ON_CALL(*factory, createStreamingWindowController(_, _, _, _))
            .WillByDefault([this](std::optional<QPointF> origin, bool isMain, std::weak_ptr<IViewerManager>,
                                  const ViewerSize& contentSize) {
                // Names count up from window-0. withViews is read when a window is made, so a
                // derived constructor can still change it.
                auto window = std::make_shared<FakeStreamingWindow>("window-" + std::to_string(opened.size()), isMain,
                                                                    screenAt(origin), journal, withViews);
                window->contentSize = contentSize;
                opened.push_back(window);
                return window;
            });
        manager->configure(viewer);
    }

    std::shared_ptr<ScreenEntity> screenAt(std::optional<QPointF> origin) const {
        const auto entities = screens->makeScreenEntities();
        for (const auto& entity : entities) {
            // Origins are compared exactly, without tolerance. If nothing matches, the caller gets
            // a copy of the empty entity, never null.
            if (origin ? entity->screenFrame.x == origin->x() && entity->screenFrame.y == origin->y()
                       : entity->screenIsPrimary) {
                return entity;
            }
        }
        return std::make_shared<ScreenEntity>(*ScreenEntity::empty());
    }

    // A main window made through createMainController, on the primary screen.
    std::shared_ptr<FakeStreamingWindow> openMainWindow(ViewerSize contentSize = {1024, 768}) {
        // Relies on the factory having run before this call returns, since back() needs a
        // non-empty list.
        manager->createMainController(std::nullopt, contentSize);
        return opened.back();
    }

    // The selected screens by name, as the monitor picker hands them over.
    std::vector<std::shared_ptr<ScreenEntity>> selected(const std::vector<std::string>& names) const {
        // Follows the order of the names, not of the screens. An unknown name is skipped silently,
        // so the result can be shorter than the request.
        std::vector<std::shared_ptr<ScreenEntity>> chosen;
        for (const auto& name : names) {
            for (const auto& entity : screens->makeScreenEntities()) {
                if (entity->screenName == name) {
                    chosen.push_back(entity);
                }
            }
        }
        return chosen;
    }

    // Whether a line written since the last markLog() holds the text.
    bool logged(const std::string& text) const { return log.text().find(text, logMark) != std::string::npos; }
    // Moves the search start to the current end of the log: with 120 characters written, logged()
    // looks from position 120 on.
    void markLog() { logMark = log.text().size(); }

    CapturedLog log;
    std::size_t logMark = 0;
    std::shared_ptr<TestScreenProvider> screens =
        std::make_shared<TestScreenProvider>(std::vector<PlatformScreen>{{"Main", {0, 0, 1920, 1080}, 1.0}});
    std::shared_ptr<NiceMock<MockViewerManager>> viewer = std::make_shared<NiceMock<MockViewerManager>>();
    std::shared_ptr<NiceMock<MockProtocolAdapter>> adapter = std::make_shared<NiceMock<MockProtocolAdapter>>();
    std::shared_ptr<NiceMock<MockWindowControllerFactory>> factory =
        std::make_shared<NiceMock<MockWindowControllerFactory>>();
    FakeStreamingWindow::Journal journal = std::make_shared<std::vector<std::string>>();
    std::vector<std::shared_ptr<FakeStreamingWindow>> opened;
    bool withViews = false;
    // Must stay below screens, which its initializer uses; members are built in declaration order
    // and destroyed in reverse.
    std::shared_ptr<DisplayLayoutManager> manager = std::make_shared<DisplayLayoutManager>(screens);
};

// Coordinates are unsigned because heads are counted from the layout's top-left corner. With
// screens at (-2560, -360) and (0, 0), the heads start at (0, 0) and (2560, 360).
struct ExpectedHead {
    std::uint32_t x, y, width, height;
};

// Keeps the layout's order, so comparing lists also checks head order. Null heads are not
// accepted.
inline std::vector<ExpectedHead> headsOf(const DisplayLayout& layout) {
    std::vector<ExpectedHead> heads;
    for (const auto& head : layout.heads) {
        heads.push_back({head->x, head->y, head->width, head->height});
    }
    return heads;
}

inline bool operator==(const ExpectedHead& a, const ExpectedHead& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// GoogleTest uses this to print a failed comparison as, for example, (2560, 360, 1920 x 1080)
// instead of raw bytes.
inline std::ostream& operator<<(std::ostream& out, const ExpectedHead& head) {
    return out << "(" << head.x << ", " << head.y << ", " << head.width << " x " << head.height << ")";
}

} // namespace skyloom::test
