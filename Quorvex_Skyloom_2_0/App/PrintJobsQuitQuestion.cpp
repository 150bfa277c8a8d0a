#include "App/PrintJobsQuitQuestion.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Logging/LogManager.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace skyloom {

PrintJobsQuitQuestion::~PrintJobsQuitQuestion() {
    delete fQuestion.data();
}

void PrintJobsQuitQuestion::ask(std::function<void()> quit) {
    QWidget* over = QApplication::activeWindow();
    auto* question = new QMessageBox(
        QMessageBox::Warning, QString::fromStdString(TranslationLabels(TranslationLabels::QuitSkyloom).localized()),
        QString::fromStdString(TranslationMessages(TranslationMessages::PrintJobsLostAtQuit).localized()),
        QMessageBox::NoButton, over);
    question->setWindowModality(over != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    auto* quitAnyway =
        question->addButton(QString::fromStdString(TranslationLabels(TranslationLabels::QuitAnyway).localized()),
                            QMessageBox::DestructiveRole);
    auto* cancel = question->addButton(QString::fromStdString(TranslationLabels(TranslationLabels::Cancel).localized()),
                                       QMessageBox::RejectRole);
    // Losing the print is never what Return does.
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    QObject::connect(question, &QDialog::finished, question, [question, quitAnyway, quit = std::move(quit)] {
        question->deleteLater();
        if (question->clickedButton() != quitAnyway) {
            LOG_INFO(LogManager::defaultLogger(), "Quit cancelled: a print job is under way");
            return;
        }
        LOG_WARNING(LogManager::defaultLogger(), "The user quits although a print job is under way");
        quit();
    });
    fQuestion = question;
    question->open();
}

bool PrintJobsQuitQuestion::isOpen() const {
    return fQuestion && fQuestion->isVisible();
}

void PrintJobsQuitQuestion::close() {
    if (!fQuestion) {
        return;
    }
    QObject::disconnect(fQuestion, &QDialog::finished, nullptr, nullptr);
    fQuestion->reject();
    fQuestion->deleteLater();
}

} // namespace skyloom
