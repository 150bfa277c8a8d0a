/*
 * Runs the page's hook from the show event, after QWidget's own handling, if one was given.
 */
#include "UserSettings/SettingsPageView.h"

namespace skyloom {

SettingsPageView::SettingsPageView(std::function<void()> willAppear) : fWillAppear(std::move(willAppear)) {}

void SettingsPageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (fWillAppear) {
        fWillAppear();
    }
}

} // namespace skyloom
