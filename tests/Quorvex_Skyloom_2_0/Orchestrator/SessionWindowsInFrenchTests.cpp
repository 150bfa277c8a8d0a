#include "SimulatedInstanceSession.h"

#include "Localization/LocalizationUtility.h"
#include "Notifications/NotificationBoxViewController.h"
#include "TestSupport/ScopedConfigHome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>

namespace skyloom {
namespace {

using SessionWindowsInFrench = test::SimulatedInstanceSession;
using testing::IsSupersetOf;

// Every label and button text of the visible top-level window with this title.
std::vector<std::string> frenchWindowTexts(const QString& title) {
    std::vector<std::string> texts;
    for (auto* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowTitle() != title) {
            continue;
        }
        for (auto* label : window->findChildren<QLabel*>()) {
            texts.push_back(label->text().toStdString());
        }
        for (auto* button : window->findChildren<QAbstractButton*>()) {
            texts.push_back(button->text().trimmed().toStdString());
        }
    }
    return texts;
}

// With French chosen, the windows of a session speak French through the
// viewer's translation requests: the settings window's sidebar and page
// bodies, the notifications panel and the performance window.
TEST_F(SessionWindowsInFrench, TheSettingsNotificationsAndPerformanceWindowsShowTheChosenLanguage) {
    test::ScopedConfigHome configHome;
    ASSERT_TRUE(LocalizationUtility::setLanguage("fr"));
    startSession(std::nullopt);

    fViewer->showUserSettingsUI();
    settle();
    EXPECT_THAT(frenchWindowTexts(QStringLiteral("Paramètres")),
                IsSupersetOf({"Général", "Affichage", "Langue et région", "Audio et vidéo", "Clavier", "Apparence"}));
    // The display page, opened from the sidebar, names the automatic resolution in French too.
    QComboBox* resolutions = nullptr;
    for (auto* window : QApplication::topLevelWidgets()) {
        for (auto* button : window->findChildren<QAbstractButton*>()) {
            if (window->isVisible() && button->text().trimmed() == QStringLiteral("Affichage")) {
                button->click();
            }
        }
        settle();
        if (auto* popup = window->findChild<QComboBox*>(QStringLiteral("displayResolutionPopup"))) {
            resolutions = popup;
        }
    }
    ASSERT_NE(resolutions, nullptr);
    ASSERT_GT(resolutions->count(), 0);
    EXPECT_EQ(resolutions->itemText(0), "Adapter automatiquement");

    // The notifications panel, whose box was made before the session's delegate was known.
    fViewer->showNotificationWindow();
    settle();
    std::vector<std::string> panelTexts;
    for (auto* widget : QApplication::allWidgets()) {
        if (auto* box = qobject_cast<NotificationBoxViewController*>(widget); box && box->isVisible()) {
            panelTexts.push_back(box->clearAllButton()->text().toStdString());
        }
    }
    EXPECT_THAT(panelTexts, testing::ElementsAre("Tout effacer"));

    fViewer->showPerformanceWindow();
    settle();
    EXPECT_THAT(frenchWindowTexts(QStringLiteral("Performances de diffusion")),
                IsSupersetOf({"Protocole", "Fréquence d'images", "Latence du réseau", "Fermer"}));
}

} // namespace
} // namespace skyloom
