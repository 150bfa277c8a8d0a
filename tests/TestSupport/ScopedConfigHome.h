#pragma once

#include "TestSupport/TemporaryFolder.h"

#include <QByteArray>
#include <QtGlobal>

namespace skyloom::test {

// Points the desktop's configuration folder (XDG_CONFIG_HOME), and with it the
// application's standard user-defaults store, at a temporary folder while it
// lives: a test may then store a language that every standard lookup reads
// without touching the user's own store. Header-only.
class ScopedConfigHome {
public:
    ScopedConfigHome() : fWasSet(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), fPrevious(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(fFolder.path().string()));
    }
    ~ScopedConfigHome() {
        if (fWasSet) {
            qputenv("XDG_CONFIG_HOME", fPrevious);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

private:
    TemporaryFolder fFolder;
    bool fWasSet;
    QByteArray fPrevious;
};

} // namespace skyloom::test
