/*
 * Supplies metric names as compile-time text views over string literals, so using one allocates
 * nothing and is possible at any point of the process's life. Most constants are whole names; a
 * small group holds the suffixes and the separator that the metric service joins onto a name it is
 * given. An operation named "QuaselPortalApi.Ping" thus yields "QuaselPortalApi.Ping.success",
 * "QuaselPortalApi.Ping.error" and, when it returns normally, "QuaselPortalApi.Ping.time".
 */
#pragma once

#include <string_view>

namespace skyloom {

// The name of every metric the client can emit, and the parts from which the
// metric service derives names ("<name>.success", "<name>.HttpStatusCode.403").
// Values are written into the metrics log exactly as they stand here.
class MetricNames {
public:
    // The class only scopes its constants, so no instance can be made.
    MetricNames() = delete;

    // Start-up and software update.
    static constexpr std::string_view onStartup = "OnStartup";
    static constexpr std::string_view isUpdateAvailable = "IsUpdateAvailable";
    static constexpr std::string_view autoUpdateDisabled = "AutoUpdateDisabled";
    // From here to the extract names, each step has one name ending in Regional and one ending in
    // Global. Neither is derived from the other, so both texts are written out in full.
    static constexpr std::string_view updateAppAvailableRegional = "UpdateAppAvailableRegional";
    static constexpr std::string_view updateAppAvailableGlobal = "UpdateAppAvailableGlobal";
    static constexpr std::string_view updateAppRegional = "UpdateAppRegional";
    static constexpr std::string_view updateAppGlobal = "UpdateAppGlobal";
    static constexpr std::string_view updateAppDownloadRegional = "UpdateAppDownloadRegional";
    static constexpr std::string_view updateAppDownloadGlobal = "UpdateAppDownloadGlobal";
    static constexpr std::string_view updateAppExtractRegional = "UpdateAppExtractRegional";
    static constexpr std::string_view updateAppExtractGlobal = "UpdateAppExtractGlobal";

    // Connection and streaming.
    static constexpr std::string_view connectionSuccessWithTransportType = "ConnectionSuccessWithTransportType";
    // "Failure" belongs to the name itself. The outcome suffixes that the metric service adds are
    // the lower-case "success" and "error" further down, so recording an outcome under this name
    // would give "ZentraConnectionFailure.error".
    static constexpr std::string_view zentraConnectionFailure = "ZentraConnectionFailure";
    static constexpr std::string_view disconnectionReason = "DisconnectionReason";
    static constexpr std::string_view transportFallback = "TransportFallback";
    static constexpr std::string_view quicRetries = "QuicRetries";
    static constexpr std::string_view zentraConnectToFirstFrame = "ZentraConnectToFirstFrame";
    static constexpr std::string_view appClickToFirstFrame = "AppClickToFirstFrame";
    static constexpr std::string_view appClickToZentraConnect = "AppClickToZentraConnect";
    static constexpr std::string_view onDemand = "OnDemand";
    static constexpr std::string_view applicationSettingsEnabled = "ApplicationSettingsEnabled";

    // Portal API operations.
    static constexpr std::string_view quaselPortalApiGetSessions = "QuaselPortalApi.GetSessions";
    // The dot in these operation names is part of the literal and does not come from the separator
    // constant. A derived name can therefore hold several dots, as in
    // "QuaselPortalApi.GetStack.HttpStatusCode.403", and cutting it at the first dot does not give
    // back the operation.
    static constexpr std::string_view quaselPortalApiGetStack = "QuaselPortalApi.GetStack";
    static constexpr std::string_view quaselPortalApiGetTheme = "QuaselPortalApi.GetTheme";
    static constexpr std::string_view quaselPortalApiGetCatalog = "QuaselPortalApi.GetCatalog";
    static constexpr std::string_view quaselPortalApiLaunchUserSession = "QuaselPortalApi.LaunchUserSession";
    static constexpr std::string_view quaselPortalApiEndSession = "QuaselPortalApi.EndSession";
    static constexpr std::string_view quaselPortalApiDescribeUserSession = "QuaselPortalApi.DescribeUserSession";
    static constexpr std::string_view quaselPortalApiPersistRegionalSettings =
        "QuaselPortalApi.PersistRegionalSettings";
    static constexpr std::string_view quaselPortalApiPing = "QuaselPortalApi.Ping";
    static constexpr std::string_view quaselPortalApiGetFeedbackUrl = "QuaselPortalApi.GetFeedbackUrl";
    static constexpr std::string_view quaselPortalApiSendFeedbackUrl = "QuaselPortalApi.SendFeedbackUrl";

    // Session data channel and storage.
    static constexpr std::string_view quaselDataChannel = "QuaselDataChannel";
    static constexpr std::string_view setStorageOAuthCredentials = "SetStorageOAuthCredentials";

    // Windows of the application.
    static constexpr std::string_view userFeedbackSubmitSuccess = "UserFeedbackSubmitSuccess";
    static constexpr std::string_view clientOptionDependencyMissing = "ClientOptionDependencyMissing";

    // Parts of derived names.
    static constexpr std::string_view success = "success";
    // Emitted together with "success" for each outcome: a failure counts 1 here and 0 there, a
    // success the reverse.
    static constexpr std::string_view error = "error";
    // Added to an instrumented operation's name for its duration in milliseconds. An operation
    // that throws gets no such metric.
    static constexpr std::string_view time = "time";
    // Stands in the middle of a derived name: the service joins it to the operation's name first
    // and then joins the numeric code to the result, with a separator each time.
    static constexpr std::string_view httpStatusCode = "HttpStatusCode";
    // Changing this renames every derived metric but leaves the dots inside whole names as they
    // are, so the two would no longer match.
    static constexpr std::string_view separator = ".";

    // Part of the shared vocabulary, emitted by no component of this client.
    static constexpr std::string_view clientFault = "ClientFault";
    // A name from this group that is taken into use belongs under one of the headings above, so
    // that the heading here stays true.
    static constexpr std::string_view clientCrash = "ClientCrash";
    static constexpr std::string_view firstRun = "FirstRun";
    // Written as one literal, not built from the constant before it, so a change to "FirstRun" has
    // to be repeated here.
    static constexpr std::string_view firstRunUserConfiguration = "FirstRun.UserConfiguration";
    // The capital B in "CallBack" is part of the emitted text in all three callback names;
    // respelling it would start a different metric.
    static constexpr std::string_view onAppInstallCallBack = "OnAppInstallCallBack";
    static constexpr std::string_view onAppUpdateCallBack = "OnAppUpdateCallBack";
    static constexpr std::string_view onAppUninstallCallBack = "OnAppUninstallCallBack";
    static constexpr std::string_view updateAppInstallRegional = "UpdateAppInstallRegional";
    static constexpr std::string_view updateAppInstallGlobal = "UpdateAppInstallGlobal";
    static constexpr std::string_view registerSkyloomUriScheme = "RegisterSkyloomUriScheme";
    static constexpr std::string_view cleanupSkyloomUriScheme = "CleanupSkyloomUriScheme";
    static constexpr std::string_view createShortcut = "CreateShortcut";
    static constexpr std::string_view removeShortcut = "RemoveShortcut";
    static constexpr std::string_view setDisplayIcon = "SetDisplayIcon";
    static constexpr std::string_view usbDriverUninstall = "UsbDriverUninstall";
    static constexpr std::string_view usbDriverInstall = "UsbDriverInstall";
    static constexpr std::string_view usbDriverUpdate = "UsbDriverUpdate";
    static constexpr std::string_view usbDriverOptIn = "UsbDriverOptIn";
    static constexpr std::string_view notAvailable = "NotAvailable";
    static constexpr std::string_view currentUsbDriverVersion = "CurrentUsbDriverVersion";
    static constexpr std::string_view existingUsbDriverVersion = "ExistingUsbDriverVersion";
    static constexpr std::string_view quicDisabledInRegistry = "QuicDisabledInRegistry";
    static constexpr std::string_view quaselPortalApiGetStorageConnectors = "QuaselPortalApi.GetStorageConnectors";
    static constexpr std::string_view quaselPortalApiGetCertificate = "QuaselPortalApi.GetCertificate";
    static constexpr std::string_view zentraValidateCertificateFailure = "ZentraValidateCertificateFailure";
    static constexpr std::string_view printerRedirectionStatus = "PrinterRedirectionStatus";
    static constexpr std::string_view webExceptionStatus = "WebExceptionStatus";
};

} // namespace skyloom
