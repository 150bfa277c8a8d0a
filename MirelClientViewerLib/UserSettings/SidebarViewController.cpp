#include "UserSettings/SidebarViewController.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace skyloom {

namespace {

constexpr int kSidebarMinimumWidth = 150;
constexpr int kSidebarMaximumWidth = 300;
constexpr int kButtonHeight = 30;

} // namespace

SidebarViewController::SidebarViewController() : QSplitter(Qt::Horizontal) {
    setObjectName("sidebarViewController");
    setChildrenCollapsible(false);
    setHandleWidth(1);
}

void SidebarViewController::load(std::vector<std::shared_ptr<SidebarButtonConfiguration>> configurations) {
    fConfigurations = std::move(configurations);

    fSidebarPane = new QWidget();
    fSidebarPane->setObjectName("sidebarPane");
    fSidebarPane->setAutoFillBackground(true);
    fSidebarPane->setMinimumWidth(kSidebarMinimumWidth);
    fSidebarPane->setMaximumWidth(kSidebarMaximumWidth);
    fStackView = new QVBoxLayout(fSidebarPane);
    fStackView->setContentsMargins(10, 30, 10, 10);
    fStackView->setSpacing(5);
    fStackView->addStretch();

    fPageContainer = new QWidget();
    fPageContainer->setObjectName("pageContainer");
    auto* containerLayout = new QVBoxLayout(fPageContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);

    addWidget(fSidebarPane);
    addWidget(fPageContainer);
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({180, 600});

    refreshAppearance();
    const auto all = buttons();
    if (!all.empty()) {
        selectButton(all.front()->property("sidebarTag").toInt());
    }
}

std::vector<QPushButton*> SidebarViewController::buttons() const {
    std::vector<QPushButton*> result;
    if (!fStackView) {
        return result;
    }
    for (int i = 0; i < fStackView->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(fStackView->itemAt(i)->widget())) {
            result.push_back(button);
        }
    }
    return result;
}

std::shared_ptr<SidebarButtonConfiguration> SidebarViewController::configuration(SidebarButtonTag tag) const {
    for (const auto& entry : fConfigurations) {
        if (entry->tag == tag) {
            return entry;
        }
    }
    return nullptr;
}

bool SidebarViewController::isDarkAppearance() const {
    return palette().color(QPalette::Window).lightness() < 128;
}

QColor SidebarViewController::sidebarColor() const {
    const QColor window = palette().color(QPalette::Window);
    return isDarkAppearance() ? window.lighter(125) : window.darker(106);
}

void SidebarViewController::applyButtonStyle(QPushButton* button, bool selected) const {
    const bool dark = isDarkAppearance();
    const QColor fill = selected ? QColor(dark ? "#d4d4d8" : "#d6d6dc") : sidebarColor();
    // The selected button is light in both appearances, so its text is black in both.
    const QColor text = selected || !dark ? Qt::black : Qt::white;
    button->setChecked(selected);
    // The button the keyboard is on is ringed in the highlight colour: Tab moves through the pages.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 8px; border-radius: 6px; "
                                         "border: 1px solid %1; background-color: %1; color: %2; }"
                                         "QPushButton:focus { outline: none; border: 2px solid %3; }")
                              .arg(fill.name(), text.name(), palette().color(QPalette::Highlight).name()));
}

void SidebarViewController::removeButtons() {
    for (auto* button : buttons()) {
        fStackView->removeWidget(button);
        delete button;
    }
}

void SidebarViewController::buildButtons() {
    int position = 0;
    for (const auto& entry : fConfigurations) {
        // "&" in a title such as "Audio & Video" is text, not a keyboard mnemonic.
        auto* button = new QPushButton(QStringLiteral("  ") +
                                       QString::fromStdString(entry->title).replace('&', QStringLiteral("&&")));
        const int tag = static_cast<int>(entry->tag);
        button->setObjectName(QStringLiteral("sidebarButton%1").arg(tag));
        button->setProperty("sidebarTag", tag);
        button->setAccessibleName(QString::fromStdString(entry->title));
        button->setCheckable(true);
        button->setFlat(true);
        button->setFixedHeight(kButtonHeight);
        button->setFocusPolicy(Qt::TabFocus);
        // Return and Enter open the page of the entry the keyboard is on, as Space does.
        button->setAutoDefault(true);
        applyButtonStyle(button, false);
        button->setVisible(!entry->isHidden);
        // The page changes on the next turn of the loop, outside the button's own event.
        connect(button, &QPushButton::clicked, this, [this, tag] {
            QMetaObject::invokeMethod(
                this, [this, tag] { selectButton(tag); }, Qt::QueuedConnection);
        });
        fStackView->insertWidget(position++, button);
    }
}

void SidebarViewController::selectButton(int tag) {
    for (auto* button : buttons()) {
        applyButtonStyle(button, button->property("sidebarTag").toInt() == tag);
    }
    fSelectedButtonTag = tag;
    const auto pageTag = sidebarButtonTagFromRawValue(tag);
    const auto entry = pageTag ? configuration(*pageTag) : nullptr;
    if (entry && entry->viewController && entry->viewController->view()) {
        showPage(entry->viewController);
    }
    keepFocusOnSelectedButton();
}

// The focus ring marks the entry whose page shows. A click does not take the keyboard to an entry, and a page that
// hides passes the keyboard of its control on to the list: wherever on the list the keyboard is, it goes to the
// selected entry.
void SidebarViewController::keepFocusOnSelectedButton() {
    const auto all = buttons();
    if (std::find(all.begin(), all.end(), QApplication::focusWidget()) == all.end()) {
        return;
    }
    const auto selected = std::find_if(all.begin(), all.end(), [this](const QPushButton* button) {
        return button->property("sidebarTag").toInt() == fSelectedButtonTag && !button->isHidden();
    });
    if (selected != all.end()) {
        (*selected)->setFocus(Qt::OtherFocusReason);
    }
}

void SidebarViewController::showPage(const std::shared_ptr<IConfigurableViewerController>& page) {
    if (fCurrentContentViewController == page) {
        return;
    }
    if (fCurrentContentViewController) {
        if (QWidget* old = fCurrentContentViewController->view()) {
            old->hide();
            fPageContainer->layout()->removeWidget(old);
            // The page keeps its view while another page is shown.
            old->setParent(nullptr);
        }
    }
    QWidget* view = page->view();
    view->setParent(fPageContainer);
    fPageContainer->layout()->addWidget(view);
    fCurrentContentViewController = page;
    view->show();
}

void SidebarViewController::refreshRegionalSettings(bool isHidden) {
    const auto entry = configuration(SidebarButtonTag::language);
    if (!entry) {
        return;
    }
    entry->isHidden = isHidden;
    removeButtons();
    buildButtons();
    int tag = fSelectedButtonTag;
    if (isHidden && tag == static_cast<int>(SidebarButtonTag::language)) {
        // A page the session does not allow is not left on screen.
        for (const auto& other : fConfigurations) {
            if (!other->isHidden) {
                tag = static_cast<int>(other->tag);
                break;
            }
        }
    }
    selectButton(tag);
}

void SidebarViewController::refreshAppearance() {
    if (!fSidebarPane || fRefreshingAppearance) {
        return;
    }
    // Setting style sheets sends palette and style changes of their own.
    fRefreshingAppearance = true;
    QPalette pane = fSidebarPane->palette();
    pane.setColor(QPalette::Window, sidebarColor());
    fSidebarPane->setPalette(pane);
    removeButtons();
    buildButtons();
    for (auto* button : buttons()) {
        applyButtonStyle(button, button->property("sidebarTag").toInt() == fSelectedButtonTag);
    }
    fRefreshingAppearance = false;
}

void SidebarViewController::changeEvent(QEvent* event) {
    QSplitter::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refreshAppearance();
    }
}

} // namespace skyloom
