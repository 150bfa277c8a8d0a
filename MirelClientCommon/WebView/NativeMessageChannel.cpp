#include "WebView/NativeMessageChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace skyloom {

namespace {

// A JSON document cannot hold a bare scalar, so the value travels in an array.
nlohmann::json toJson(const QJsonValue& value) {
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return nlohmann::json::parse(text.toStdString()).at(0);
}

} // namespace

NativeMessageChannel::NativeMessageChannel(QWebEnginePage& page, CustomWKScriptMessageHandler& handler, QObject* parent)
    : QObject(parent), page(page), handler(handler) {}

std::string NativeMessageChannel::committedPageUrl(const QWebEnginePage& page) {
    // The shown URL runs ahead of the document while a load that the client
    // started is pending, and the current history entry runs ahead while a
    // history navigation is pending; where they agree, the document is theirs.
    const QUrl shown = page.url();
    const QUrl current = page.history()->currentItem().url();
    if (shown.isEmpty() || shown != current) {
        return std::string();
    }
    return shown.toString(QUrl::FullyEncoded).toStdString();
}

void NativeMessageChannel::postMessage(const QJsonValue& body) {
    handler.userContentController(ScriptMessage{"native", toJson(body), committedPageUrl(page)});
}

} // namespace skyloom
