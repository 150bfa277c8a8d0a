/*
 * Checks what MetricService publishes, in which order, and what reaches the caller when publishing
 * or the measured operation fails. The fixture owns the log folder and a publisher that keeps
 * datums in memory; services made within a test share that publisher, so datums add up until the
 * test ends. Expected sequences are compared as rows of name, value and unit, while warnings and
 * failures that the service holds back are looked up in the client log.
 */
#include "Errors/QuaselPortalApiError.h"
#include "Metrics/MetricService.h"
#include "MetricTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace skyloom {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;
using WatchtrelClientTypes::Dimension;
using WatchtrelClientTypes::Dimensions;
using WatchtrelClientTypes::MetricDatum;
using WatchtrelClientTypes::StandardUnit;

// Expected lists below pick entries from this by index, so its order is part of those cases.
const Dimensions kCommon{{"CID", "c-1"}, {"ClientType", "macOS"}};

// GoogleTest makes a new fixture object for each test, so the publisher starts empty and logging
// gets a new folder each time.
class MetricServiceTests : public testing::Test {
protected:
    // May be called repeatedly in one test: each service gets its own dimension provider, but they
    // all record into fPublisher.
    MetricService makeService(Dimensions common = kCommon) {
        return MetricService(std::make_shared<test::FixedDimensionProvider>(std::move(common)), fPublisher);
    }

    // (name, value, unit) of each published datum, in order.
    std::vector<std::tuple<std::string, double, std::string>> outline() const {
        // Reads name, value, unit and the unit's value without checking that they are present, so
        // it suits datums emitted through the service, not ones built by hand with gaps.
        std::vector<std::tuple<std::string, double, std::string>> result;
        for (const auto& datum : fPublisher->published()) {
            result.emplace_back(*datum.metricName, *datum.value, datum.unit->value->rawValue());
        }
        return result;
    }

    test::LoggingHome fHome;
    std::shared_ptr<test::RecordingPublisher> fPublisher = std::make_shared<test::RecordingPublisher>();
};

// A type of its own reveals whether an exception passes through unchanged; rethrown as a plain
// std::runtime_error it would no longer match.
struct PortalFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A caller's dimension whose name is already there replaces that value in place; a new name goes
// to the end. With CID c-1 and ClientType in common, a caller's CID c-2 gives CID c-2 and then
// ClientType, still two entries.
TEST_F(MetricServiceTests, CallerDimensionsMergeAfterTheCommonOnes) {
    struct Case {
        const char* name;
        Dimensions common;
        Dimensions caller;
        Dimensions merged;
        const char* warning;
    };
    // A replacement is logged only when the value differs, so SameValue stays silent. Twice shows
    // that the caller's own list follows the same rule: X is added as 1 and then overridden by 2.
    // Names compare case-sensitively, and two absent names count as the same name, printed as
    // (null).
    const Case cases[] = {
        {"NewName", kCommon, {{"TransportType", "UDP"}}, {kCommon[0], kCommon[1], {"TransportType", "UDP"}}, nullptr},
        {"SameValue", kCommon, {{"CID", "c-1"}}, kCommon, nullptr},
        {"OtherValue",
         kCommon,
         {{"CID", "c-2"}},
         {{"CID", "c-2"}, kCommon[1]},
         "Metric(OtherValue) already had a Dimension(CID) with value: c-1 which overriden with new value: c-2"},
        {"Twice",
         kCommon,
         {{"X", "1"}, {"X", "2"}},
         {kCommon[0], kCommon[1], {"X", "2"}},
         "Metric(Twice) already had a Dimension(X) with value: 1 which overriden with new value: 2"},
        {"CaseSensitive", kCommon, {{"cid", "c-2"}}, {kCommon[0], kCommon[1], {"cid", "c-2"}}, nullptr},
        {"Empty", {}, {}, {}, nullptr},
        {"Absent",
         {{std::nullopt, "a"}},
         {{std::nullopt, std::nullopt}},
         {{std::nullopt, std::nullopt}},
         "Metric(Absent) already had a Dimension((null)) with value: a which overriden with new value: (null)"},
    };
    for (const auto& c : cases) {
        // The common dimensions are fixed in the provider, so each case needs a service of its
        // own.
        makeService(c.common).emitCount(c.name, 1, c.caller);
        const auto datum = fPublisher->published().back();
        EXPECT_EQ(datum.dimensions, c.merged) << c.name;
        const auto log = fHome.clientLog();
        if (c.warning) {
            EXPECT_THAT(log, HasSubstr(std::string("[Warning]")));
            EXPECT_THAT(log, HasSubstr(c.warning));
        } else {
            // The log keeps growing over the cases, so the check looks for this case's metric name
            // and not for the absence of warnings as such.
            EXPECT_THAT(log, Not(HasSubstr(std::string("Metric(") + c.name + ")"))) << c.name;
        }
    }
}

TEST_F(MetricServiceTests, EveryDatumCarriesTheServiceFields) {
    // Taken before the call as a lower bound, since the first overload stamps the datum with the
    // current time.
    const auto before = std::chrono::system_clock::now();
    makeService().emitTime("Took", 2.5, StandardUnit::Case::seconds, {});
    const auto at = std::chrono::system_clock::time_point(1614834367s);
    // This overload takes the time from the caller, and it has to arrive unchanged.
    makeService().emitTime("TookAt", at, 3, StandardUnit::Case::milliseconds, {});

    const auto published = fPublisher->published();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].storageResolution, 60);
    EXPECT_GE(*published[0].timestamp, before);
    EXPECT_EQ(published[0].unit->value, StandardUnit(StandardUnit::Case::seconds));
    EXPECT_FALSE(published[0].counts || published[0].values || published[0].statisticValues);
    EXPECT_EQ(published[1].timestamp, at);
}

TEST_F(MetricServiceTests, SuccessAndErrorPairs) {
    auto service = makeService();
    // Either call publishes both counts, success first, with 1 for what happened and 0 for the
    // other.
    service.emitSuccess("Op", {{"K", "v"}});
    service.emitError("Op", {});
    using Row = std::tuple<std::string, double, std::string>;
    EXPECT_EQ(outline(), (std::vector<Row>{{"Op.success", 1, "Count"},
                                           {"Op.error", 0, "Count"},
                                           {"Op.success", 0, "Count"},
                                           {"Op.error", 1, "Count"}}));
    // Index 1 is the error count of the successful call, which shows that the second datum of a
    // pair carries the caller's dimensions too.
    EXPECT_EQ(fPublisher->published()[1].dimensions->back(), (Dimension{"K", "v"}));
}

TEST_F(MetricServiceTests, FailingFirstCountSkipsTheSecondAndIsOnlyLogged) {
    // Both calls publish Op.success first, so refusing that one name has to keep Op.error from
    // being published as well.
    fPublisher->failingNames = {"Op.success"};
    auto service = makeService();
    EXPECT_NO_THROW(service.emitSuccess("Op", {}));
    EXPECT_NO_THROW(service.emitError("Op", {}));
    EXPECT_TRUE(fPublisher->published().empty());
    // A single count lets the failure through to its caller; only the paired calls turn it into a
    // log entry.
    EXPECT_THROW(service.emitCount("Op.success", 1, {}), JsonSerializationError);

    const auto log = fHome.clientLog();
    EXPECT_THAT(log, HasSubstr("EmitSuccess metric failed. error: "));
    EXPECT_THAT(log, HasSubstr("EmitError metric failed. error: "));
}

TEST_F(MetricServiceTests, InstrumentedSuccessRecordsTimeThenPairAndKeepsTheValue) {
    auto service = makeService();
    // The result is a unique_ptr, which cannot be copied, so this compiles only if the value is
    // moved all the way out.
    const auto value = service.instrument(
        [] {
            std::this_thread::sleep_for(2ms);
            return std::make_unique<std::string>("answer");
        },
        "QuaselPortalApi.GetStack", {{"K", "v"}});
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "answer");

    const auto rows = outline();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<0>(rows[0]), "QuaselPortalApi.GetStack.time");
    EXPECT_EQ(std::get<2>(rows[0]), "Milliseconds");
    // sleep_for waits at least the 2 ms asked for, which gives the lower bound. The upper one is
    // wide enough for a slow machine yet catches a wrong unit, as 2 ms in microseconds would
    // already be 2000.
    EXPECT_GE(std::get<1>(rows[0]), 2.0);
    EXPECT_LT(std::get<1>(rows[0]), 2000.0);
    using Row = std::tuple<std::string, double, std::string>;
    EXPECT_EQ(rows[1], (Row{"QuaselPortalApi.GetStack.success", 1, "Count"}));
    EXPECT_EQ(rows[2], (Row{"QuaselPortalApi.GetStack.error", 0, "Count"}));
    for (const auto& datum : fPublisher->published()) {
        EXPECT_EQ(datum.dimensions->back(), (Dimension{"K", "v"}));
    }

    int calls = 0;
    // An operation that returns nothing has to work too, and it must run exactly once.
    service.instrumentAsync([&calls] { ++calls; }, "Void", {});
    EXPECT_EQ(calls, 1);
}

TEST_F(MetricServiceTests, InstrumentedFailureIsRecordedAndPassedOnUnchanged) {
    auto service = makeService();
    const auto failingOperation = []() -> int {
        throw PortalFailure("gone");
    };
    // The inner handler checks the message and rethrows, so EXPECT_THROW sees the very same
    // exception and checks its type.
    EXPECT_THROW(
        {
            try {
                service.instrument(failingOperation, "Op", {});
            } catch (const PortalFailure& failure) {
                EXPECT_STREQ(failure.what(), "gone");
                throw;
            }
        },
        PortalFailure);
    using Row = std::tuple<std::string, double, std::string>;
    // A failed operation gets no time datum, only the pair.
    EXPECT_EQ(outline(), (std::vector<Row>{{"Op.success", 0, "Count"}, {"Op.error", 1, "Count"}}));

    // A metric that cannot be published changes neither outcome.
    fPublisher->failingNames = {"Op.success", "Op.time"};
    EXPECT_THROW(service.instrumentAsync(failingOperation, "Op", {}), PortalFailure);
    // Here the time is refused, and the operation's own result still has to come back.
    EXPECT_EQ(service.instrument([] { return 7; }, "Op", {}), 7);
    EXPECT_THAT(fHome.clientLog(), HasSubstr("Emit metric failed. error: "));
}

TEST_F(MetricServiceTests, FailedPortalCallsAlsoCountTheirStatusCode) {
    struct Case {
        const char* name;
        std::optional<QuaselPortalApiError> failure;
    };
    // What counts is whether a status code is present, not its value: Zero still gets a
    // HttpStatusCode.0 row, while NoCode and Other end after the pair.
    const Case cases[] = {
        {"Forbidden", QuaselPortalApiError::getFailed("getStack", "/api/stack", "denied", 403)},
        {"Zero", QuaselPortalApiError::getFailed("getStack", "/api/stack", "no answer", 0)},
        {"NoCode", QuaselPortalApiError::getFailed("getStack", "/api/stack", "offline")},
        {"Other", std::nullopt},
    };
    auto service = makeService();
    for (const auto& c : cases) {
        const auto failing = [&c]() -> int {
            if (c.failure) {
                throw *c.failure;
            }
            throw std::runtime_error("not a portal failure");
        };
        if (c.failure) {
            EXPECT_THROW(service.instrumentAsync(failing, c.name, {{"K", "v"}}), QuaselPortalApiError);
        } else {
            EXPECT_THROW(service.instrumentAsync(failing, c.name, {{"K", "v"}}), std::runtime_error);
        }
    }
    using Row = std::tuple<std::string, double, std::string>;
    EXPECT_EQ(outline(), (std::vector<Row>{{"Forbidden.success", 0, "Count"},
                                           {"Forbidden.error", 1, "Count"},
                                           {"Forbidden.HttpStatusCode.403", 1, "Count"},
                                           {"Zero.success", 0, "Count"},
                                           {"Zero.error", 1, "Count"},
                                           {"Zero.HttpStatusCode.0", 1, "Count"},
                                           {"NoCode.success", 0, "Count"},
                                           {"NoCode.error", 1, "Count"},
                                           {"Other.success", 0, "Count"},
                                           {"Other.error", 1, "Count"}}));
    // Index 2 is the first status code count, and it carries the caller's dimensions as the pair
    // does.
    EXPECT_EQ(fPublisher->published()[2].dimensions->back(), (Dimension{"K", "v"}));
}

} // namespace
} // namespace skyloom
