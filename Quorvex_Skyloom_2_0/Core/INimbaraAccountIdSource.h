#pragma once

#include <optional>
#include <string>

namespace skyloom {

// What the common metric dimensions read of the signed-in user: the account id
// of the user's stack, absent until it is known. Called from any thread; the
// implementation hands out a copy taken under its own lock, so a reader sees
// either the old or the new id, never a half-written one.
class INimbaraAccountIdSource {
public:
    virtual ~INimbaraAccountIdSource() = default;

    virtual std::optional<std::string> nimbaraAccountId() const = 0;
};

} // namespace skyloom
