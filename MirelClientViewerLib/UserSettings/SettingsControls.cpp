/*
 * Builds the captioned controls of a settings page and sets popup selections. Popup and switch
 * rows both go through addRow(), which pairs the control with a label, appends the row to the
 * caller's layout and leaves the caller with the bare control to fill and connect. Popup items
 * carry an integer as item data, which selectTag() searches later, so the items must be added
 * before a selection is made.
 */
#include "UserSettings/SettingsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace skyloom::settings_controls {

namespace {

void addRow(QVBoxLayout* layout, const std::string& caption, QWidget* control) {
    auto* row = new QHBoxLayout();
    auto* label = new QLabel(QString::fromStdString(caption));
    label->setAccessibleName(label->text());
    label->setWordWrap(true);
    // The buddy ties the caption to its control, and the shared accessible name lets a screen
    // reader announce the control, which has no text of its own.
    label->setBuddy(control);
    control->setAccessibleName(label->text());
    row->addWidget(label, 1);
    row->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(row);
}

} // namespace

QComboBox* addPopupRow(QVBoxLayout* layout, const char* objectName, const std::string& caption) {
    auto* popup = new QComboBox();
    popup->setObjectName(objectName);
    popup->setMinimumWidth(280);
    popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addRow(layout, caption, popup);
    return popup;
}

void addPopupItem(QComboBox* popup, const std::string& title, int tag) {
    popup->addItem(QString::fromStdString(title), tag);
}

void selectTag(QComboBox* popup, int tag) {
    // Writing the session's state into the popup must not look like a choice by the user; signals
    // resume when the blocker leaves scope.
    const QSignalBlocker blocker(popup);
    // findData() gives -1 for an unknown tag, which clears the selection: with tags 10, 20 and 30,
    // tag 20 selects index 1 and tag 25 selects nothing.
    popup->setCurrentIndex(popup->findData(tag));
}

void selectTitle(QComboBox* popup, const std::string& title) {
    const QSignalBlocker blocker(popup);
    popup->setCurrentIndex(popup->findText(QString::fromStdString(title), Qt::MatchExactly));
}

QCheckBox* addSwitchRow(QVBoxLayout* layout, const char* objectName, const std::string& caption) {
    auto* toggle = new QCheckBox();
    toggle->setObjectName(objectName);
    addRow(layout, caption, toggle);
    return toggle;
}

} // namespace skyloom::settings_controls

#include <QPushButton>

namespace skyloom::settings_controls {

QPushButton* addLinkButton(QVBoxLayout* layout, const char* objectName, const std::string& title, bool available,
                           const QString& unavailableTooltip) {
    auto* button = new QPushButton(QString::fromStdString(title));
    button->setObjectName(objectName);
    button->setAccessibleName(button->text());
    button->setEnabled(available);
    if (!available) {
        button->setToolTip(unavailableTooltip);
    }
    layout->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

} // namespace skyloom::settings_controls
