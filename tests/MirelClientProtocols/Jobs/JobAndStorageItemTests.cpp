/*
 * Checks that file and print jobs report their own job type and return the values they were made
 * with, and that raw strings and numbers convert to enum values only on an exact match.
 */
#include "Jobs/FileJobItem.h"
#include "Jobs/PrintJobItem.h"
#include "Storage/ProtocolStorageItemType.h"

#include <gtest/gtest.h>

namespace skyloom {
namespace {

TEST(JobItemTests, EachItemKindHasItsFixedJobType) {
    const auto now = std::chrono::system_clock::now();
    FileJobItem file("job-1", "report.pdf", ProtocolFileType::download, ProtocolFileState::inProgress, now, 0.5f);
    EXPECT_EQ(file.jobType(), NotificationJobType::FileJob);
    EXPECT_FALSE(file.isFileRemoved());
    // The removed flag starts as false and is changed only after construction, so the constructor
    // takes no value for it.
    file.setIsFileRemoved(true);
    EXPECT_TRUE(file.isFileRemoved());
    EXPECT_EQ(file.id(), "job-1");
    EXPECT_EQ(file.fileName(), "report.pdf");
    EXPECT_EQ(file.fileState(), ProtocolFileState::inProgress);
    EXPECT_EQ(file.progress(), 0.5f);
    EXPECT_EQ(file.timestamp(), now);

    const PrintJobItem print("resource-9", now);
    EXPECT_EQ(print.jobType(), NotificationJobType::PrintJob);
    EXPECT_EQ(print.id(), "resource-9");
}

TEST(JobItemTests, RawValues) {
    EXPECT_EQ(protocolFileTypeFromRawValue("upload"), ProtocolFileType::upload);
    EXPECT_EQ(protocolFileTypeFromRawValue("download"), ProtocolFileType::download);
    // The match is case-sensitive, and an unknown text gives an absent value instead of a default.
    EXPECT_FALSE(protocolFileTypeFromRawValue("Upload").has_value());
    EXPECT_FALSE(protocolFileTypeFromRawValue("").has_value());

    EXPECT_EQ(protocolStorageItemTypeFromRawValue(0), ProtocolStorageItemType::Directory);
    EXPECT_EQ(protocolStorageItemTypeFromRawValue(1), ProtocolStorageItemType::File);
    // The values on either side of the valid range 0 to 1 must give an absent value, not an enum
    // value out of range.
    EXPECT_FALSE(protocolStorageItemTypeFromRawValue(2).has_value());
    EXPECT_FALSE(protocolStorageItemTypeFromRawValue(-1).has_value());
    EXPECT_EQ(static_cast<int>(ProtocolStorageItemType::File), 1);
}

} // namespace
} // namespace skyloom
