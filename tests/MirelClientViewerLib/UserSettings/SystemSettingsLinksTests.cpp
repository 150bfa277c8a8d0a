/*
 * Checks that the links on the general and accessibility pages start the settings program with the
 * right panel name, and that they are disabled with an explanation when the program cannot be
 * found. A shell script in a temporary folder takes the program's place, and the pages get a
 * SystemSettingsPanel that searches only there. The script appends its argument to a file, which
 * the test polls because the script runs on its own after the click returns.
 */
#include "UserSettings/AccessibilitySettingsViewController.h"
#include "UserSettings/GeneralSettingsViewController.h"

#include "MirelClientViewerLib/UserSettings/FakeSettingsViewer.h"
#include "TestSupport/TemporaryFolder.h"
#include "TestSupport/WaitUntil.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace skyloom {
namespace {

// A stand-in for the desktop's settings program that writes each panel it is asked for on a line of its own.
class FakeSettingsProgram {
public:
    FakeSettingsProgram() {
        const auto program = fFolder.file(SystemSettingsPanel::kSettingsProgram);
        // The unnamed stream closes at the end of this statement, so the script is complete before
        // anything runs it. The brackets make an empty argument visible as [], and appending lets
        // two starts share one file.
        std::ofstream(program) << "#!/bin/sh\nprintf '[%s]\\n' \"$1\" >> '" << fFolder.file("calls").string() << "'\n";
        // A file written by a stream has no execute permission, and without it the script could
        // not be started.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    SystemSettingsPanel panel() const { return SystemSettingsPanel({QString::fromStdString(fFolder.path())}); }
    // Gives empty text as long as no start has written anything, because a file that cannot be
    // opened adds nothing to the string.
    std::string calls() const {
        std::ifstream in(fFolder.file("calls"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    test::TemporaryFolder fFolder;
};

TEST(SystemSettingsLinksTests, EachLinkOpensItsPanelOfTheSettingsProgram) {
    struct Case {
        const char* name;
        // Builds a page, triggers one link and drops the page at once, so the started program must
        // not need the page to live on.
        std::function<void(FakeSettingsProgram&, std::shared_ptr<IViewerManager>)> click;
        std::string calls;
    };
    const Case cases[] = {
        {"appearance",
         [](auto& program, auto viewer) {
             GeneralSettingsViewController(viewer, program.panel()).onOpenAppearanceSelected();
         },
         "[background]\n"},
        {"keyboard access",
         [](auto& program, auto viewer) {
             AccessibilitySettingsViewController(viewer, program.panel()).onKeyboardAccessClicked();
         },
         "[keyboard]\n"},
        {"screen reader",
         [](auto& program, auto viewer) {
             AccessibilitySettingsViewController(viewer, program.panel()).onVoiceOverClicked();
         },
         "[universal-access]\n"},
        {"all accessibility settings",
         [](auto& program, auto viewer) {
             AccessibilitySettingsViewController(viewer, program.panel()).onOtherAccessibilityClicked();
         },
         "[]\n[universal-access]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeSettingsViewer fake;
        // A new folder for each case keeps the lines of earlier cases out of the count.
        FakeSettingsProgram program;
        c.click(program, fake.viewer);
        // Each start is detached; the second may finish first, so wait for both and compare as a set of lines.
        const auto lines = std::count(c.calls.begin(), c.calls.end(), '\n');
        // A line counts once its newline is written. The wait ends at exactly one line for the
        // first three cases and two for the last.
        ASSERT_TRUE(test::waitUntil([&] {
            const auto calls = program.calls();
            return std::count(calls.begin(), calls.end(), '\n') == lines;
        }));
        auto calls = program.calls();
        // Only the case with two starts has a second valid order. With a single expected line this
        // comparison cannot succeed, so a wrong panel name still fails and is printed.
        if (calls != c.calls) {
            EXPECT_EQ(calls, "[universal-access]\n[]\n");
        }
    }
}

TEST(SystemSettingsLinksTests, WithoutTheSettingsProgramEveryLinkIsDisabledAndSaysWhy) {
    test::FakeSettingsViewer fake;
    test::TemporaryFolder empty;
    // The only folder searched is empty, so the program counts as missing even on a machine that
    // has it installed.
    const SystemSettingsPanel missing({QString::fromStdString(empty.path())});
    EXPECT_FALSE(missing.isAvailable());
    GeneralSettingsViewController general(fake.viewer, missing);
    AccessibilitySettingsViewController accessibility(fake.viewer, missing);
    std::vector<QPushButton*> links{test::control<QPushButton>(general.view(), "btnAppearance"),
                                    test::control<QPushButton>(accessibility.view(), "btnKeyboardAccess"),
                                    test::control<QPushButton>(accessibility.view(), "btnVoiceOver"),
                                    test::control<QPushButton>(accessibility.view(), "btnAccessibilitySettings")};
    for (auto* link : links) {
        EXPECT_FALSE(link->isEnabled()) << link->objectName().toStdString();
        EXPECT_TRUE(link->toolTip().contains("gnome-control-center")) << link->objectName().toStdString();
    }
    // A page of nothing but disabled buttons says why in its own words, not only in tool tips.
    auto* why = accessibility.view()->findChild<QLabel*>("lblSettingsProgramMissing");
    // Stops the test here if the label is missing, as the next line reads through the pointer.
    ASSERT_NE(why, nullptr);
    EXPECT_TRUE(why->text().contains("gnome-control-center")) << why->text().toStdString();
}

} // namespace
} // namespace skyloom
