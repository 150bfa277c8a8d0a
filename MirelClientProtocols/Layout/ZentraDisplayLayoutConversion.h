#pragma once

#include "Layout/DisplayHead.h"
#include "Layout/DisplayLayout.h"

#include "ZentraCocoaDisplayHead.h"
#include "ZentraCocoaDisplayLayout.h"

#include <memory>
#include <optional>
#include <string>

namespace skyloom {

// Heads and layouts to and from the framework's, every field unchanged and the
// heads in the same order. Pure: any thread.

// None when the framework makes no layout of these heads.
std::optional<zentra::ZentraCocoaDisplayLayout> convertToZentraDisplayLayout(const DisplayLayout& layout);
zentra::ZentraCocoaDisplayHead convertToZentraDisplayHead(const DisplayHead& head);
std::shared_ptr<DisplayLayout> convertToDisplayLayout(const zentra::ZentraCocoaDisplayLayout& layout);
std::shared_ptr<DisplayHead> convertToDisplayHead(const zentra::ZentraCocoaDisplayHead& head);

// The log texts of describeDisplayHead and describeDisplayLayout for the framework's values.
std::string describeZentraDisplayHead(const zentra::ZentraCocoaDisplayHead& head);
std::string describeZentraDisplayLayout(const zentra::ZentraCocoaDisplayLayout& layout);

} // namespace skyloom
