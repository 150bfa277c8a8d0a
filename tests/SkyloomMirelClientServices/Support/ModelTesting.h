#pragma once

#include "Utilities/JsonUtility.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace skyloom::test {

// The text decoded as T and encoded again, as parsed JSON (key order aside).
template <class T> nlohmann::json reencoded(const std::string& text) {
    const auto& json = JsonUtility::shared();
    return nlohmann::json::parse(json.encode(json.decode<T>(text)));
}

// Expects the text to decode as T and to encode back to the same JSON.
template <class T> void expectRoundTrip(const std::string& text) {
    EXPECT_EQ(reencoded<T>(text), nlohmann::json::parse(text)) << text;
}

// Expects decoding the text as T to fail as a whole.
template <class T> void expectDecodeFails(const std::string& text) {
    EXPECT_THROW((void)JsonUtility::shared().decode<T>(text), JsonSerializationError) << text;
}

} // namespace skyloom::test
