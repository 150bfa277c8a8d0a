#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace skyloom::test {

// An X display of a test's own: Xvfb with one screen, managed by openbox as a desktop's window manager manages it,
// or left to whoever manages it instead (a nested compositor). Both end with it. It needs no application object, so that a test program can start it before making its own.
class XDisplayOfItsOwn {
public:
    XDisplayOfItsOwn() = default;
    ~XDisplayOfItsOwn();
    XDisplayOfItsOwn(const XDisplayOfItsOwn&) = delete;
    XDisplayOfItsOwn& operator=(const XDisplayOfItsOwn&) = delete;

    // Starts the display with a screen of the size ("1280x800x24") and, when asked, its window manager, both in the
    // environment given, and waits until the window manager manages the display: empty then, else what went wrong.
    std::string start(const QString& screen, const QProcessEnvironment& environment, bool withWindowManager = true);
    void stop();

    // The display's name (":n"); empty before it started.
    const QString& name() const { return fName; }
    // The environment that the display was started in, with the display's name.
    QProcessEnvironment environment() const;

private:
    std::string startServer(const QString& screen);
    std::string startWindowManager();
    bool isManaged() const;

    QProcess fServer;
    QProcess fWindowManager;
    QProcessEnvironment fEnvironment;
    QString fName;
};

} // namespace skyloom::test
