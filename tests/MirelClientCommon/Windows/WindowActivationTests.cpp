#include "Windows/WindowActivation.h"

#include <gtest/gtest.h>

#include <string>

namespace skyloom {
namespace {

// A token comes from another process and goes to the compositor as it is: only what a compositor's or a launcher's
// token looks like is taken.
TEST(WindowActivationTest, TakesOnlyWhatCanBeAToken) {
    const struct {
        std::string text;
        bool token;
    } cases[] = {
        {"kwin-1", true},
        {"gnome-shell/Skyloom/2081-0-host_TIME1234567", true},
        {std::string(WindowActivation::kLongestToken, 'x'), true},
        {std::string(WindowActivation::kLongestToken + 1, 'x'), false},
        {"", false},
        {"two words", false},
        {"line\nbreak", false},
        {std::string("nul\0inside", 10), false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowActivation::isToken(c.text), c.token) << c.text;
    }
}

} // namespace
} // namespace skyloom
