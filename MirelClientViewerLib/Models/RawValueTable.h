#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace skyloom::raw_value {

// A fixed table between the cases of an enumeration and their texts.
template <class Enum, std::size_t N> using Table = std::array<std::pair<Enum, std::string_view>, N>;

// The text of a case; empty for a case the table lacks.
template <class Enum, std::size_t N> std::string_view textOf(const Table<Enum, N>& table, Enum value) {
    for (const auto& [entry, text] : table) {
        if (entry == value) {
            return text;
        }
    }
    return {};
}

// The case whose text equals the given one exactly (letter case counts).
template <class Enum, std::size_t N> std::optional<Enum> caseOf(const Table<Enum, N>& table, std::string_view text) {
    for (const auto& [entry, entryText] : table) {
        if (entryText == text) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace skyloom::raw_value
