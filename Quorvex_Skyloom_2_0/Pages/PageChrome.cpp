/*
 * Builds the frame that pages share and wires nothing up itself: the constructor creates the
 * header and foot widgets as children of the page and lays them around the caller's content. The
 * texts start out blank, so a page calls setLocalizedTexts and setAccessibilityLabels after
 * construction and connects the buttons' clicks itself, for instance to openLink. The static
 * helpers need no PageChrome instance.
 */
#include "Pages/PageChrome.h"

#include "Localization/LocalizedText.h"
#include "Localization/TranslationLabels.h"
#include "Localization/TranslationMessages.h"
#include "Utilities/ApplicationResources.h"
#include "Utilities/IUIUtility.h"

#include "Windows/DevicePixmap.h"

#include <QBoxLayout>
#include <QUrl>
#include <QWidget>

namespace skyloom {

namespace {

constexpr int kChromeLogoSize = 56;

} // namespace

QPushButton* PageChrome::primaryButton(QWidget* page) {
    auto* button = new QPushButton(page);
    button->setMinimumSize(110, 32);
    // The first rule matches the button in every state, so the disabled colours need a rule of
    // their own; without it a disabled button would look the same as an enabled one.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: #1f62b0; color: white; border: none; border-radius: 6px; "
                       "padding: 6px 18px; font-weight: bold; }"
                       "QPushButton:disabled { background: #b8c4d4; color: #f4f6f8; }"));
    return button;
}

QPushButton* PageChrome::linkButton(QWidget* page) {
    auto* button = new QPushButton(page);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #1f62b0; border: none; padding: 2px 4px; }"
                                         "QPushButton:hover { text-decoration: underline; }"));
    return button;
}

// The equal stretches split the spare width: in an 800 pixel row, a 400 pixel card gets about 200
// on each side. Setting the layout moves the column's widgets from the page to the card. The
// returned row has no parent until the caller adds it to a layout.
QHBoxLayout* PageChrome::centredColumn(QWidget* page, QLayout* column, int width) {
    auto* card = new QWidget(page);
    card->setFixedWidth(width);
    card->setLayout(column);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    return row;
}

PageChrome::PageChrome(QWidget* page, QBoxLayout* content) {
    ApplicationResources::initialize();
    imgSkyloom = new QLabel(page);
    DevicePixmap::showFile(*imgSkyloom, QStringLiteral(":/icons/skyloom-logo.svg"),
                           QSize(kChromeLogoSize, kChromeLogoSize));
    imgSkyloom->setFixedSize(kChromeLogoSize, kChromeLogoSize);
    lblSecureStreaming = new QLabel(page);
    lblSecureStreaming->setWordWrap(true);
    lblSecureStreaming->setStyleSheet(QStringLiteral("color: #5f6670;"));
    btnPrivacy = linkButton(page);
    btnTerms = linkButton(page);
    btnNimbara = new QPushButton(page);
    btnNimbara->setFlat(true);
    // Keeps Tab from stopping on the maker's name.
    btnNimbara->setFocusPolicy(Qt::NoFocus);
    auto nimbaraFont = btnNimbara->font();
    nimbaraFont.setBold(true);
    btnNimbara->setFont(nimbaraFont);
    btnNimbara->setStyleSheet(QStringLiteral("QPushButton { color: #232f3e; border: none; }"));
    lblCopyright = new QLabel(page);
    lblCopyright->setStyleSheet(QStringLiteral("color: #5f6670;"));

    header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(imgSkyloom);
    // The tag line takes all the spare width, so a control that a page inserts into the header
    // keeps its own size.
    header->addWidget(lblSecureStreaming, 1);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(8);
    foot->addWidget(btnPrivacy);
    foot->addWidget(btnTerms);
    foot->addStretch(1);
    foot->addWidget(lblCopyright);
    foot->addStretch(1);
    foot->addWidget(btnNimbara);

    // Installs itself as the page's layout, so the page must not have one yet.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 32, 40, 20);
    // The page's layout now owns the header, and the public pointer to it is good only while that
    // layout lives.
    layout->addLayout(header);
    layout->addStretch(1);
    layout->addLayout(content);
    layout->addStretch(1);
    layout->addLayout(foot);
}

void PageChrome::setLocalizedTexts() {
    btnPrivacy->setText(localized(TranslationLabels::Privacy));
    btnTerms->setText(localized(TranslationLabels::Terms));
    btnNimbara->setText(localized(TranslationLabels::Nimbara));
    lblSecureStreaming->setText(localized(TranslationMessages::ProductiveFromAnywhere));
    lblCopyright->setText(localized(TranslationMessages::ApplicationCopyright));
}

void PageChrome::setAccessibilityLabels() {
    btnPrivacy->setAccessibleName(localized(TranslationLabels::Privacy));
    btnTerms->setAccessibleName(localized(TranslationLabels::Terms));
    btnNimbara->setAccessibleName(localized(TranslationLabels::Nimbara));
    // The logo is a picture without text, so this name is what a screen reader can announce.
    imgSkyloom->setAccessibleName(localized(TranslationLabels::SkyloomLogo));
    lblSecureStreaming->setAccessibleName(localized(TranslationMessages::ProductiveFromAnywhere));
    lblCopyright->setAccessibleName(localized(TranslationMessages::ApplicationCopyright));
}

void PageChrome::openLink(IUIUtility& uiUtility, const std::optional<QUrl>& url, const LoggerPtr& logger) {
    // A missing address is skipped without a log entry.
    if (!url) {
        return;
    }
    if (!uiUtility.openHttpsUrl(*url)) {
        LOG_WARNING(logger, "Could not launch url: {}", url->toString().toStdString());
    }
}

} // namespace skyloom
