/*
 * Replaces real time in countdown tests: a started timer and the factory share one state object,
 * so the factory can call the callback and the timer can switch it off.
 */
#pragma once

#include "Notifications/ICountdownTimerFactory.h"

#include <memory>
#include <vector>

namespace skyloom {

// Countdown ticks that a test gives by hand: tick() runs every timer that has not been stopped or dropped.
class ManualCountdownTimerFactory : public ICountdownTimerFactory {
public:
    std::unique_ptr<ICountdownTimer> startRepeating(std::function<void()> tick) override {
        auto state = std::make_shared<State>(State{std::move(tick), true});
        fStates.push_back(state);
        return std::make_unique<Timer>(state);
    }

    void tick(int times = 1) {
        for (int i = 0; i < times; ++i) {
            // Iterates over a copy because a callback may start another timer, which would grow
            // fStates and invalidate the iterators. The new timer first runs in the next round.
            const auto states = fStates;
            for (const auto& state : states) {
                // Checked just before the call, so a timer stopped by an earlier callback in the
                // same round is skipped.
                if (state->running) {
                    state->tick();
                }
            }
        }
    }

    int runningCount() const {
        int count = 0;
        for (const auto& state : fStates) {
            count += state->running ? 1 : 0;
        }
        return count;
    }

private:
    struct State {
        std::function<void()> tick;
        bool running;
    };
    class Timer : public ICountdownTimer {
    public:
        explicit Timer(std::shared_ptr<State> state) : fState(std::move(state)) {}
        // Dropping the timer must stop it, as fStates still holds its state.
        ~Timer() override { stop(); }
        void stop() override { fState->running = false; }

    private:
        std::shared_ptr<State> fState;
    };

    std::vector<std::shared_ptr<State>> fStates;
};

} // namespace skyloom
