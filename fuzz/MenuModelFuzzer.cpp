// A menu template's JSON, decoded as the menu manager does (selector even: a
// menu tree; odd: an optional one), then searched, described and encoded
// again; the encoding must decode to the same document.
#include "FuzzInput.h"

#include "Menus/AppMenu.h"
#include "Utilities/JsonUtility.h"

#include <cstdlib>
#include <exception>
#include <optional>

namespace {

void exercise(const skyloom::AppMenu& menu) {
    const auto& json = skyloom::JsonUtility::shared();
    if (!menu.items.empty()) {
        const auto& first = menu.items.front();
        if (menu.findItem(first->id) == nullptr) {
            std::abort();
        }
        first->displayName();
        first->isSeparator();
    }
    menu.findItem("separator");
    const auto encoded = json.encode(menu);
    const auto again = json.decode<skyloom::AppMenu>(encoded);
    if (json.encode(again) != encoded) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = skyloom::fuzz::FuzzInput::of(data, size);
    const auto& json = skyloom::JsonUtility::shared();
    std::optional<skyloom::AppMenu> menu;
    try {
        if (input.selector % 2 == 0) {
            menu = json.decode<skyloom::AppMenu>(input.rest);
        } else {
            menu = json.decode<std::optional<skyloom::AppMenu>>(input.rest);
        }
    } catch (const std::exception&) {
        return 0;
    }
    if (menu) {
        exercise(*menu);
    }
    return 0;
}
