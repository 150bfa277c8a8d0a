#pragma once

namespace skyloom {

// The microphone's or the webcam's state as the viewer sees it.
enum class ProtocolAVState { unavailable, available, active, busy };

// One change of the microphone or webcam state. Immutable: any thread.
class ProtocolAVStateChange {
public:
    explicit ProtocolAVStateChange(ProtocolAVState newState) : newState(newState) {}

    ProtocolAVState getNewState() const { return newState; }

private:
    ProtocolAVState newState;
};

} // namespace skyloom
