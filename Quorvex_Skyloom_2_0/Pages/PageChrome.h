#pragma once

#include "Logging/LogManager.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QLayout;
class QUrl;
class QWidget;

namespace skyloom {

class IUIUtility;

// The frame shared by the home page and the error page: product logo and tag
// line at the top, the page's own content in the middle, and the privacy and
// terms links, the copyright line and the maker's logo at the foot. The
// links open in the user's browser. Main thread only.
class PageChrome {
public:
    // Lays the frame out on `page`, with `content` between header and foot.
    PageChrome(QWidget* page, QBoxLayout* content);

    void setLocalizedTexts();
    void setAccessibilityLabels();
    // The page's main action: a filled button.
    static QPushButton* primaryButton(QWidget* page);
    // A borderless button that reads as a link.
    static QPushButton* linkButton(QWidget* page);
    // The page's own controls as a column of the given width, centred.
    static QHBoxLayout* centredColumn(QWidget* page, QLayout* column, int width);
    // Opens an https link; a link that cannot be opened is only logged.
    static void openLink(IUIUtility& uiUtility, const std::optional<QUrl>& url, const LoggerPtr& logger);

    QPointer<QPushButton> btnPrivacy;
    QPointer<QPushButton> btnTerms;
    QPointer<QPushButton> btnNimbara;
    QPointer<QLabel> lblSecureStreaming;
    QPointer<QLabel> lblCopyright;
    QPointer<QLabel> imgSkyloom;
    // Room for a page's own control at the header's right end.
    QHBoxLayout* header = nullptr;
};

} // namespace skyloom
