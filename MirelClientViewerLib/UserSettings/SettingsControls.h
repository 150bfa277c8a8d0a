#pragma once

#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

// Rows and controls the settings pages share, so that the pages look alike.
// Main thread only.
namespace skyloom::settings_controls {

// A caption with a popup at the right; the popup gets the object name given.
QComboBox* addPopupRow(QVBoxLayout* layout, const char* objectName, const std::string& caption);
// An item whose data is the tag.
void addPopupItem(QComboBox* popup, const std::string& title, int tag);
// Selects the first item with that tag, without sending the popup's action.
void selectTag(QComboBox* popup, int tag);
// Selects the first item with that title, without sending the popup's action.
void selectTitle(QComboBox* popup, const std::string& title);
// A caption with an on/off switch at the right.
QCheckBox* addSwitchRow(QVBoxLayout* layout, const char* objectName, const std::string& caption);

} // namespace skyloom::settings_controls

class QPushButton;

namespace skyloom::settings_controls {

// A button that opens the desktop's settings; disabled, with the tooltip, when
// that cannot work here.
QPushButton* addLinkButton(QVBoxLayout* layout, const char* objectName, const std::string& title, bool available,
                           const QString& unavailableTooltip);

} // namespace skyloom::settings_controls
