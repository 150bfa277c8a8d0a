/*
 * Pins down the exact text that metric datums, units and timestamps take in JSON and in the
 * metrics log, and how that text reads back. Several tests start from one sample datum, change
 * single fields and compare the results of the log publisher, the direct line writer and the JSON
 * encoder with literal text or with each other. Tests that publish create a LoggingHome first,
 * since it sends logging to a temporary folder, and reading its log waits for queued writes. The
 * timestamp tests go both ways, from time to text and back, including texts that have to be
 * refused.
 */
#include "Metrics/MetricDatumLine.h"
#include "Metrics/MetricLogPublisher.h"
#include "Metrics/TimestampEncodable.h"
#include "Metrics/TimestampFormatter.h"
#include "Metrics/WatchtrelClientTypes/MetricDatum.h"
#include "MetricTestSupport.h"
#include "Utilities/JsonUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace skyloom {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using namespace std::string_literals;
using test::linesOf;
using WatchtrelClientTypes::Dimension;
using WatchtrelClientTypes::MetricDatum;
using WatchtrelClientTypes::StandardUnit;
using WatchtrelClientTypes::Unit;

// 2021-03-04T05:06:07Z
const Timestamp kWholeSecond = sys_days(2021y / 3 / 4) + 5h + 6min + 7s;

// Leaves counts, values and statisticValues unset, so a test that needs them has to set them. The
// dimensions are present, which lets tests append to them without a check.
MetricDatum serviceDatum(Timestamp timestamp) {
    MetricDatum datum;
    datum.metricName = "QuaselPortalApi.GetSessions.time";
    datum.value = 12.25;
    datum.unit = Unit{StandardUnit::Case::milliseconds};
    datum.timestamp = timestamp;
    datum.storageResolution = 60;
    datum.dimensions = WatchtrelClientTypes::Dimensions{{"CID", "c-1"}, {"ClientType", "macOS"}};
    return datum;
}

TEST(MetricDatumFormatTests, PublisherWritesEachDatumAsOneCompactJsonLine) {
    test::LoggingHome home;
    MetricLogPublisher publisher;
    publisher.publish(serviceDatum(kWholeSecond));
    // 89 ms brings out the form with a fraction and shows that it is padded to three digits, as
    // .089.
    auto fractional = serviceDatum(kWholeSecond + 89ms);
    fractional.dimensions = WatchtrelClientTypes::Dimensions{};
    fractional.unit = Unit{StandardUnit::Case::countSecond};
    fractional.value = 1;
    publisher.publish(fractional);

    const auto lines = linesOf(home.metricsLog());
    ASSERT_EQ(lines.size(), 2u) << home.metricsLog();
    // Parsing both sides leaves key order and blanks out of this comparison; the raw text is
    // checked further down.
    EXPECT_EQ(nlohmann::json::parse(lines[0]), nlohmann::json::parse(R"({
        "Dimensions": [{"Name": "CID", "Value": "c-1"}, {"Name": "ClientType", "Value": "macOS"}],
        "MetricName": "QuaselPortalApi.GetSessions.time", "StorageResolution": 60,
        "Timestamp": "2021-03-04T05:06:07Z", "Unit": {"Value": "Milliseconds"}, "Value": 12.25})"));
    // A list that is present but empty still writes its key, unlike an absent one.
    EXPECT_THAT(lines[1], testing::HasSubstr(R"("Dimensions":[])"));
    EXPECT_THAT(lines[1], testing::HasSubstr(R"("Timestamp":"2021-03-04T05:06:07.089Z")"));
    // The slash in Count/Second is written as \/, which only the raw line shows, because parsing
    // would undo the escape.
    EXPECT_THAT(lines[1], testing::HasSubstr(R"("Unit":{"Value":"Count\/Second"})"));
    // None of the values contain a blank, so one found here could only come from spacing between
    // JSON tokens.
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(' '), std::string::npos) << line;
    }
}

// The line written straight into a buffer has exactly the bytes of the datum's
// JSON encoding, or fails where that encoding fails.
TEST(MetricDatumFormatTests, DirectLineMatchesJsonEncodingByteForByte) {
    // Builds a fresh sample for each case, so that a change made for one never shows up in
    // another.
    const auto datumWith = [](auto change) {
        auto datum = serviceDatum(kWholeSecond + 89ms);
        change(datum);
        return datum;
    };
    const auto named = [&](std::string name) {
        return datumWith([&](MetricDatum& d) { d.metricName = name; });
    };
    const auto valued = [&](double value) {
        return datumWith([&](MetricDatum& d) { d.value = value; });
    };
    // Fills the fields the sample leaves out and puts awkward content in the others: an empty
    // list, a statistic without its third member, dimensions lacking a name, a value or both, a
    // control character in the unit and the smallest 64-bit integer.
    auto everything = datumWith([](MetricDatum& d) {
        d.counts = std::vector<double>{1, 2.5, -0.0};
        d.values = std::vector<double>{};
        d.statisticValues = WatchtrelClientTypes::StatisticSet{3, 1, std::nullopt, 1e-300};
        d.dimensions->push_back(Dimension{std::nullopt, "no name"});
        d.dimensions->push_back(Dimension{"a/b\"c\\d", std::nullopt});
        d.dimensions->push_back(Dimension{});
        d.unit = Unit{StandardUnit::sdkUnknown("Frames/\x01")};
        d.storageResolution = std::numeric_limits<std::int64_t>::min();
    });
    const double kNan = std::numeric_limits<double>::quiet_NaN();
    const double kInfinity = std::numeric_limits<double>::infinity();

    // The names cover JSON escapes, multi-byte characters and byte sequences that are not valid
    // UTF-8. The numbers run from the smallest subnormal, 5e-324, to both ends of the double
    // range, with negative zero and values that need an exponent or many digits. The s suffix on
    // the name with a nul keeps the characters after it, which a plain literal would lose on
    // conversion to std::string.
    const std::vector<MetricDatum> datums = {
        MetricDatum{},
        serviceDatum(kWholeSecond),
        everything,
        datumWith([](MetricDatum& d) { d.unit = Unit{}; }),
        datumWith([](MetricDatum& d) { d.timestamp = Timestamp(-500ms); }),
        named("quote \" backslash \\ slash / tab \t newline \n return \r"),
        named("controls \b \f \x1f \x7f and a nul \0 inside"s),
        named("non-ASCII: caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
        named("not UTF-8: \xc3\x28"),
        named("overlong slash: \xc0\xaf"),
        named("surrogate: \xed\xa0\x80"),
        named(""),
        valued(0),
        valued(-0.0),
        valued(0.1),
        valued(1.0 / 3),
        valued(1e15),
        valued(1e16),
        valued(123456789012345678.0),
        valued(1e-4),
        valued(1e-5),
        valued(5e-324),
        valued(std::numeric_limits<double>::max()),
        valued(std::numeric_limits<double>::lowest()),
        valued(-12.25),
        valued(kNan),
        valued(kInfinity),
        datumWith([&](MetricDatum& d) {
            // A number that is not finite has to be caught inside a list too, even after a good
            // element.
            d.counts = std::vector<double>{1, -kInfinity};
        }),
        datumWith([&](MetricDatum& d) {
            d.statisticValues = WatchtrelClientTypes::StatisticSet{1, 2, kNan, 4};
        }),
        // Not UTF-8 before a number that is not finite: the number decides, as it does when encoding.
        datumWith([&](MetricDatum& d) {
            d.metricName = "\xff";
            d.value = kNan;
        }),
    };
    for (const auto& datum : datums) {
        const auto description = datum.metricName.value_or("") + " / " + std::to_string(datum.value.value_or(0));
        std::string encoded;
        bool encodeFailed = false;
        // The encoder runs first and serves as the reference: either its text or the fact that it
        // threw is what the direct writer has to reproduce.
        try {
            encoded = JsonUtility::shared().encodeToString(datum);
        } catch (const JsonSerializationError&) {
            encodeFailed = true;
        }
        // Text already in the buffer shows that the writer appends, and that a failure leaves
        // earlier content as it was.
        std::string line = "kept|";
        try {
            const bool written = MetricDatumLine::append(datum, line);
            EXPECT_FALSE(encodeFailed) << description;
            // The result is true exactly when there was something to append, so it has to agree
            // with whether the encoder gave any text.
            EXPECT_EQ(written, !encoded.empty()) << description;
            EXPECT_EQ(line, "kept|" + encoded) << description;
        } catch (const JsonSerializationError& error) {
            EXPECT_TRUE(encodeFailed) << description;
            EXPECT_EQ(error.kind(), JsonSerializationError::Kind::EncodeFailed);
            // Anything added before the failing field has to be gone again, or a broken piece of
            // JSON would stay in the buffer.
            EXPECT_EQ(line, "kept|") << description;
        }
    }
}

// The level given to LoggingHome is Warning, yet the datum still has to arrive: metrics are data
// and do not follow the client log's threshold.
TEST(MetricDatumFormatTests, DatumsAreWrittenWhileTheClientLogsOnlyWarnings) {
    test::LoggingHome home(LogLevel::Warning);
    MetricLogPublisher().publish(serviceDatum(kWholeSecond));
    EXPECT_EQ(linesOf(home.metricsLog()).size(), 1u);
}

// The failure has to reach the caller as an exception and leave no partial line in the log.
TEST(MetricDatumFormatTests, UnencodableDatumFailsAndWritesNothing) {
    test::LoggingHome home;
    auto datum = serviceDatum(kWholeSecond);
    datum.value = std::numeric_limits<double>::infinity();
    try {
        MetricLogPublisher().publish(datum);
        FAIL() << "publishing a datum with an infinite value succeeded";
    } catch (const JsonSerializationError& error) {
        EXPECT_EQ(error.kind(), JsonSerializationError::Kind::EncodeFailed);
    }
    EXPECT_EQ(home.metricsLog(), "");
}

// Tells a present but empty object from an absent field: a unit without a value writes "Unit":{},
// while a datum with nothing set encodes to {}.
TEST(MetricDatumFormatTests, AbsentFieldsWriteNoKey) {
    MetricDatum datum;
    datum.unit = Unit{};
    EXPECT_EQ(JsonUtility::shared().encodeToString(datum), R"({"Unit":{}})");
    EXPECT_EQ(JsonUtility::shared().encodeToString(MetricDatum{}), "{}");
}

TEST(MetricDatumFormatTests, EveryFieldSurvivesReadingBack) {
    // The time is a whole number of milliseconds, the finest step its text keeps; a finer one
    // could not come back equal.
    auto datum = serviceDatum(kWholeSecond + 89ms);
    datum.counts = std::vector<double>{1, 2};
    datum.values = std::vector<double>{0.5};
    datum.statisticValues = WatchtrelClientTypes::StatisticSet{3, 1, 2, 4};
    datum.dimensions->push_back(Dimension{std::nullopt, "no name"});
    // A unit outside the known set has to come back with its raw text intact.
    datum.unit = Unit{StandardUnit::sdkUnknown("Frames")};
    EXPECT_EQ(JsonUtility::shared().clone(datum), datum);
}

TEST(MetricDatumFormatTests, TimestampTextsPerFormat) {
    struct Case {
        Timestamp time;
        const char* dateTime;
        const char* httpDate;
        const char* epochSeconds; // checked where the time is exact as a double
    };
    // The expected texts cut and do not round: 999.9 ms past the second gives .999 and leaves the
    // second alone. Times before 1970 count down to the earlier second, so -500 ms is 23:59:59.500
    // on 31 December 1969, with a positive fraction.
    const Case cases[] = {
        {kWholeSecond, "2021-03-04T05:06:07Z", "Thu, 04 Mar 2021 05:06:07 GMT", "1614834367"},
        {kWholeSecond + 89ms, "2021-03-04T05:06:07.089Z", "Thu, 04 Mar 2021 05:06:07.089 GMT", nullptr},
        // A fraction below a millisecond still counts as fractional; the digits are cut.
        {kWholeSecond + 400us, "2021-03-04T05:06:07.000Z", "Thu, 04 Mar 2021 05:06:07.000 GMT", nullptr},
        {kWholeSecond + 999900us, "2021-03-04T05:06:07.999Z", "Thu, 04 Mar 2021 05:06:07.999 GMT", nullptr},
        {Timestamp(2s), "1970-01-01T00:00:02Z", "Thu, 01 Jan 1970 00:00:02 GMT", "2"},
        {Timestamp(1500ms), "1970-01-01T00:00:01.500Z", "Thu, 01 Jan 1970 00:00:01.500 GMT", "1.5"},
        {Timestamp(-500ms), "1969-12-31T23:59:59.500Z", "Wed, 31 Dec 1969 23:59:59.500 GMT", "-0.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimestampFormatter(TimestampFormat::dateTime).string(c.time), c.dateTime);
        EXPECT_EQ(TimestampFormatter(TimestampFormat::httpDate).string(c.time), c.httpDate);
        if (c.epochSeconds) {
            EXPECT_EQ(TimestampFormatter(TimestampFormat::epochSeconds).string(c.time), c.epochSeconds);
        }
        // What the texts keep, milliseconds, reads back exactly.
        const auto toMillis = floor<milliseconds>(c.time);
        for (const auto format : {TimestampFormat::dateTime, TimestampFormat::httpDate}) {
            const TimestampFormatter formatter(format);
            EXPECT_EQ(formatter.date(formatter.string(toMillis)), toMillis) << formatter.string(toMillis);
        }
    }
}

TEST(MetricDatumFormatTests, ReadingTimestampTexts) {
    const TimestampFormatter dateTime(TimestampFormat::dateTime);
    EXPECT_EQ(dateTime.date("2021-03-04T05:06:07Z"), kWholeSecond);
    // The offset is subtracted to get UTC: 07:06:07.250 at +02:00 is 05:06:07.250.
    EXPECT_EQ(dateTime.date("2021-03-04T07:06:07.250+02:00"), kWholeSecond + 250ms);
    // In order: a blank for the T, a day February does not have, hour 24, no zone, a character
    // after the end, and no text. The whole text has to match, and dates are not rolled over into
    // the next month.
    for (const auto* bad : {"2021-03-04 05:06:07Z", "2021-02-30T05:06:07Z", "2021-03-04T24:06:07Z",
                            "2021-03-04T05:06:07", "2021-03-04T05:06:07Zx", ""}) {
        EXPECT_EQ(dateTime.date(bad), std::nullopt) << bad;
    }
    // The HTTP form takes GMT as its zone, and UTC is refused although it means the same time.
    EXPECT_EQ(TimestampFormatter(TimestampFormat::httpDate).date("Thu, 04 Mar 2021 05:06:07 UTC"), std::nullopt);
    const TimestampFormatter epoch(TimestampFormat::epochSeconds);
    EXPECT_EQ(epoch.date("1.5"), Timestamp(1500ms));
    // C-style number parsing would accept several of these, by skipping the blank, stopping at the
    // s, or reading nan and inf as numbers. 1e300 is a valid double but far beyond what a 64-bit
    // tick count can hold.
    for (const auto* bad : {"1.5s", " 2", "nan", "inf", "1e300", ""}) {
        EXPECT_EQ(epoch.date(bad), std::nullopt) << bad;
    }

    // Inside JSON the same bad text has to raise an error, not give an empty timestamp, and the
    // message has to name both the text and the format expected.
    try {
        JsonUtility::shared().decode<MetricDatum>(R"({"Timestamp":"2021-03-04 05:06:07Z"})");
        FAIL() << "a timestamp with a blank for the T was read";
    } catch (const JsonSerializationError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("Unable to parse: 2021-03-04 05:06:07Z using dateTime format"));
    }
}

TEST(MetricDatumFormatTests, EpochSecondsAreWrittenAsJsonNumbers) {
    const nlohmann::json whole = TimestampEncodable{Timestamp(2s), TimestampFormat::epochSeconds};
    const nlohmann::json fractional = TimestampEncodable{Timestamp(1500ms), TimestampFormat::epochSeconds};
    // A time without a fraction becomes a JSON integer, so it prints as 2 and not as 2.0.
    EXPECT_TRUE(whole.is_number_integer());
    EXPECT_EQ(whole.dump(), "2");
    EXPECT_EQ(fractional.dump(), "1.5");
    EXPECT_EQ(TimestampEncodable::decode(fractional, TimestampFormat::epochSeconds), Timestamp(1500ms));
    // The argument becomes a JSON string, and a string is refused here even though the formatter
    // itself reads the text 1.5.
    EXPECT_THROW(TimestampEncodable::decode("1.5", TimestampFormat::epochSeconds), std::exception);
}

TEST(MetricDatumFormatTests, UnitsComeFromTheirExactRawText) {
    const auto lowerCase = StandardUnit::fromRawValue("count");
    // Matching is case-sensitive: count is not Count, so it becomes an unknown unit, which keeps
    // its text and encodes it unchanged.
    EXPECT_EQ(lowerCase.unitCase(), StandardUnit::Case::sdkUnknown);
    EXPECT_EQ(JsonUtility::shared().encodeToString(Unit{lowerCase}), R"({"Value":"count"})");
    EXPECT_EQ(StandardUnit::fromRawValue("Count/Second").unitCase(), StandardUnit::Case::countSecond);
    EXPECT_EQ(StandardUnit::fromRawValue("Terabytes/Second").unitCase(), StandardUnit::Case::terabytesSecond);

    const auto& all = StandardUnit::allCases();
    // The 28 entries include the unknown unit at the end of the list, so adding a unit means
    // raising this number.
    ASSERT_EQ(all.size(), 28u);
    EXPECT_EQ(all.front().rawValue(), "Bits");
    EXPECT_EQ(all.back(), StandardUnit::sdkUnknown(""));
    for (const auto& unit : all) {
        // Going from each case to its raw text and back has to give the same case, which fails if
        // two units share a text or one is missing from the lookup.
        EXPECT_EQ(StandardUnit::fromRawValue(unit.rawValue()).unitCase(), unit.unitCase()) << unit.rawValue();
    }
    EXPECT_THROW(JsonUtility::shared().decode<Unit>(R"({"Value":3})"), JsonSerializationError);
}

} // namespace
} // namespace skyloom
