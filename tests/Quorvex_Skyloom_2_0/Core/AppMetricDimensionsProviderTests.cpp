/*
 * Checks the dimensions attached to metrics: four that are present on each call, in a fixed order,
 * and an account id that is added last when it is not blank. The provider gets a client id stub
 * and a holder whose account id the tests change between calls. The holder also counts its reads,
 * which shows how often one call asks for the id.
 */
#include "Core/AppMetricDimensionsProvider.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace skyloom {
namespace {

using WatchtrelClientTypes::Dimension;
using WatchtrelClientTypes::Dimensions;

class DimensionsClientId : public ISkyloomClientIdProvider {
public:
    std::string getClientId() override { return "0F8FAD5B-D9CB-469F-A165-70867728950E"; }
    std::string getUserAgent() override { return "unused"; }
};

// Stands for the current user context: the id under a lock, and a count of reads.
class AccountIdHolder : public INimbaraAccountIdSource {
public:
    std::optional<std::string> nimbaraAccountId() const override {
        ++reads;
        std::lock_guard lock(fMutex);
        return fAccountId;
    }

    void set(std::optional<std::string> accountId) {
        std::lock_guard lock(fMutex);
        fAccountId = std::move(accountId);
    }

    // Mutable because the counting happens in a const getter.
    mutable std::atomic<int> reads = 0;

private:
    mutable std::mutex fMutex;
    std::optional<std::string> fAccountId;
};

class AppMetricDimensionsProviderTests : public testing::Test {
protected:
    std::shared_ptr<AccountIdHolder> fAccount = std::make_shared<AccountIdHolder>();
    AppMetricDimensionsProvider fProvider{std::make_shared<DimensionsClientId>(), fAccount};
};

TEST_F(AppMetricDimensionsProviderTests, FourFixedDimensionsInOrder) {
    QCoreApplication::setApplicationVersion("2.0.7");
    const Dimensions expected{{"CID", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
                              {"ClientType", "macOS"},
                              {"OsVersion", QSysInfo::prettyProductName().toStdString()},
                              {"ClientVersion", "Version 2.0.7"}};
    EXPECT_EQ(fProvider.getCommonDimensions(), expected);
    EXPECT_EQ(fProvider.getCommonDimensions(), expected);
    EXPECT_FALSE(expected[2].value->empty());

    // The same provider reports the new version, so it is read on each call and not kept from
    // construction. With an empty version the prefix and its trailing space remain.
    QCoreApplication::setApplicationVersion("");
    EXPECT_EQ(fProvider.getCommonDimensions()[3], (Dimension{"ClientVersion", "Version "}));
}

TEST_F(AppMetricDimensionsProviderTests, AccountIdOnlyWhenNotBlank) {
    struct Case {
        std::optional<std::string> accountId;
        bool present;
    };
    // Blank includes Unicode spaces, here a no-break space and a line separator. Trimming serves
    // only the check: " 1234 \n" counts as present and is reported with its spaces and line break
    // intact.
    const Case cases[] = {
        {std::nullopt, false},  {"", false},        {" \t\r\n", false}, {"\u00a0\u2028", false},
        {"123456789012", true}, {" 1234 \n", true},
    };
    for (const auto& c : cases) {
        fAccount->set(c.accountId);
        fAccount->reads = 0;
        const auto dimensions = fProvider.getCommonDimensions();
        // One read per call: the check and the value come from the same snapshot.
        EXPECT_EQ(fAccount->reads, 1);
        if (!c.present) {
            EXPECT_EQ(dimensions.size(), 4u) << c.accountId.value_or("(none)");
            continue;
        }
        ASSERT_EQ(dimensions.size(), 5u);
        EXPECT_EQ(dimensions.back(), (Dimension{"NimbaraAccountId", c.accountId}));
    }
}

} // namespace
} // namespace skyloom
