#pragma once

#include <optional>
#include <string>

namespace skyloom {

// One update of the loading overlay: its text and, optionally, a progress value.
class LoadingViewModel {
public:
    explicit LoadingViewModel(std::string text) : text(std::move(text)) {}

    std::string text;
    std::optional<double> progressValue;
};

} // namespace skyloom
