#pragma once

#include "Session/ZentraCocoaSessionPart.h"
#include "ZentraCocoaError.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zentra {

class ZentraCocoaRequests;

// Files printed in the remote session: the instance announces each by a resource id; the client can fetch the PDF
// or have the instance drop it. A fetched file lands in a private folder of this process (readable by its user
// only) under a name the client makes up; nothing the instance sends becomes part of a local path.
//
// Threads: any thread may call it. The printed-file handler, progress and completions run on the worker thread, each
// completion exactly once; a mutex guards the handler and the fetches in progress.
class ZentraCocoaPrinter : public ZentraCocoaSessionPart {
public:
    using FilePrintedHandler = std::function<void(const QString& resourceId)>;
    using RetrieveCompletion =
        std::function<void(const std::optional<QString>& path, const std::optional<ZentraCocoaError>& error)>;
    using ProgressHandler = std::function<void(quint64 done, quint64 total)>;
    using Completion = std::function<void(const std::optional<ZentraCocoaError>& error)>;

    explicit ZentraCocoaPrinter(std::shared_ptr<ZentraCocoaRequests> requests);

    // One handler at a time: a new one replaces the previous one.
    void registerFilePrintedHandler(FilePrintedHandler handler);
    void retrieveFile(const QString& resourceId, RetrieveCompletion completion, ProgressHandler progress);
    void discardFile(const QString& resourceId, Completion completion);
    // Stops every fetch of the resource in progress; each completes with Cancelled and leaves no file.
    void stopRetrieveFile(const QString& resourceId);

    // The private folder that fetched print-outs land in; made on first use, removed when the process ends.
    static QString privateFolder();

    QStringList handledMessageTypes() const override;
    void onSessionOpened(const QJsonObject& welcome) override;
    void onMessage(const QJsonObject& message) override;
    void onSessionClosed() override;

private:
    // The fetches in progress by resource id; shared with their handlers, which may outlive the printer.
    struct Retrievals {
        std::mutex mutex;
        QMultiHash<QString, qint64> requests;
    };

    std::shared_ptr<ZentraCocoaRequests> fRequests;
    std::shared_ptr<Retrievals> fRetrievals = std::make_shared<Retrievals>();
    std::mutex fMutex;
    FilePrintedHandler fFilePrintedHandler;
};

} // namespace zentra
