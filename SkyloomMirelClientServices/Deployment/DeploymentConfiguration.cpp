/*
 * Loads the overrides of a deployment file and holds the process-wide copy that the rest of the
 * client reads. load() opens the INI file and hands it to a Reader, which turns a key into a
 * checked value or into nothing. A missing or refused value costs that one setting, not the
 * others; a refusal also adds a line to the problem list. The host patterns and the resolution
 * check are shared by the Reader's methods. setCurrent() has to run before code that calls
 * current() and depends on the file's values.
 */
#include "Deployment/DeploymentConfiguration.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include "Utilities/ProcessWideValue.h"

#include <arpa/inet.h>

namespace skyloom {

namespace {

// Never destroyed: read until the very end of the process.
ProcessWideValue<DeploymentConfiguration>& sharedDeployment() {
    // Created once, on the first call, even when threads race for it. It lives on the heap and is
    // not deleted, so code running during static destruction can still call current().
    static auto* instance = new ProcessWideValue<DeploymentConfiguration>();
    return *instance;
}

// Labels and host names: letters, digits and "-", labels joined by ".".
const QRegularExpression& hostPattern() {
    // A label may not begin or end with "-", and labels may not be empty: "portal-gamma" and "a.b"
    // match, "-a", "a..b" and "a_b" do not. The end anchor is \z because "$" would also accept a
    // trailing newline.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
                                                           "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\z"));
    return pattern;
}

const QRegularExpression& hostWithPortPattern() {
    // Cuts the two characters "\z" off the host pattern and puts an optional port before a new end
    // anchor. This relies on hostPattern() ending in exactly "\z"; change both together.
    static const QRegularExpression pattern(hostPattern().pattern().chopped(2) + QStringLiteral("(?::[0-9]{1,5})?\\z"));
    return pattern;
}

// "host:port:address" with a host name, a port from 1 to 65535 and an IPv4
// address, or an IPv6 address in brackets.
bool isHostResolution(const QString& entry) {
    const auto hostEnd = entry.indexOf(QLatin1Char(':'));
    const auto portEnd = entry.indexOf(QLatin1Char(':'), hostEnd + 1);
    if (hostEnd <= 0 || portEnd < 0 || !hostPattern().match(entry.left(hostEnd)).hasMatch()) {
        return false;
    }
    // toInt() alone would also take signed text such as "+443", so the digits are matched as well.
    // Five digits still allow 99999, which the range check refuses.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,5}\\z"));
    const auto portText = entry.mid(hostEnd + 1, portEnd - hostEnd - 1);
    const auto port = portText.toInt();
    if (!digits.match(portText).hasMatch() || port < 1 || port > 65535) {
        return false;
    }
    auto address = entry.mid(portEnd + 1);
    // The brackets choose the address family: a bare IPv6 address is parsed as IPv4 and refused,
    // and so is an IPv4 address in brackets.
    const bool bracketed = address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']'));
    if (bracketed) {
        address = address.mid(1, address.size() - 2);
    }
    // Sixteen bytes hold the larger of the two results, an IPv6 address. The bytes themselves are
    // not used, just the verdict of inet_pton.
    unsigned char parsed[16];
    return inet_pton(bracketed ? AF_INET6 : AF_INET, address.toStdString().c_str(), parsed) == 1;
}

// Keeps a reference to the settings and a plain pointer to the problem list, so both must outlive
// it. A null list drops the messages but refuses the same values.
class Reader {
public:
    Reader(const QSettings& settings, std::vector<std::string>* problems) : fSettings(settings), fProblems(problems) {}

    std::optional<std::string> host(const char* key, const QRegularExpression& pattern = hostPattern()) const {
        const auto value = text(key);
        if (!value) {
            return std::nullopt;
        }
        if (!pattern.match(QString::fromStdString(*value)).hasMatch()) {
            refuse(key, "is not a host name");
            return std::nullopt;
        }
        return value;
    }

    std::optional<std::set<std::string>> hostList(const char* key) const {
        const auto hosts = list(
            key, [](const QString& entry) { return hostPattern().match(entry).hasMatch(); }, "a host name");
        if (!hosts) {
            return std::nullopt;
        }
        // The set drops duplicates and the file's order: "a, b, a" gives two hosts.
        return std::set<std::string>(hosts->begin(), hosts->end());
    }

    // "host:port:address" entries; an IPv6 address stands in brackets.
    std::optional<std::vector<std::string>> hostResolutionList(const char* key) const {
        return list(key, isHostResolution, "host:port:address");
    }

    std::optional<std::filesystem::path> readableFile(const char* key) const {
        const auto value = text(key);
        if (!value) {
            return std::nullopt;
        }
        const QFileInfo info(QString::fromStdString(*value));
        // A relative path is refused because its meaning would change with the working directory.
        // The check holds for the moment of loading; the file may still change or vanish before it
        // is used.
        if (!info.isAbsolute() || !info.isFile() || !info.isReadable()) {
            refuse(key, "is not an absolute path of a readable file");
            return std::nullopt;
        }
        return std::filesystem::path(*value);
    }

private:
    // A comma-separated list whose every entry `accepts`; one entry that it
    // does not accept refuses the whole list.
    template <class Accept>
    std::optional<std::vector<std::string>> list(const char* key, Accept accepts, const char* entryKind) const {
        const auto value = text(key);
        if (!value) {
            return std::nullopt;
        }
        std::vector<std::string> entries;
        // Empty parts are dropped before trimming, so "a,,b" gives two entries, while the blank
        // part of "a, ,b" is trimmed to an empty entry and left to `accepts`.
        for (const auto& part : QString::fromStdString(*value).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto entry = part.trimmed();
            if (!accepts(entry)) {
                refuse(key, (std::string("holds something that is not ") + entryKind).c_str());
                return std::nullopt;
            }
            entries.push_back(entry.toStdString());
        }
        return entries;
    }

    std::optional<std::string> text(const char* key) const {
        const auto value = fSettings.value(QString::fromLatin1(key));
        if (!value.isValid()) {
            return std::nullopt;
        }
        // A value with a comma comes back as a list; join it again.
        const auto joined = value.toStringList().join(QLatin1Char(',')).trimmed();
        // A key without a value counts as absent and reports no problem.
        if (joined.isEmpty()) {
            return std::nullopt;
        }
        return joined.toStdString();
    }

    void refuse(const char* key, const char* reason) const {
        if (fProblems) {
            fProblems->push_back(std::string("Deployment value ") + key + " " + reason +
                                 "; the built-in value is used.");
        }
    }

    const QSettings& fSettings;
    std::vector<std::string>* fProblems;
};

} // namespace

DeploymentConfiguration DeploymentConfiguration::load(const std::filesystem::path& file,
                                                      std::vector<std::string>* problems) {
    DeploymentConfiguration configuration;
    // The deployment file is optional, so its absence is not reported.
    if (!std::filesystem::is_regular_file(file)) {
        return configuration;
    }
    const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        if (problems) {
            problems->push_back("The deployment file " + file.string() +
                                " could not be read; built-in values are used.");
        }
        return configuration;
    }
    const Reader reader(settings, problems);
    configuration.serviceLabel = reader.host("Service/ServiceLabel");
    configuration.portalStageLabel = reader.host("Service/PortalStageLabel");
    configuration.signInLabel = reader.host("Service/SignInLabel");
    configuration.publicDomain = reader.host("Service/PublicDomain");
    configuration.governmentDomain = reader.host("Service/GovernmentDomain");
    configuration.portalStageHosts = reader.hostList("Service/PortalStageHosts");
    configuration.updateHost = reader.host("Update/Host", hostWithPortPattern());
    configuration.betaUpdateHost = reader.host("Update/BetaHost", hostWithPortPattern());
    configuration.extraCaBundle = reader.readableFile("Trust/ExtraCaBundle");
    configuration.hostResolutions = reader.hostResolutionList("Network/Resolve");
    return configuration;
}

// Qt derives this folder from the application's names, so they must be set on QCoreApplication
// before the call. The file need not exist.
std::filesystem::path DeploymentConfiguration::defaultFile() {
    const auto folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return std::filesystem::path(folder.toStdString()) / fileName;
}

// Returns by value, so a caller's copy is unaffected by a later setCurrent().
DeploymentConfiguration DeploymentConfiguration::current() {
    return sharedDeployment().get();
}

void DeploymentConfiguration::setCurrent(DeploymentConfiguration configuration) {
    sharedDeployment().set(std::move(configuration));
}

} // namespace skyloom
