/*
 * Creates a page's root view on demand and fills it with translated labels. The first pageView()
 * call builds the view and its layout, then hands the layout to the subclass through loadView(),
 * where the addTitle(), addHeading() and addDescription() helpers append to it. From then on the
 * view's show event leads back to viewWillAppear().
 */
#include "UserSettings/SettingsPageController.h"

#include "UserSettings/SettingsPageView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace skyloom {

namespace {

// Every text a page shows is also its accessible name, so that screen readers
// read what is on screen.
QLabel* addLabel(QVBoxLayout* layout, const std::string& text, double fontScale, bool bold) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setWordWrap(true);
    label->setAccessibleName(label->text());
    QFont font = label->font();
    // Scales the default font: from 10 pt, a title at 1.5 becomes 15 pt and a description at 0.9
    // becomes 9 pt.
    font.setPointSizeF(font.pointSizeF() * fontScale);
    font.setBold(bold);
    label->setFont(font);
    layout->addWidget(label);
    return label;
}

} // namespace

SettingsPageController::SettingsPageController(std::weak_ptr<IViewerManager> viewerManager)
    : logger(LogManager::defaultLogger()), fViewerManager(std::move(viewerManager)) {}

// fView is a QPointer, so it reads null once a parent has destroyed the view, and the delete then
// does nothing.
SettingsPageController::~SettingsPageController() {
    // The view may sit in the settings window, which then owns it; otherwise it is ours.
    delete fView.data();
}

QWidget* SettingsPageController::pageView() const {
    if (!fView) {
        auto* self = const_cast<SettingsPageController*>(this);
        // The hook keeps a bare pointer to this controller, which holds because the destructor
        // deletes the view. fView is set before loadView() runs, so a pageView() call from there
        // returns this view instead of building a second one.
        fView = new SettingsPageView([self] { self->viewWillAppear(); });
        auto* layout = new QVBoxLayout(fView);
        layout->setContentsMargins(28, 28, 28, 20);
        layout->setSpacing(8);
        self->loadView(layout);
        // Comes after the subclass's rows so that spare height collects below them.
        layout->addStretch();
    }
    return fView;
}

bool SettingsPageController::isVisibleInWindow() const {
    if (!fView) {
        return false;
    }
    const QWidget* window = fView->window();
    // A view without a parent is its own window, which is the state the sidebar leaves a page in
    // when it switches to another; such a page counts as not visible.
    return window != fView && window->isVisible();
}

std::string SettingsPageController::translate(const std::string& key, const std::string& defaultText,
                                              ViewerTranslateType type) const {
    const auto viewer = viewerManager();
    const auto delegate = viewer ? viewer->mirelViewerDelegate() : nullptr;
    return delegate ? delegate->onTranslationRequest(type, key, defaultText) : defaultText;
}

QLabel* SettingsPageController::addTitle(QVBoxLayout* layout, const std::string& key,
                                         const std::string& defaultText) const {
    auto* label = addLabel(layout, translate(key, defaultText), 1.5, true);
    layout->addSpacing(8);
    return label;
}

QLabel* SettingsPageController::addHeading(QVBoxLayout* layout, const std::string& key,
                                           const std::string& defaultText) const {
    layout->addSpacing(10);
    return addLabel(layout, translate(key, defaultText), 1.0, true);
}

QLabel* SettingsPageController::addDescription(QVBoxLayout* layout, const std::string& key,
                                               const std::string& defaultText) const {
    return addLabel(layout, translate(key, defaultText), 0.9, false);
}

} // namespace skyloom
