#pragma once

#include "MirelClientViewerLib/Support/MockMirelViewerDelegate.h"
#include "MirelClientViewerLib/Support/MockViewerManager.h"

#include <QComboBox>
#include <QWidget>

#include <gmock/gmock.h>

#include <memory>
#include <vector>

namespace skyloom::test {

// A viewer for the settings pages: a session configuration of its own, a
// delegate that answers every translation with its English default, and every
// reported user setting recorded in order.
struct FakeSettingsViewer {
    FakeSettingsViewer() {
        using ::testing::_;
        using ::testing::Invoke;
        using ::testing::Return;
        ON_CALL(*delegate, onTranslationRequest(_, _, _))
            .WillByDefault(
                Invoke([](ViewerTranslateType, const std::string&, const std::string& text) { return text; }));
        ON_CALL(*viewer, mirelViewerDelegate()).WillByDefault(Return(delegate));
        ON_CALL(*viewer, getViewerConfiguration()).WillByDefault(Invoke([this] { return configuration; }));
        ON_CALL(*viewer, updateViewerUserSetting(_)).WillByDefault(Invoke([this](const ViewerUserSetting& setting) {
            reported.push_back(setting);
        }));
    }

    std::shared_ptr<::testing::NiceMock<MockViewerManager>> viewer =
        std::make_shared<::testing::NiceMock<MockViewerManager>>();
    std::shared_ptr<::testing::NiceMock<MockMirelViewerDelegate>> delegate =
        std::make_shared<::testing::NiceMock<MockMirelViewerDelegate>>();
    std::shared_ptr<ViewerConfiguration> configuration = std::make_shared<ViewerConfiguration>();
    std::vector<ViewerUserSetting> reported;
};

// Selects the popup's item with that tag as a user would, before the test calls the popup's action.
inline void pickTag(QComboBox* popup, int tag) {
    popup->setCurrentIndex(popup->findData(tag));
}

inline void pickTitle(QComboBox* popup, const std::string& title) {
    popup->setCurrentIndex(popup->findText(QString::fromStdString(title)));
}

template <typename Control> Control* control(QWidget* view, const char* name) {
    auto* found = view->findChild<Control*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

} // namespace skyloom::test
