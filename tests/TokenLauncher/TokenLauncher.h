#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct wl_array;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xdg_activation_token_v1;
struct xdg_activation_v1;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

namespace skyloom::test {

// A launcher of the tests' Wayland desktops, as a desktop's menu or dock is one: a maximised window of one colour,
// which, when the user clicks it, asks the compositor for an activation token for that click and starts the program
// it was given with the token in XDG_ACTIVATION_TOKEN. It says on its output when it started the program and when the
// program ended, never the token.
class TokenLauncher {
public:
    explicit TokenLauncher(std::vector<std::string> command);
    ~TokenLauncher();
    TokenLauncher(const TokenLauncher&) = delete;
    TokenLauncher& operator=(const TokenLauncher&) = delete;

    // Runs until the compositor goes or the launcher is ended; the process's exit status.
    int run();

    // The window's colour, 0xRRGGBB.
    static constexpr unsigned kColor = 0xff00ff;

private:
    bool connect();
    void openWindow();
    void draw(int width, int height);
    void launch(const char* token);
    void reapTheProgram();

    static void global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version);
    static void globalRemove(void* data, wl_registry* registry, unsigned name);
    static void ping(void* data, xdg_wm_base* base, unsigned serial);
    static void surfaceConfigure(void* data, xdg_surface* surface, unsigned serial);
    static void toplevelConfigure(void* data, xdg_toplevel* toplevel, int width, int height, wl_array* states);
    static void toplevelClose(void* data, xdg_toplevel* toplevel);
    static void seatCapabilities(void* data, wl_seat* seat, unsigned capabilities);
    static void seatName(void* data, wl_seat* seat, const char* name);
    static void pointerButton(void* data, wl_pointer* pointer, unsigned serial, unsigned time, unsigned button,
                              unsigned state);
    static void tokenDone(void* data, xdg_activation_token_v1* token, const char* text);

    std::vector<std::string> fCommand;
    wl_display* fDisplay = nullptr;
    wl_registry* fRegistry = nullptr;
    wl_compositor* fCompositor = nullptr;
    wl_shm* fShm = nullptr;
    wl_seat* fSeat = nullptr;
    wl_pointer* fPointer = nullptr;
    xdg_wm_base* fWmBase = nullptr;
    xdg_activation_v1* fActivation = nullptr;
    wl_surface* fSurface = nullptr;
    xdg_surface* fXdgSurface = nullptr;
    xdg_toplevel* fToplevel = nullptr;
    wl_buffer* fBuffer = nullptr;
    int fWidth = 640;
    int fHeight = 480;
    int fPendingWidth = 0;
    int fPendingHeight = 0;
    bool fAsked = false;
    bool fClosed = false;
    pid_t fProgram = -1;
};

} // namespace skyloom::test
