#pragma once

#include <QMessageBox>

#include <functional>

namespace skyloom {

// What a start tells the user when a client of the user's already runs but does not answer (stopped, or hung): no
// second client runs beside it on the same settings. With a link, it may still open once that client answers again.
//
// Main thread only.
class RunningClientNotAnsweringAlert : public QMessageBox {
    Q_OBJECT

public:
    explicit RunningClientNotAnsweringAlert(bool withLink, QWidget* parent = nullptr);
};

} // namespace skyloom
