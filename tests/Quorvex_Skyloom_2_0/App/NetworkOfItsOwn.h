#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace skyloom::test {

// A process test whose network misbehaves as only root may make it: the client, the portal and the instance in a
// network namespace of their own, whose loopback link the test takes down, shapes or unroutes. The test runs again,
// alone, in a new namespace with its loopback link up; the run that started it waits for it and takes its result.
class NetworkOfItsOwn {
public:
    NetworkOfItsOwn() = delete;

    // Whether this is the test's run in a network of its own, which does the test's work; otherwise the test is run
    // there, and waited for at most `boundMs`, or skipped, saying why, where no namespace can be made.
    static bool inside(int boundMs) {
        if (!qEnvironmentVariableIsEmpty(kVariable)) {
            return true;
        }
        runInside(boundMs);
        return false;
    }

    // Changes the network with a root's tool (ip, tc), which must succeed.
    static void change(const QString& program, const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(program, arguments), 0)
            << program.toStdString() << " " << arguments.join(' ').toStdString();
    }

    // The loopback link's rate, and the queue a shaper in front of it keeps at most. Its packets become those of a
    // real link (1500 bytes): the loopback's own are up to 64 KiB, more than the shaper's bucket ever holds, so that it
    // would drop each of them and the link would carry nothing at all.
    static void shapeLoopback(const QString& rate) {
        change("ip", {"link", "set", "lo", "mtu", "1500"});
        change("tc",
               {"qdisc", "replace", "dev", "lo", "root", "tbf", "rate", rate, "burst", "32k", "latency", "200ms"});
    }

    // Without its routes the loopback link is up, and a connect fails at once: the network is unreachable, as when
    // a Wi-Fi is lost. The broader route goes first, and comes back last: it names the other as its source.
    static void removeLoopbackRoutes() {
        for (const auto* route : {"127.0.0.0/8", "127.0.0.1"}) {
            change("ip", {"route", "del", "table", "local", "local", route, "dev", "lo"});
        }
    }
    static void restoreLoopbackRoutes() {
        for (const auto* route : {"127.0.0.1", "127.0.0.0/8"}) {
            change("ip", {"route", "add", "table", "local", "local", route, "dev", "lo", "proto", "kernel", "scope",
                          "host", "src", "127.0.0.1"});
        }
    }

private:
    static constexpr const char* kVariable = "SKYLOOM_TEST_IN_A_NETWORK_OF_ITS_OWN";

    static void runInside(int boundMs) {
        if (geteuid() != 0) {
            GTEST_SKIP() << "a network namespace of its own takes root";
        }
        if (QProcess::execute("unshare", {"-n", "--", "ip", "link", "set", "lo", "up"}) != 0) {
            GTEST_SKIP() << "this machine lets no network namespace be made, or has no ip command";
        }
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        QProcess inner;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kVariable, "1");
        inner.setProcessEnvironment(environment);
        inner.setProcessChannelMode(QProcess::ForwardedChannels);
        inner.start("unshare", {"-n", "--", "sh", "-c", R"(ip link set lo up && exec "$0" "$@")",
                                QCoreApplication::applicationFilePath(),
                                QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(inner.waitForStarted());
        if (!inner.waitForFinished(boundMs)) {
            inner.kill();
            inner.waitForFinished();
            FAIL() << "the test in its own network still ran after " << boundMs << " ms";
        }
        EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(inner.exitCode(), 0);
    }
};

} // namespace skyloom::test
