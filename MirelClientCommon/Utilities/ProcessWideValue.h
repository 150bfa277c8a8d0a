#pragma once

#include <mutex>
#include <utility>

namespace skyloom {

// One value the whole process reads and replaces, from any thread: a reader gets
// a copy, so a replacement never changes a value someone is using.
template <class T> class ProcessWideValue {
public:
    T get() const {
        std::lock_guard lock(fMutex);
        return fValue;
    }

    void set(T value) {
        std::lock_guard lock(fMutex);
        fValue = std::move(value);
    }

private:
    mutable std::mutex fMutex;
    T fValue{};
};

} // namespace skyloom
