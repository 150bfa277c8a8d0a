#include "App/RunningClientNotAnsweringAlert.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"

namespace skyloom {

RunningClientNotAnsweringAlert::RunningClientNotAnsweringAlert(bool withLink, const QString& beside, QWidget* parent)
    : QMessageBox(QMessageBox::Warning,
                  QString::fromStdString(TranslationLabels(TranslationLabels::Skyloom).localized()),
                  QString::fromStdString(TranslationLabels(TranslationLabels::RunningClientNotAnswering).localized()),
                  QMessageBox::Ok, parent),
      fPlace(beside) {
    setInformativeText(
        QString::fromStdString(TranslationMessages(withLink ? TranslationMessages::RunningClientNotAnsweringWithLink
                                                            : TranslationMessages::RunningClientNotAnswering)
                                   .localized()));
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    button(QMessageBox::Ok)->setText(QString::fromStdString(TranslationLabels(TranslationLabels::Ok).localized()));
}

// Centred by now, as every notice is: moved down and right by its place, so that the title of each one before it
// stays in sight. Before the window maps, so it never shows on the spot of another.
void RunningClientNotAnsweringAlert::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    const int step = 2 * fontMetrics().height();
    move(pos() + QPoint(step, step) * fPlace.index());
}

} // namespace skyloom
