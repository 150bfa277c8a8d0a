#include "App/PrintJobsQuitQuestion.h"

#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Logging/LogManager.h"
#include "Notifications/PrintJobsUnderWay.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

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
    // Jobs end on the pool's threads, which tell nobody: the question looks in while it is open. Once the last job
    // has ended there is nothing left to lose, and the quit the user asked for goes on.
    auto jobsEnded = std::make_shared<bool>(false);
    auto* watch = new QTimer(question);
    watch->setInterval(kJobsLookInterval);
    QObject::connect(watch, &QTimer::timeout, question, [question, jobsEnded] {
        if (PrintJobsUnderWay::count() == 0) {
            *jobsEnded = true;
            question->reject();
        }
    });
    watch->start();
    QObject::connect(question, &QDialog::finished, question, [question, quitAnyway, jobsEnded, quit = std::move(quit)] {
        question->deleteLater();
        if (*jobsEnded) {
            LOG_INFO(LogManager::defaultLogger(),
                     "The print jobs ended while the quit waited for the user: the quit goes on");
        } else if (question->clickedButton() == quitAnyway) {
            LOG_WARNING(LogManager::defaultLogger(), "The user quits although a print job is under way");
        } else {
            LOG_INFO(LogManager::defaultLogger(), "Quit cancelled: a print job is under way");
            return;
        }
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
