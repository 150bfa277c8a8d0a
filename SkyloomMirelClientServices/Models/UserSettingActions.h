#pragma once

#include <string_view>

namespace skyloom {

// The `action` texts of a session's user settings, matched exactly.
class UserSettingActions {
public:
    UserSettingActions() = delete;

    static constexpr std::string_view clipboardCopyFromLocalDevice = "CLIPBOARD_COPY_FROM_LOCAL_DEVICE";
    static constexpr std::string_view clipboardCopyToLocalDevice = "CLIPBOARD_COPY_TO_LOCAL_DEVICE";
    static constexpr std::string_view fileUpload = "FILE_UPLOAD";
    static constexpr std::string_view fileDownload = "FILE_DOWNLOAD";
    static constexpr std::string_view printingToLocalDevice = "PRINTING_TO_LOCAL_DEVICE";
};

// The `permission` texts of a session's user settings, matched exactly.
class UserSettingPermissions {
public:
    UserSettingPermissions() = delete;

    static constexpr std::string_view enabled = "ENABLED";
    static constexpr std::string_view disabled = "DISABLED";
};

} // namespace skyloom
