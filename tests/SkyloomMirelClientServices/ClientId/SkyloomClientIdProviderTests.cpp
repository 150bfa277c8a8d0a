/*
 * Checks how the client id is obtained, kept and reported, using a fresh temporary folder per
 * test. A provider reads the id from clientID.txt in its folder, or makes a new one and tries to
 * store it, and from then on answers from memory. When the folder or file cannot be written the id
 * still exists, but only for that provider. A second provider on the same folder plays the part of
 * the next run of the application.
 */
#include "ClientId/SkyloomClientIdProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace skyloom {
namespace {

// A version 4 UUID in upper case: the third group starts with 4 and the fourth with 8, 9, A or B.
// Used with regex_match, it must cover the whole text, so braces or a trailing line break do not
// pass.
const std::regex kNewId("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
// Has the shape of a new id itself, so matching kNewId cannot tell a kept id from a fresh one; the
// tests compare the text instead.
const std::string kStored = "0A1B2C3D-4E5F-4A6B-8C7D-8E9FA0B1C2D3";

class SkyloomClientIdProviderTests : public testing::Test {
protected:
    std::filesystem::path idFile() const { return fFolder.file("app/clientID.txt"); }

    test::CapturedLog fLog;
    test::TemporaryFolder fFolder;
};

// An id is kept only if it is the entire content of the file, in either letter case; one extra
// character such as a final line break makes the provider replace it.
TEST_F(SkyloomClientIdProviderTests, StoredFileTable) {
    const struct {
        const char* name;
        std::string content;
        bool kept;
        bool readFailure;
    } cases[] = {
        {"upper-case id", kStored, true, false},
        {"lower-case id", "0a1b2c3d-4e5f-4a6b-8c7d-8e9fa0b1c2d3", true, false},
        {"braces", "{" + kStored + "}", false, false},
        {"prefix", "id:" + kStored, false, false},
        {"second id after", kStored + "\n" + kStored, false, false},
        {"trailing line break", kStored + "\n", false, false},
        {"empty", "", false, false},
        {"not UTF-8", "\xff\xfe" + kStored, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder and a new provider, so no id from the row before
        // can be found on disk or in memory.
        std::filesystem::remove_all(fFolder.file("app"));
        std::filesystem::create_directories(fFolder.file("app"));
        test::writeFile(idFile(), c.content);

        SkyloomClientIdProvider provider(fFolder.file("app"));
        const auto clientId = provider.getClientId();

        if (c.kept) {
            EXPECT_EQ(clientId, c.content);
        } else {
            EXPECT_TRUE(std::regex_match(clientId, kNewId)) << clientId;
        }
        // Holds for both outcomes: a kept id leaves the file as it was, and a rejected content is
        // overwritten with the new id.
        EXPECT_EQ(test::readFile(idFile()), clientId);
        EXPECT_EQ(provider.getClientId(), clientId);
    }
    const auto log = fLog.text();
    // The log spans all rows, and the message must occur exactly once: only bytes that are not
    // UTF-8 count as a failed read, while readable text of the wrong form is replaced without it.
    const auto readFailure = log.find("Failed to read clientID from file: ");
    EXPECT_NE(readFailure, std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to read clientID from file: ", readFailure + 1), std::string::npos) << log;
}

TEST_F(SkyloomClientIdProviderTests, MissingFileIsCreatedWithTheBareIdAndReadOnlyOncePerRun) {
    SkyloomClientIdProvider provider(fFolder.file("app/nested"));
    const auto clientId = provider.getClientId();
    EXPECT_TRUE(std::regex_match(clientId, kNewId)) << clientId;
    EXPECT_EQ(test::readFile(fFolder.file("app/nested/clientID.txt")), clientId);

    // With the file gone, the same id can only come from memory, and the second call must not
    // write the file again.
    std::filesystem::remove(fFolder.file("app/nested/clientID.txt"));
    EXPECT_EQ(provider.getClientId(), clientId);
    EXPECT_FALSE(std::filesystem::exists(fFolder.file("app/nested/clientID.txt")));

    // A new provider has nothing in memory and finds no file, so it has to make another id.
    SkyloomClientIdProvider nextRun(fFolder.file("app/nested"));
    EXPECT_NE(nextRun.getClientId(), clientId);
    EXPECT_NE(fLog.text().find("The Client Id " + clientId + "."), std::string::npos);
}

TEST_F(SkyloomClientIdProviderTests, UnwritableFolderGivesAnIdForThisRunOnly) {
    // A regular file where the id folder should be: the write must fail.
    test::writeFile(fFolder.file("app"), "not a folder");
    SkyloomClientIdProvider provider(fFolder.file("app"));
    const auto clientId = provider.getClientId();
    EXPECT_TRUE(std::regex_match(clientId, kNewId)) << clientId;
    // The id could not be stored, yet it must stay the same for as long as this provider lives.
    EXPECT_EQ(provider.getClientId(), clientId);
    EXPECT_EQ(test::readFile(fFolder.file("app")), "not a folder");
    EXPECT_NE(fLog.text().find("Failed to write clientID to file: "), std::string::npos) << fLog.text();
}

TEST_F(SkyloomClientIdProviderTests, FolderThatCannotBeCreatedGivesATemporaryId) {
    // The parent of the id folder is a regular file, so creating the folder itself fails, a step
    // earlier than a failed write of the file.
    test::writeFile(fFolder.file("file"), "x");
    SkyloomClientIdProvider provider(fFolder.file("file/app"));
    const auto clientId = provider.getClientId();
    EXPECT_TRUE(std::regex_match(clientId, kNewId)) << clientId;
    const auto log = fLog.text();
    EXPECT_NE(log.find("Failed to create directory: "), std::string::npos) << log;
    EXPECT_NE(log.find("create a new temp clientId:" + clientId), std::string::npos) << log;

    // An empty path must still give a usable id.
    SkyloomClientIdProvider noFolder{std::filesystem::path()};
    EXPECT_TRUE(std::regex_match(noFolder.getClientId(), kNewId));
}

TEST_F(SkyloomClientIdProviderTests, ThreadsAskingFirstTogetherGetOneId) {
    SkyloomClientIdProvider provider(fFolder.file("app"));
    // Sized before the threads start: each thread writes to its own element, and the references
    // they hold stay valid because the vector does not grow.
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (auto& id : ids) {
        threads.emplace_back([&provider, &id] { id = provider.getClientId(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // The set drops duplicates, so a size of 1 means all eight threads got the same id, and the
    // file must hold that one too.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
    EXPECT_EQ(test::readFile(idFile()), ids.front());
}

TEST_F(SkyloomClientIdProviderTests, UserAgentCarriesTheVersionAndTheId) {
    std::filesystem::create_directories(fFolder.file("app"));
    test::writeFile(idFile(), kStored);
    SkyloomClientIdProvider provider(fFolder.file("app"));

    QCoreApplication::setApplicationVersion("2.0.1234");
    EXPECT_EQ(provider.getUserAgent(), "MacClient/2.0.1234 ClientID: " + kStored);
    // The version is looked up on each call and not stored with the id. An empty one leaves the
    // slash in place, giving "MacClient/ ClientID: ".
    QCoreApplication::setApplicationVersion("");
    EXPECT_EQ(provider.getUserAgent(), "MacClient/ ClientID: " + kStored);
}

} // namespace
} // namespace skyloom
