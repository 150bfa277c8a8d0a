#pragma once

#include <QTranslator>

namespace skyloom {

// Gives the update window (drawn by the update framework, which knows nothing
// of the client's tables) its texts in the user's language: each of its
// English texts is looked up in the labels table when the window asks for it.
// Any other text is left to the next translator. Any thread.
class UpdateWindowTranslator : public QTranslator {
public:
    // The framework's name for the update window's texts.
    static constexpr const char* windowContext = "softwareupdate::UpdateAlert";

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

} // namespace skyloom
