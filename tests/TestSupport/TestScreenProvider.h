#pragma once

#include "Screens/ScreenProvider.h"

#include <cstddef>
#include <vector>

namespace skyloom {

// Screens of a test's choosing, in windowing-system geometry (top-left origin,
// y down). The first screen is the primary one unless the test says otherwise.
// Header only: any test executable that links the viewer library can use it.
class TestScreenProvider : public ScreenProvider {
public:
    TestScreenProvider() = default;
    explicit TestScreenProvider(std::vector<PlatformScreen> screens, std::size_t primaryIndex = 0)
        : fScreens(std::move(screens)), fPrimaryIndex(primaryIndex) {}

    void setScreens(std::vector<PlatformScreen> screens, std::size_t primaryIndex = 0) {
        fScreens = std::move(screens);
        fPrimaryIndex = primaryIndex;
    }

    std::vector<PlatformScreen> platformScreens() const override { return fScreens; }
    std::optional<PlatformScreen> primaryScreen() const override {
        if (fPrimaryIndex >= fScreens.size()) {
            return std::nullopt;
        }
        return fScreens[fPrimaryIndex];
    }

private:
    std::vector<PlatformScreen> fScreens;
    std::size_t fPrimaryIndex = 0;
};

} // namespace skyloom
