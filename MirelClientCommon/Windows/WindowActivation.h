#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace skyloom {

// How the client brings one of its windows forward, with the keyboard. On Wayland a compositor that keeps windows from
// taking the focus (GNOME's, KDE's) gives a window the keyboard only for an activation token that it handed out for
// the user's action, as a launcher does when it starts a program: a later start hands its launcher's token to the
// running client, which holds it while it does what that start asks, for the window that start brings forward. On X11
// the window manager decides by the client's own request. Main thread only.
class WindowActivation {
public:
    WindowActivation() = delete;

    // The longest token taken: a compositor's own are far shorter.
    static constexpr std::size_t kLongestToken = 512;

    // Whether the text can be a token that a compositor handed out: printable ASCII without spaces, and not too long.
    // A token comes from another process and is handed back to the compositor as it is.
    static bool isToken(std::string_view text);
    // The token that this process's launcher gave it (XDG_ACTIVATION_TOKEN, or else the startup id that a launcher
    // of a desktop's own kind sets); none when it gave none, or nothing that can be a token.
    static std::optional<std::string> launcherToken();
    // Runs `bringForward`, what a later start asks of the client, with the start's token held for the window it brings
    // forward (none for a text that cannot be a token); the token goes after it, used or not, so that no later window,
    // which the start did not ask for, takes it.
    static void withToken(const std::string& token, const std::function<void()>& bringForward);
    // Raises the window and asks for the keyboard: on Wayland with the token held, which goes with this request.
    static void activate(QWidget& window);
    // Whether asking for the keyboard brings a window forward: the X11 window manager decides on the request, and a
    // Wayland compositor hears one only where it offers the activation protocol (weston offers none). Where it does
    // not, a window comes forward only as one that opens does: mapped anew.
    static bool comesForwardWhenAsked();
};

} // namespace skyloom
