/*
 * Checks how catalogs, their applications, stacks and themes are read from and written to JSON. A
 * helper wraps application text in a complete one-catalog answer, so the tests can vary the
 * innermost objects while decoding the whole list. Absent and unknown keys are tolerated, but one
 * value of the wrong type at any tested depth fails the entire decode. Theme validity is a
 * separate question, asked of a model that has already decoded.
 */
#include "Models/CatalogModel.h"
#include "Models/StackModel.h"
#include "Models/ThemeModel.h"
#include "SkyloomMirelClientServices/Support/ModelTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace skyloom {
namespace {

using Catalogs = std::vector<CatalogModel>;

// The createdTime is 18446744073709551615, the largest unsigned 64-bit value, so a round trip
// through a signed or floating-point type would alter it. The enabled flag is false on purpose, to
// tell a stored false from an absent value.
const char* kApplication = R"({
    "appQid": "qid:app/1", "appId": "app-1", "appSourceQid": "qid:src/1", "createdTime": 18446744073709551615,
    "description": "An editor", "displayName": "Editor", "iconLocation": {"location": "s3://i", "locationType": "S3"},
    "instanceFamilies": ["general"], "launchDetails": {"executablePath": "C:\\editor.exe"}, "name": "editor",
    "namespace": "ns", "ownerAccountId": "123", "platforms": ["WINDOWS", "LINUX"], "iconURL": "https://i/1.png",
    "enabled": false
})";

// The argument is pasted unchecked between the brackets of the applications array. It may
// therefore hold several elements separated by commas, or broken ones, which is what the failure
// test relies on.
std::string catalogWith(const std::string& application) {
    return R"([{"fleetName":"sales","fleetType":"ON_DEMAND","dynamicApplicationCatalogEnabled":true,)"
           R"("lifecycleHooksEnabled":false,"desktopViewEnabled":true,"applications":[)" +
           application + "]}]";
}

TEST(CatalogModelTests, RoundTrips) {
    test::expectRoundTrip<Catalogs>(catalogWith(kApplication));
    test::expectRoundTrip<Catalogs>("[]");
    test::expectRoundTrip<StackModel>(R"({"qid":"qid:stack/acc/name","redirectUrl":"https://r"})");
    test::expectRoundTrip<ThemeModel>(R"({"themeName":"t","titleText":"T","facIconURL":"f","organizationLogoURL":"o",
        "stylingName":"s","footerLinks":[{"footerLinkURL":"u","dispalyName":"Help"}],
        "stylingProperty":{"spinnerColor":"#1","bodyTextColor":"#2","backgroundColor":"#3","buttonColor":"#4",
        "linkColor":"#5"}})");

    const auto& json = JsonUtility::shared();
    // The application is copied out by value because the decoded list is a temporary that is gone
    // after this statement; a reference into it would dangle.
    const auto application = json.decode<Catalogs>(catalogWith(kApplication)).front().applications->front();
    EXPECT_EQ(application.description_, "An editor");
    EXPECT_EQ(application.namespace_, "ns");
    // The comparison also fails when the field is unset, so it proves that false was read and not
    // merely defaulted.
    EXPECT_EQ(application.enabled, false);
    EXPECT_EQ(application.launchDetails->executablePath, "C:\\editor.exe");

    // A missing list and an empty list stay distinct: the first leaves applications unset, the
    // second sets it to an empty vector.
    EXPECT_FALSE(json.decode<CatalogModel>(R"({"fleetName":"f"})").applications);
    EXPECT_TRUE(json.decode<CatalogModel>(R"({"applications":[]})").applications->empty());
    EXPECT_FALSE(json.decode<StackModel>("{}").qid);
    EXPECT_EQ(json.encodeToString(json.decode<ApplicationModel>(R"({"appId":"a","unknown":1})")), R"({"appId":"a"})");
    // The key is matched letter by letter as dispalyName. The spelling displayName counts as an
    // unknown key and is ignored, so changing the field's spelling would stop links from being
    // read.
    EXPECT_FALSE(json.decode<FooterLinkModel>(R"({"displayName":"Help"})").dispalyName);
}

TEST(CatalogModelTests, OneBadApplicationFailsTheWholeAnswer) {
    for (const auto* application : {
             R"({"createdTime":-1})",
             R"({"createdTime":1.5})",
             R"({"platforms":["WINDOWS",2]})",
             R"({"enabled":1})",
             R"({"iconLocation":{"location":3}})",
             R"({"launchDetails":{"executablePath":["a"]}})",
             R"("app")",
         }) {
        // A valid application comes first, so the decode must fail as a whole and not return the
        // part that was already read. With the first case the array is
        // {"appId":"ok"},{"createdTime":-1}, and the negative number does not fit the unsigned
        // field.
        test::expectDecodeFails<Catalogs>(catalogWith(std::string(R"({"appId":"ok"},)") + application));
    }
    // A single object is not accepted in place of a list.
    test::expectDecodeFails<Catalogs>(R"({"fleetName":"f"})");
    test::expectDecodeFails<ThemeModel>(R"({"stylingProperty":{"linkColor":255}})");
    // The last element is a number where a link object is expected, so the list fails although a
    // proper link stands before it.
    test::expectDecodeFails<ThemeModel>(R"({"footerLinks":[{"dispalyName":"a"},{"footerLinkURL":null},1]})");
}

// A theme is valid when themeName and organizationLogoURL are both present and not empty. The
// third case shows that an empty title and an empty link list do not matter.
TEST(CatalogModelTests, ThemeValidity) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"{}", false},
        {R"({"themeName":"t","organizationLogoURL":"o"})", true},
        {R"({"themeName":"t","organizationLogoURL":"o","titleText":"","footerLinks":[]})", true},
        {R"({"themeName":"","organizationLogoURL":"o"})", false},
        {R"({"themeName":"t","organizationLogoURL":""})", false},
        {R"({"themeName":"t"})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonUtility::shared().decode<ThemeModel>(c.text).isValid(), c.valid) << c.text;
    }
}

TEST(CatalogModelTests, CatalogDescriptionNestsItsApplications) {
    CatalogModel catalog;
    catalog.fleetName = "sales";
    ApplicationModel application;
    application.appId = "a1";
    catalog.applications = std::vector<ApplicationModel>{application};
    // The keys come out in alphabetical order, not in the order of assignment, and unset fields
    // are left out. The nested application follows the same rule.
    EXPECT_EQ(catalog.description(), R"({"applications":[{"appId":"a1"}],"fleetName":"sales"})");
    FooterLinkModel link;
    link.dispalyName = "Help";
    EXPECT_EQ(link.description(), R"({"dispalyName":"Help"})");
}

} // namespace
} // namespace skyloom
