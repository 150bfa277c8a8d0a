#pragma once

#include "Windows/IThirdPartyNoticesWindowController.h"

#include "Logging/LogManager.h"
#include "Utilities/AcknowledgementsReader.h"

#include <QPointer>

#include <memory>
#include <string>

class QPlainTextEdit;

namespace skyloom {

// Shows every entry of the licence list "allLicenses" in one read-only text
// view: per entry the title, the licence text and a separator line, in the
// order of the titles. Main thread only.
class ThirdPartyNoticesWindowController : public IThirdPartyNoticesWindowController {
public:
    explicit ThirdPartyNoticesWindowController(AcknowledgementsReader reader = AcknowledgementsReader());
    ~ThirdPartyNoticesWindowController() override;

    QWidget* getWindow() override;

    // The text the window shows; empty for an empty or missing list.
    std::string getAcknowledgementString() const;

    QPlainTextEdit* txtThirdPartyNotices() const;

private:
    void windowDidLoad();

    LoggerPtr logger;
    AcknowledgementsReader fReader;
    std::unique_ptr<QWidget> fWindow;
    QPointer<QPlainTextEdit> fTxtThirdPartyNotices;
};

} // namespace skyloom
