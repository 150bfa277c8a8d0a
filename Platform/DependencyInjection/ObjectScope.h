#pragma once

namespace di {

// How long an object made by a registration is reused.
enum class ObjectScope {
    // A new object for each top-level resolution, shared by every object built
    // during that one resolution.
    graph,
    // One object, made at its first resolution, for the life of the container.
    container,
};

} // namespace di
