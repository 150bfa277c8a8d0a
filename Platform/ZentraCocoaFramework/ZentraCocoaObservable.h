#pragma once

#include "ZentraCocoaObservation.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zentra {

// A framework property that can be observed: every change is reported with the old and the new value (never the
// initial value), on the thread that made the change (the framework's worker thread). Setting an equal value
// reports nothing; publishing reports even an equal value (an answer that repeats the current one).
//
// Threads: value, observer list and changes are guarded by one mutex; observers are called without it, so an
// observer may read the property or drop its own token.
template <typename T> class ZentraCocoaObservable {
public:
    using Observer = std::function<void(const T& oldValue, const T& newValue)>;

    explicit ZentraCocoaObservable(T initial) : fState(std::make_shared<State>(std::move(initial))) {}

    T value() const {
        std::lock_guard lock(fState->mutex);
        return fState->value;
    }

    void set(T newValue) { assign(std::move(newValue), false); }
    void publish(T newValue) { assign(std::move(newValue), true); }

    std::shared_ptr<ZentraCocoaObservation> observe(Observer observer) {
        auto entry = std::make_shared<Entry>(std::move(observer));
        {
            std::lock_guard lock(fState->mutex);
            fState->entries.push_back(entry);
        }
        std::weak_ptr<State> weakState = fState;
        return std::make_shared<ZentraCocoaObservation>([weakState, entry] {
            entry->active = false;
            if (const auto state = weakState.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase(state->entries, entry);
            }
        });
    }

private:
    void assign(T newValue, bool evenWhenEqual) {
        std::vector<std::shared_ptr<Entry>> entries;
        T oldValue = newValue;
        {
            std::lock_guard lock(fState->mutex);
            if (!evenWhenEqual && fState->value == newValue) {
                return;
            }
            oldValue = std::exchange(fState->value, newValue);
            entries = fState->entries;
        }
        for (const auto& entry : entries) {
            if (entry->active) {
                entry->observer(oldValue, newValue);
            }
        }
    }

    struct Entry {
        explicit Entry(Observer o) : observer(std::move(o)) {}
        Observer observer;
        std::atomic<bool> active = true;
    };
    struct State {
        explicit State(T initial) : value(std::move(initial)) {}
        std::mutex mutex;
        T value;
        std::vector<std::shared_ptr<Entry>> entries;
    };

    std::shared_ptr<State> fState;
};

} // namespace zentra
