#include "Windows/EscapeCloses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace skyloom {

namespace {

// Notes whether the Escape being handled was meant for an open drop-down or menu. The pop-up closes on Escape, and
// the same key is then offered again to the window's shortcuts, which cannot tell it from a new Escape; the
// application's filter sees the key first, while the pop-up is still open. A key's offers share its time stamp; its
// release ends it.
class PopupEscapeWatch : public QObject {
public:
    static PopupEscapeWatch& shared() {
        static auto* watch = [] {
            auto* made = new PopupEscapeWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return *watch;
    }

    bool escapeIsForAPopup() const { return fForPopup; }

    bool eventFilter(QObject*, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyRelease) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Cancel)) {
            return false;
        }
        if (type == QEvent::KeyRelease) {
            fForPopup = false;
        } else if (QApplication::activePopupWidget() != nullptr) {
            fForPopup = true;
            fPopupKeyTime = key->timestamp();
        } else if (key->timestamp() != fPopupKeyTime) {
            fForPopup = false;
        }
        return false;
    }

private:
    using QObject::QObject;

    bool fForPopup = false;
    quint64 fPopupKeyTime = 0;
};

} // namespace

void EscapeCloses::install(QWidget* window, std::function<void()> close) {
    if (!close) {
        close = [target = QPointer<QWidget>(window)] {
            if (target) {
                target->close();
            }
        };
    }
    PopupEscapeWatch::shared();
    QObject::connect(new QShortcut(QKeySequence::Cancel, window), &QShortcut::activated, window,
                     [close = std::move(close)] {
                         if (auto* popup = QApplication::activePopupWidget()) {
                             popup->close();
                             return;
                         }
                         if (PopupEscapeWatch::shared().escapeIsForAPopup()) {
                             return;
                         }
                         close();
                     });
}

} // namespace skyloom
