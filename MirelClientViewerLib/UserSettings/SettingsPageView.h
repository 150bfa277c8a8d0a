#pragma once

#include <QWidget>

#include <functional>

namespace skyloom {

// The root view of a settings page: tells its page each time it is about to be
// shown, so that the page can re-read the session's state first. Main thread.
class SettingsPageView : public QWidget {
public:
    explicit SettingsPageView(std::function<void()> willAppear);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> fWillAppear;
};

} // namespace skyloom
