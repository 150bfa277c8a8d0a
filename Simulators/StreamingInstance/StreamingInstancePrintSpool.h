#pragma once

#include "ZentraCocoaError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <variant>

namespace skyloom::simulator {

// The print-outs of the simulated instance: PDF files handed to it, each kept (as a copy of its bytes) under a
// resource id of the instance's making until a client discards it.
//
// Threads: used on the server's thread only.
class StreamingInstancePrintSpool {
public:
    static constexpr qint64 kMaxJobSize = 64 * 1024 * 1024;

    // The new job's resource id, or why the file cannot be printed (unreadable, too large, no PDF).
    std::variant<QString, zentra::ZentraCocoaError> print(const QString& pdfPath);
    std::optional<QByteArray> job(const QString& resourceId) const;
    bool discard(const QString& resourceId);

private:
    QHash<QString, QByteArray> fJobs;
    int fNextNumber = 1;
};

} // namespace skyloom::simulator
