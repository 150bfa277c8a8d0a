/*
 * Makes the certificates on the first call of shared() and hands the same set to later callers.
 */
#include "TestSupport/TestCertificates.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace skyloom::test {

namespace {

TestCertificates make() {
    // Static, so that the files outlast this call and stay until the process exits.
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        throw std::runtime_error("cannot create a folder for test certificates");
    }
    return {simulator::LoopbackCertificates::makeIn(folder.path().toStdString())};
}

} // namespace

const TestCertificates& TestCertificates::shared() {
    static const TestCertificates certificates = make();
    return certificates;
}

} // namespace skyloom::test
