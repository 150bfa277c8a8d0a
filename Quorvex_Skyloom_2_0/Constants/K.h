#pragma once

#include <QColor>
#include <QSize>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// The application's shared literal values. Every member is immutable; the
// URLs and the colour are made once, on first use (a function-local static,
// so two threads reading one at once still initialise it once), and may then
// be read from any thread.
class K {
public:
    K() = delete;

    static inline const std::string languageKey = "i18n_language";
    static inline const std::string localizationFolderType = "lproj";
    static inline const std::string labelsTableName = "LocalizableLabels";
    static inline const std::string messagesTableName = "LocalizableMessages";
    static inline const std::string errorMessagesTableName = "LocalizableErrorMessages";
    static inline const std::string defaultLanguage = "en";
    static inline const std::string dataChannelNamespace = "quasel";
    static inline const std::string dataChannelName = "QuaselMessageChannel";
    static inline const std::string transitionViewNibName = "TransitionView";
    static inline const std::string errorPageRoute = "/error-page";
    static inline const std::string applicationUrlRoute = "/application-url";
    static inline const std::string preSessionRoute = "/pre-session";
    static inline const std::string appLauncherRoute = "/app-launcher";
    static constexpr QSize pageMaximumContentSize{800, 600};
    static constexpr QSize pageMinimumContentSize{800, 600};
    static constexpr QSize modalWindowSize{500, 300};
    static constexpr int defaultPollingIntervalMilliseconds = 15000;
    static constexpr int defaultPollingTimeoutSeconds = 300;
    // Length of the loading overlay's timed progress, one tick a second.
    static constexpr int loadingProgressTotalSeconds = 120;
    static constexpr int millisecondsPerSecond = 1000;
    static inline const std::string sessionStateActive = "ACTIVE";
    static inline const std::string sessionStateCreating = "CREATING";
    static inline const std::string regionalSettingTimeZone = "TIME_ZONE";
    static inline const std::string regionalSettingLocale = "LOCALE";
    static inline const std::string regionalSettingLanguage = "LANGUAGE";
    static inline const std::string defaultTimeZoneName = "(UTC) Coordinated Universal Time";
    static inline const std::string defaultLanguageName = "English (United States)";
    static inline const std::string regionalSettingNone = "None";
    static inline const std::string platformTypeQuorvexLinux2 = "QUORVEX_LINUX2";
    static inline const std::vector<std::string> linuxPlatformTypes = {"RHEL8", "ROCKY_LINUX8"};
    static inline const std::string navParamUserLoginType = "userLoginType";
    static inline const std::string navParamUrl = "url";
    static inline const std::string navParamErrorModel = "errorModel";
    static inline const std::string navParamReconnect = "reconnect";

    // Pages of the service's web site and documentation; a text that does
    // not parse gives none, and its readers then do nothing.
    static const std::optional<QUrl>& privacyUrl();
    static const std::optional<QUrl>& serviceTermsUrl();
    static const std::optional<QUrl>& customerAgreementUrl();
    static const std::optional<QUrl>& troubleshootingUrl();
    static const std::optional<QUrl>& clientAccessMethodsUrl();

    static constexpr int tileShadowColorHex = 0x2F2F2F;
    static const QColor& tileShadowColor();
    static constexpr int maxConcurrentUploads = 4;
    static constexpr int archiveRetentionDays = 30;

    // Base URLs of the diagnostics upload service.
    static const std::optional<QUrl>& uploadServiceUrl();
    static const std::optional<QUrl>& betaUploadServiceUrl();

    // Hosts of the update feeds (host, optionally ":port"); the deployment
    // file may replace them.
    static const std::string& productionUpdateHost();
    static const std::string& betaUpdateHost();
};

} // namespace skyloom
