/*
 * Runs the settings service against a real INI file in a temporary folder and checks what it
 * stores, returns and logs. The fixture's provider holds the signed-in category, and the service
 * reads it on each call to build per-user keys, so signing in as someone else or resetting the
 * provider changes where the next read or write goes. Tests look at the store from outside through
 * a separate QSettings or UserDefaults on the same path, and simulate a restart by opening a copy
 * of the file. Log text is captured from the start of each test.
 */
#include "Settings/SkyloomSettingsService.h"

#include "Json/JsonConverterService.h"
#include "Settings/SkyloomUserSettingCategoryProvider.h"
#include "TestSupport/CapturedLog.h"
#include "TestSupport/TemporaryFolder.h"

#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace skyloom {
namespace {

class SkyloomSettingsServiceTests : public testing::Test {
protected:
    // The members are initialised before this body runs, so the provider already exists, and tests
    // start with alice's category unless they sign in again.
    SkyloomSettingsServiceTests() { signIn("123456789012", "DemoStack", "alice"); }

    void signIn(const std::string& account, const std::string& stack, const std::string& user) {
        fProvider->configure(std::make_shared<SkyloomUserSettingCategory>(account, stack, user));
    }

    // Needs a configured category: the result is dereferenced unchecked, so tests that reset the
    // provider must fetch their keys first.
    std::string userKey(const std::string& baseKey) const { return *fService.getViewerUserSettingKey(baseKey); }

    // Returns the raw key names in the file, digest included, so tests can tell a key that is
    // absent from one stored with a default value.
    std::set<std::string> storedKeys() const {
        QSettings settings(QString::fromStdString(fStoreFile.string()), QSettings::IniFormat);
        std::set<std::string> keys;
        for (const auto& key : settings.allKeys()) {
            keys.insert(key.toStdString());
        }
        return keys;
    }

    // The same store as a new process finds it: read afresh from the file.
    SkyloomSettingsService reopened(const std::string& name) const {
        // QSettings objects on one path share their data within a process, so opening the same
        // file again could answer from memory. A new name forces a parse from disk. copy_file
        // throws if the source is missing or the target exists, so something must have been stored
        // first and each name can be used once per test.
        const auto copy = fFolder.file(name);
        std::filesystem::copy_file(fStoreFile, copy);
        return SkyloomSettingsService(fJson, fProvider, copy);
    }

    // Declared first so that logging is already redirected when the service below is built.
    // Declaration order matters for the rest too: the folder must come before the path made from
    // it, and the path, converter and provider before the service that takes them.
    test::CapturedLog fLog;
    test::TemporaryFolder fFolder;
    std::filesystem::path fStoreFile = fFolder.file("UserDefaults.ini");
    std::shared_ptr<JsonConverterService> fJson = std::make_shared<JsonConverterService>();
    std::shared_ptr<SkyloomUserSettingCategoryProvider> fProvider =
        std::make_shared<SkyloomUserSettingCategoryProvider>();
    SkyloomSettingsService fService{fJson, fProvider, fStoreFile};
};

// Digests computed independently (sha256sum) of "account:stack:user".
TEST_F(SkyloomSettingsServiceTests, PerUserKeyIsBaseKeyDashAndLowerCaseSha256OfTheCategory) {
    // The separators count even when the parts are empty: the first case hashes "::" and the
    // fourth ":Stack:". The last case covers text outside ASCII.
    struct Case {
        std::string account, stack, user, digest;
    };
    const std::vector<Case> cases{
        {"", "", "", "71546855d6279ef70d20909b292c42c2dcb02cd06bde01485da52d13e304ebf4"},
        {"123456789012", "DemoStack", "alice", "b5eeeb68e7f259c38282bf99667169e05371f5b9386fa84449f14adf2bffd722"},
        {"123456789012", "DemoStack", "bob", "7d70c1ba6ac0571483dc1c48a4d3b70981994366fa6bc4da613315562e2b3d75"},
        {"", "Stack", "", "b162ac4dc27fb8b131d2db9d4960b54da7a4de70103ab37d26805750577a7394"},
        {"Ä", "ß", "日本", "8687a303f1c548e511e0298c7ea521ae00261d8ed07644ee48579af250ce2330"},
    };
    // A SHA-256 digest has 32 bytes, so 64 hex digits. regex_match must match the whole key, so
    // nothing may precede or follow this shape.
    const std::regex shape("MicrophoneEnabled-[0-9a-f]{64}");
    for (const auto& c : cases) {
        signIn(c.account, c.stack, c.user);
        const auto key = userKey("MicrophoneEnabled");
        EXPECT_EQ(key, "MicrophoneEnabled-" + c.digest) << c.account << ":" << c.stack << ":" << c.user;
        EXPECT_TRUE(std::regex_match(key, shape)) << key;
    }
}

TEST_F(SkyloomSettingsServiceTests, EachCategoryKeepsItsOwnValues) {
    fService.setViewerSetting(ViewerUserSetting::keyboardOptionKeyAsAltKey(true));
    fService.setViewerSetting(ViewerUserSetting::displayStreamingMode("BestResponsiveness"));

    // Both users share one file, so bob gets defaults only because his digest leads to other keys.
    // Alice's values are still there when her category returns.
    signIn("123456789012", "DemoStack", "bob");
    EXPECT_FALSE(fService.keyboardOptionKeyAsAltKey());
    EXPECT_EQ(fService.displayStreamingMode(), "BestQuality");

    signIn("123456789012", "DemoStack", "alice");
    EXPECT_TRUE(fService.keyboardOptionKeyAsAltKey());
    EXPECT_EQ(fService.displayStreamingMode(), "BestResponsiveness");
}

TEST_F(SkyloomSettingsServiceTests, FreshStoreGivesTheDefaults) {
    EXPECT_TRUE(fService.silentUpdatesEnabled());
    EXPECT_FALSE(fService.isLogUploadEnabled());
    EXPECT_FALSE(fService.isEulaAccepted());
    EXPECT_EQ(fService.lastAccessedRegion(), std::nullopt);
    EXPECT_EQ(fService.savedStartUrl(), std::nullopt);

    // The order matters: the reset is not undone, so the pass with a category has to run first.
    // Both passes must give the same defaults, one because nothing is stored and the other because
    // no key can be built.
    for (const bool withCategory : {true, false}) {
        if (!withCategory) {
            fProvider->reset();
        }
        EXPECT_FALSE(fService.rememberAudioVideoSettingsForEachSession());
        EXPECT_FALSE(fService.microphoneEnabled());
        EXPECT_FALSE(fService.webcamEnabled());
        EXPECT_EQ(fService.lastActiveWebcamName(), "");
        EXPECT_TRUE(fService.displayResolution().isAutomatic());
        EXPECT_EQ(&ViewerDisplayResolution::automatic(), &ViewerDisplayResolution::automatic());
        EXPECT_EQ(fService.displayStreamingMode(), "BestQuality");
        EXPECT_FALSE(fService.keyboardOptionKeyAsAltKey());
        EXPECT_FALSE(fService.keyboardCommandKeyAsControlKey());
    }
    // Reading a default must not write it back, otherwise merely asking would fill the store.
    EXPECT_TRUE(storedKeys().empty());
}

TEST_F(SkyloomSettingsServiceTests, WithoutACategoryWritesAreDroppedButSucceed) {
    fProvider->reset();
    // Without a category there is no key to write under. The call still reports success, so
    // callers cannot take true as proof that a value was stored.
    EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(true)));
    EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::microphoneEnabled(true)));
    EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::displayResolution(ViewerDisplayResolution::automatic())));
    EXPECT_TRUE(storedKeys().empty());
}

TEST_F(SkyloomSettingsServiceTests, RememberOffStoresAudioVideoAsOffAndEmpty) {
    // The gate acts on writing. With remember off, microphoneEnabled(true) is stored as false and
    // the camera name as empty text; with remember on, the same calls store true and "Front
    // Camera". The value read back therefore equals the flag itself.
    for (const bool remember : {false, true}) {
        fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(remember));
        EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::microphoneEnabled(true)));
        EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::webcamEnabled(true)));
        EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::lastActiveWebcamName("Front Camera")));

        EXPECT_EQ(fService.microphoneEnabled(), remember);
        EXPECT_EQ(fService.webcamEnabled(), remember);
        EXPECT_EQ(fService.lastActiveWebcamName(), remember ? "Front Camera" : "");
        // Written, not skipped: the keys exist with the gated values.
        EXPECT_TRUE(storedKeys().contains(userKey("MicrophoneEnabled")));
        EXPECT_TRUE(storedKeys().contains(userKey("LastActiveWebcamName")));
    }
}

TEST_F(SkyloomSettingsServiceTests, SwitchingRememberOffRemovesExactlyTheThreeAudioVideoKeys) {
    fService.setEulaAccepted(true);
    // Alice comes last so that she is signed in for the switch-off and for userKey below, while
    // bob's full set is there to show that other users lose nothing. Remember is turned on before
    // the audio and video values, since they would otherwise be stored as off and empty.
    for (const auto* user : {"bob", "alice"}) {
        signIn("123456789012", "DemoStack", user);
        fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(true));
        fService.setViewerSetting(ViewerUserSetting::microphoneEnabled(true));
        fService.setViewerSetting(ViewerUserSetting::webcamEnabled(true));
        fService.setViewerSetting(ViewerUserSetting::lastActiveWebcamName("Front Camera"));
        fService.setViewerSetting(
            ViewerUserSetting::displayResolution(ViewerDisplayResolution("800 x 600", 1, {{800, 600}})));
        fService.setViewerSetting(ViewerUserSetting::displayStreamingMode("BestResponsiveness"));
        fService.setViewerSetting(ViewerUserSetting::keyboardOptionKeyAsAltKey(true));
        fService.setViewerSetting(ViewerUserSetting::keyboardCommandKeyAsControlKey(true));
    }
    auto expected = storedKeys();
    // Eight per-user keys for each of two users, plus the EULA key, which is stored once: 2 x 8 +
    // 1 = 17.
    ASSERT_EQ(expected.size(), 17u);

    EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(false)));

    for (const auto* key : {"MicrophoneEnabled", "WebcamEnabled", "LastActiveWebcamName"}) {
        // An erase result of 1 proves that alice's key was there before. Taking these three away
        // leaves 14 expected keys, among them her remember key, which stays with the value false.
        EXPECT_EQ(expected.erase(userKey(key)), 1u) << key;
    }
    EXPECT_EQ(storedKeys(), expected);
    EXPECT_FALSE(fService.rememberAudioVideoSettingsForEachSession());
    EXPECT_FALSE(fService.microphoneEnabled());
    EXPECT_EQ(fService.lastActiveWebcamName(), "");
    EXPECT_EQ(fService.displayResolution().tag(), 1);
    EXPECT_TRUE(fService.keyboardCommandKeyAsControlKey());

    // Switching it on again removes nothing.
    fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(true));
    // The remember key already exists, so setting it to true rewrites it and the set of keys stays
    // the same. The three removed keys do not come back by themselves.
    EXPECT_EQ(storedKeys(), expected);
}

TEST_F(SkyloomSettingsServiceTests, DisplayResolutionBlankGarbledAndAutomatic) {
    const auto key = userKey("DisplayResolution");
    // In order: empty, whitespace only, broken JSON, an object without its Tag, and valid JSON
    // that is no object. Each falls back to the automatic resolution, and reading leaves the
    // stored text untouched.
    for (const auto* stored : {"", "   \n\t", "{", R"({"Name":"800 x 600","Size":[800,600]})", "null"}) {
        UserDefaults(fStoreFile).setValue(key, stored);
        const auto resolution = fService.displayResolution();
        EXPECT_TRUE(resolution.isAutomatic()) << stored;
        EXPECT_EQ(resolution.name(), "Adapt automatically") << stored;
        EXPECT_EQ(UserDefaults(fStoreFile).stringValue(key), stored) << "a bad text stays until overwritten";
    }

    EXPECT_TRUE(fService.setViewerSetting(ViewerUserSetting::displayResolution(ViewerDisplayResolution::automatic())));
    const auto storedJson = nlohmann::json::parse(*UserDefaults(fStoreFile).stringValue(key));
    // Automatic is stored as a real JSON object with an explicit null Size, which is distinct from
    // having no stored value.
    EXPECT_TRUE(storedJson.at("Size").is_null());
    const auto automatic = reopened("automatic.ini").displayResolution();
    EXPECT_TRUE(automatic.isAutomatic());
    EXPECT_EQ(automatic.name(), "Adapt automatically");
    EXPECT_EQ(automatic.tag(), 0);

    fService.setViewerSetting(
        ViewerUserSetting::displayResolution(ViewerDisplayResolution("1920 x 1080", 4, {{1920, 1080}})));
    // The second copy needs its own name, and it is made after the fixed resolution has
    // overwritten the automatic one under the same key.
    const auto fixed = reopened("fixed.ini").displayResolution();
    EXPECT_EQ(fixed.name(), "1920 x 1080");
    EXPECT_EQ(fixed.tag(), 4);
    EXPECT_EQ(fixed.size(), (ViewerSize{1920, 1080}));
}

// INI keeps text only: what was stored must come back with its own type after
// the file is read afresh.
TEST_F(SkyloomSettingsServiceTests, ValuesKeepTheirTypesAcrossARestart) {
    fService.setLogUploadEnabled(true);
    fService.setEulaAccepted(false);
    fService.setSavedStartUrl("https://portal.skyloom.test/start?a=1,b=2");
    // The texts "true" here and "false" below would turn into booleans if types were guessed from
    // the file. The comma in the URL, and the spaces, quotes and @ in the camera name, are
    // characters that INI lists, trimming, quoting or QSettings' own @ markers could alter.
    fService.setLastAccessedRegion(std::string("true"));
    fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(true));
    fService.setViewerSetting(ViewerUserSetting::microphoneEnabled(true));
    fService.setViewerSetting(ViewerUserSetting::lastActiveWebcamName("  Cam, \"Front\" @1 "));
    fService.setViewerSetting(ViewerUserSetting::displayStreamingMode("false"));
    // Written directly to the store under the service's public key. False is the telling value,
    // because the default is true and would hide a failed read.
    UserDefaults(fStoreFile).setValue(SkyloomSettingsService::automaticUpdatePreferenceKey, false);

    const auto again = reopened("restarted.ini");
    EXPECT_TRUE(again.isLogUploadEnabled());
    EXPECT_FALSE(again.isEulaAccepted());
    EXPECT_EQ(again.savedStartUrl(), "https://portal.skyloom.test/start?a=1,b=2");
    EXPECT_EQ(again.lastAccessedRegion(), "true");
    EXPECT_TRUE(again.rememberAudioVideoSettingsForEachSession());
    EXPECT_TRUE(again.microphoneEnabled());
    // This was not set above, so it checks that a missing key still yields its default beside
    // stored neighbours.
    EXPECT_FALSE(again.webcamEnabled());
    EXPECT_EQ(again.lastActiveWebcamName(), "  Cam, \"Front\" @1 ");
    EXPECT_EQ(again.displayStreamingMode(), "false");
    EXPECT_FALSE(again.silentUpdatesEnabled());
}

TEST_F(SkyloomSettingsServiceTests, LocalUserPasswordIsTheInstancesStandardOneUnlessStoredAndNeverWritten) {
    EXPECT_EQ(fService.imageBuilderLocalUserPassword(), "846");
    EXPECT_TRUE(storedKeys().empty()) << "reading the default stores nothing";
    // The override is stored under the plain name without a category digest, and the next read
    // picks it up without rebuilding the service.
    UserDefaults(fStoreFile).setValue("ImageBuilderLocalUserPassword", "0426");
    EXPECT_EQ(fService.imageBuilderLocalUserPassword(), "0426") << "a deployment may store another one";
    EXPECT_EQ(fLog.text().find("0426"), std::string::npos);
}

TEST_F(SkyloomSettingsServiceTests, RegionIsRemovedOnlyWhenStored) {
    fService.setLastAccessedRegion(std::nullopt);
    // Clearing a region that was not stored must not even create the file. Checking for the file
    // is stricter here than checking for an empty key set.
    EXPECT_FALSE(std::filesystem::exists(fStoreFile));

    fService.setLastAccessedRegion(std::string("eu-central-1"));
    EXPECT_EQ(fService.lastAccessedRegion(), "eu-central-1");
    fService.setLastAccessedRegion(std::nullopt);
    EXPECT_EQ(fService.lastAccessedRegion(), std::nullopt);
    EXPECT_TRUE(storedKeys().empty());
}

TEST_F(SkyloomSettingsServiceTests, LogsNameTheKeysAndTheValuesStored) {
    // Fetched while alice is signed in, because the provider is reset further down and no key can
    // be built after that.
    const auto microphoneKey = userKey("MicrophoneEnabled");
    const auto webcamKey = userKey("WebcamEnabled");
    const auto rememberKey = userKey("RememberAudioVideoSettingsForEachSession");
    // Remember has not been switched on, so the log must show the gated value false rather than
    // the true passed in. The next call then logs a removal for the webcam key too, although no
    // webcam value was stored in this test.
    fService.setViewerSetting(ViewerUserSetting::microphoneEnabled(true));
    fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(false));
    UserDefaults(fStoreFile).setValue(userKey("DisplayResolution"), " ");
    fService.displayResolution();
    // Taken after the blank text was read but before the broken JSON is. Blank counts as unset and
    // must log no decoding failure, whereas "{" must, so a single reading at the end could not
    // tell the two apart.
    const auto quiet = fLog.text();
    UserDefaults(fStoreFile).setValue(userKey("DisplayResolution"), "{");
    fService.displayResolution();
    // From here on there is no category, so a read logs that it returns the default and a write
    // logs that the value was not updated.
    fProvider->reset();
    fService.microphoneEnabled();
    fService.setViewerSetting(ViewerUserSetting::rememberAVSettingsForEachSession(true));
    fService.silentUpdatesEnabled();

    const auto log = fLog.text();
    using testing::HasSubstr;
    EXPECT_THAT(log, HasSubstr(microphoneKey + " set to false"));
    EXPECT_THAT(log, HasSubstr(webcamKey + " removed from UserDefaults"));
    EXPECT_THAT(
        log, HasSubstr(rememberKey + " set to false, hence all related user settings' values are reset to default."));
    EXPECT_THAT(quiet, testing::Not(HasSubstr("DisplayResolution failed")));
    EXPECT_THAT(log, HasSubstr("deserialize DisplayResolution failed: Decoding from JSON data failed: "));
    EXPECT_THAT(log, HasSubstr("SkyloomUserSettingCategory is nil, since category has been not set."));
    EXPECT_THAT(log, HasSubstr("UserSettingsCategory is nil when trying to get the key for MicrophoneEnabled "));
    EXPECT_THAT(log, HasSubstr("microphoneEnabledKey is nil, hence default value is returned"));
    EXPECT_THAT(log, HasSubstr("rememberUserSettingsForEachSessionKey is nil, hence value was not updated"));
    EXPECT_THAT(log,
                HasSubstr("No UserDefaults override for silentUpdates found, returning silentUpdatesEnabled as True"));
}

} // namespace
} // namespace skyloom
