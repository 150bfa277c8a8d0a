#pragma once

#include "LoopbackCertificates.h"

namespace skyloom::test {

// The certificates of the test process's loopback servers, made the first
// time a test asks, in a temporary folder that lives as long as the process.
struct TestCertificates : simulator::LoopbackCertificates {
    static const TestCertificates& shared();
};

} // namespace skyloom::test
