#include "FileBrowser/FileStorageManagerViewController.h"
#include "Localization/TranslationLabels.h"
#include "Notifications/RelativeTimeText.h"
#include "Utilities/UIUtility.h"

#include "TestSupport/ScopedConfigHome.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace skyloom {
namespace {

using namespace std::chrono;

JobItem::Timestamp frenchDatesLocalTime(int year, int month, int day, int hour, int minute) {
    const QDateTime local(QDate(year, month, day), QTime(hour, minute));
    return JobItem::Timestamp(milliseconds(local.toMSecsSinceEpoch()));
}

// Restores the process's default locale, which choosing a language changes.
struct DefaultLocaleGuard {
    QLocale previous;
    ~DefaultLocaleGuard() { QLocale::setDefault(previous); }
};

// With French chosen, the notification cards' times and the file browser's
// dates read in French: the words come from the tables, the names of days and
// months and the date patterns from the interface language's locale.
TEST(FrenchDatesTests, NotificationTimesAndFileDatesFollowTheChosenLanguage) {
    test::ScopedConfigHome configHome;
    DefaultLocaleGuard locale;
    UIUtility utility(nullptr, UserDefaults::standardFile());
    ASSERT_TRUE(utility.setLanguage("fr"));
    // The lookup the notification box hands its cards: the viewer's delegate asks the labels table.
    const ViewerLabelLookup labels = [](const std::string& key, const std::string& text) {
        return TranslationLabels::localize(key, text);
    };

    // Wednesday 13 March 2024, 21:30 local time.
    const auto now = frenchDatesLocalTime(2024, 3, 13, 21, 30);
    struct Case {
        JobItem::Timestamp date;
        std::string text;
    };
    for (const auto& [date, text] : {
             Case{now - seconds(30), "À l'instant"},
             Case{now - minutes(1), "Il y a 1 minute"},
             Case{now - minutes(5), "Il y a 5 minutes"},
             Case{now - hours(3) - minutes(10), "Il y a 3 heures"},
             Case{frenchDatesLocalTime(2024, 3, 13, 9, 5), "Aujourd'hui, 09:05"},
             Case{frenchDatesLocalTime(2024, 3, 12, 22, 40), "Hier, 22:40"},
             Case{frenchDatesLocalTime(2024, 3, 10, 15, 15), "dimanche, 15:15"},
             Case{frenchDatesLocalTime(2024, 3, 3, 15, 15), "3 mars 2024, 15:15"},
             Case{now + seconds(5), "Date non valide"},
         }) {
        EXPECT_EQ(relativeTimeText(date, now, QLocale(), labels), text);
    }

    const auto modified = frenchDatesLocalTime(2024, 3, 3, 15, 15);
    EXPECT_EQ(FileStorageManagerViewController::formatDate(modified), "03/03/2024 15:15");
}

} // namespace
} // namespace skyloom
