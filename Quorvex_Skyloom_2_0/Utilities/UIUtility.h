#pragma once

#include "Utilities/IUIUtility.h"

#include "Browser/IUrlOpener.h"
#include "Utilities/UserDefaults.h"

#include <filesystem>
#include <memory>

namespace skyloom {

// The UI utility over the user-defaults store and the desktop's URL handler.
// No state of its own: any thread for the language, the main thread for links.
class UIUtility : public IUIUtility {
public:
    explicit UIUtility(std::shared_ptr<IUrlOpener> urlOpener,
                       std::filesystem::path storeFile = UserDefaults::standardFile());

    std::string getLanguage() const override;
    bool setLanguage(const std::string& code) override;
    bool openHttpsUrl(const QUrl& url) override;
    bool openHttpOrHttpsUrl(const QUrl& url) override;
    bool openUrl(const QUrl& url) override;

private:
    bool open(const QUrl& url);

    std::shared_ptr<IUrlOpener> fUrlOpener;
    std::filesystem::path fStoreFile;
};

} // namespace skyloom
