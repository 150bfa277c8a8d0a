#pragma once

#include "App/NoticePlace.h"

#include <QMessageBox>

#include <functional>

namespace skyloom {

// What a start tells the user when a client of the user's already runs but does not answer (stopped, or hung): no
// second client runs beside it on the same settings. With a link: the start took it back, and no client opens it.
// Each start that gives up shows one, a little below and to the right of those that stand already.
//
// Main thread only.
class RunningClientNotAnsweringAlert : public QMessageBox {
    Q_OBJECT

public:
    // `beside`: where the notices of starts at the same time take their places (the channel's socket).
    RunningClientNotAnsweringAlert(bool withLink, const QString& beside, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    NoticePlace fPlace;
};

} // namespace skyloom
