#include "Controls/TransitionView.h"
#include "Pages/Catalog/AppItemView.h"
#include "Pages/Catalog/CatalogItemView.h"
#include "Pages/PageChrome.h"
#include "Quorvex_Skyloom_2_0/Utilities/ManualTimerFactory.h"
#include "Windows/AboutAppWindowController.h"
#include "Windows/DevicePixmap.h"

#include "TestSupport/ScaledScreens.h"
#include "TestSupport/WaitUntil.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skyloom::test {
namespace {

// A window of the client with the pictures it shows and the logical size each takes.
struct Shown {
    std::shared_ptr<void> owner;
    QWidget* window = nullptr;
    std::vector<std::pair<const QLabel*, QSize>> pictures;
};

// Shown on the screen at 150 %, then moved to the one at 200 %: each picture is drawn for the ratio of the screen
// it is on, and made again when the window moves.
TEST(PicturesOnScaledScreens, EveryPictureIsDrawnForTheRatioOfItsWindowsScreen) {
    SKYLOOM_SKIP_WITHOUT_SCALED_SCREENS();
    const auto tile = [](const std::shared_ptr<CatalogTileView>& view, const QLabel* image) {
        return Shown{view, view.get(), {{image, QSize(64, 64)}}};
    };
    const std::vector<std::pair<std::string, std::function<Shown()>>> cases{
        {"an application tile's placeholder",
         [&] {
             auto view = std::make_shared<AppItemView>();
             view->prepareForReuse();
             return tile(view, view->imgViewApp());
         }},
        {"an application tile's icon",
         [&] {
             auto view = std::make_shared<AppItemView>();
             QImage icon(256, 128, QImage::Format_ARGB32);
             icon.fill(Qt::darkCyan);
             view->setImage(icon);
             return tile(view, view->imgViewApp());
         }},
        {"a catalog tile",
         [&] {
             auto view = std::make_shared<CatalogItemView>();
             return tile(view, view->imgViewCatalog());
         }},
        {"the page chrome's logo",
         [] {
             auto page = std::make_shared<QWidget>();
             auto chrome = std::make_shared<PageChrome>(page.get(), new QVBoxLayout);
             return Shown{std::make_shared<std::pair<decltype(page), decltype(chrome)>>(page, chrome),
                          page.get(),
                          {{chrome->imgSkyloom.data(), QSize(56, 56)}}};
         }},
        {"the about window's logo",
         [] {
             auto about = std::make_shared<AboutAppWindowController>(nullptr, "2.0");
             QWidget* window = about->getWindow();
             return Shown{about, window, {{window->findChild<QLabel*>(), QSize(96, 96)}}};
         }},
        {"the transition view's pictures",
         [] {
             auto page = std::make_shared<QWidget>();
             page->resize(640, 480);
             auto* view = new TransitionView(std::make_shared<ManualTimerFactory>(), page.get());
             view->showLoadingImages(true);
             Shown shown{page, page.get(), {}};
             // Each picture fills its label and is drawn when the label is painted.
             for (const QLabel* label : view->findChildren<QLabel*>()) {
                 if (!label->isHidden() && label->findChild<DevicePixmap*>(QString(), Qt::FindDirectChildrenOnly)) {
                     shown.pictures.emplace_back(label, label->size());
                 }
             }
             EXPECT_EQ(shown.pictures.size(), 3u) << "the background, the logo and the bar";
             return shown;
         }},
    };
    const auto screens = scaledScreens();
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        const Shown shown = make();
        ASSERT_FALSE(shown.pictures.empty());
        for (QScreen* screen : screens) {
            ASSERT_NO_FATAL_FAILURE(showOn(*shown.window, *screen));
            for (const auto& [label, size] : shown.pictures) {
                ASSERT_NE(label, nullptr);
                const auto ratio = screen->devicePixelRatio();
                // A picture drawn when it is painted comes with the window's first paint on that screen.
                waitUntil([&, label = label, size = size] { return static_cast<bool>(drawnFor(*label, size, ratio)); });
                EXPECT_TRUE(drawnFor(*label, size, ratio)) << screen->name().toStdString();
            }
        }
    }
}

} // namespace
} // namespace skyloom::test
