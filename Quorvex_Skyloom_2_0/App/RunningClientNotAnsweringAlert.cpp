#include "App/RunningClientNotAnsweringAlert.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"

namespace skyloom {

RunningClientNotAnsweringAlert::RunningClientNotAnsweringAlert(bool withLink, QWidget* parent)
    : QMessageBox(QMessageBox::Warning,
                  QString::fromStdString(TranslationLabels(TranslationLabels::Skyloom).localized()),
                  QString::fromStdString(TranslationLabels(TranslationLabels::RunningClientNotAnswering).localized()),
                  QMessageBox::Ok, parent) {
    setInformativeText(
        QString::fromStdString(TranslationMessages(withLink ? TranslationMessages::RunningClientNotAnsweringWithLink
                                                            : TranslationMessages::RunningClientNotAnswering)
                                   .localized()));
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    button(QMessageBox::Ok)->setText(QString::fromStdString(TranslationLabels(TranslationLabels::Ok).localized()));
}

} // namespace skyloom
