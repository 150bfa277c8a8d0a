#pragma once

#include <QString>

namespace skyloom {

// One of a few places for a notice that a process shows on its own, taken for as long as the notice stands: the
// notices of starts that run at the same time, each a process of its own, would otherwise all open at one spot. A place
// is a lock file beside `beside` (in the user's own runtime folder), which the system lets go when the process ends,
// however it ends.
class NoticePlace {
public:
    // Places past these are shared by the notices that take them.
    static constexpr int kPlaces = 8;

    explicit NoticePlace(const QString& beside);
    ~NoticePlace();
    NoticePlace(const NoticePlace&) = delete;
    NoticePlace& operator=(const NoticePlace&) = delete;

    // 0 for the first notice shown, 1 for the next while the first stands, and so on.
    int index() const { return fIndex; }

private:
    int fIndex = 0;
    int fLock = -1;
};

} // namespace skyloom
