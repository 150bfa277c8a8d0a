#pragma once

#include "Plugins/Printer.h"
#include "Plugins/ProtocolPluginError.h"
#include "ZentraCocoaError.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace skyloom {

// A printer whose fetch hands out a prepared local file (or nothing, or a failure) and which records the resource
// ids asked for. Called from the manager's background tasks, so it locks.
class FakePrinter : public Printer {
public:
    void registerFilePrintedHandler() override {}

    std::optional<std::string> retrieveFile(const std::string& resourceId) override {
        std::lock_guard lock(fMutex);
        fRetrieved.push_back(resourceId);
        if (fFails) {
            throw ProtocolPluginError::fromFramework(zentra::ZentraCocoaError(7, "The print file is gone"));
        }
        return fPath;
    }

    void discardFile(const std::string& resourceId) override {
        std::lock_guard lock(fMutex);
        fDiscarded.push_back(resourceId);
        if (fFails) {
            throw ProtocolPluginError::fromFramework(zentra::ZentraCocoaError(7, "The print file is gone"));
        }
    }

    void stopRetrieveFile(const std::string&) override {}

    void answer(std::optional<std::string> path) {
        std::lock_guard lock(fMutex);
        fPath = std::move(path);
    }
    void failAll() {
        std::lock_guard lock(fMutex);
        fFails = true;
    }
    std::vector<std::string> retrieved() const {
        std::lock_guard lock(fMutex);
        return fRetrieved;
    }
    std::vector<std::string> discarded() const {
        std::lock_guard lock(fMutex);
        return fDiscarded;
    }

private:
    mutable std::mutex fMutex;
    std::optional<std::string> fPath;
    bool fFails = false;
    std::vector<std::string> fRetrieved;
    std::vector<std::string> fDiscarded;
};

} // namespace skyloom
