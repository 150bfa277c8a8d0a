#pragma once

#include "WebView/CustomWKScriptMessageHandler.h"

#include <QJsonValue>
#include <QObject>

class QWebEnginePage;

namespace skyloom {

// The object that page script reaches as "native" through the page's web
// channel. It hands each posted message, with the URL of the document that
// posted it, to the message handler.
//
// The web channel's transport exists only in the main frame, so every message
// comes from the main frame's document. Main thread only.
class NativeMessageChannel : public QObject {
    Q_OBJECT

public:
    // The page and the handler outlive this object: the web view owns all three.
    NativeMessageChannel(QWebEnginePage& page, CustomWKScriptMessageHandler& handler, QObject* parent = nullptr);

    // The URL of the document now shown, or empty while a navigation stands
    // between the shown URL and the current history entry: then the document
    // that posted cannot be told.
    static std::string committedPageUrl(const QWebEnginePage& page);

public slots:
    void postMessage(const QJsonValue& body);

private:
    QWebEnginePage& page;
    CustomWKScriptMessageHandler& handler;
};

} // namespace skyloom
