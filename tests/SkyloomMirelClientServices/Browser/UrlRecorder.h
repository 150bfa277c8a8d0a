#pragma once

#include <QObject>
#include <QThread>
#include <QUrl>

#include <vector>

namespace skyloom::test {

// Stands in as the desktop's handler of a URL scheme and records what it is
// handed, and on which thread.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void handle(const QUrl& url) {
        urls.push_back(url);
        threads.push_back(QThread::currentThread());
    }

    std::vector<QUrl> urls;
    std::vector<QThread*> threads;
};

} // namespace skyloom::test
