/*
 * Runs a Wayland client on one thread with one event loop. The compositor's globals are bound
 * first, then the window is committed, and from there the work is driven by events, whose static
 * callbacks get the launcher as `data`. A configure leads to a drawn buffer, the first left press
 * to a token request, and the token's arrival to a fork of the command. Between events the loop
 * looks for the child's end and reports it.
 */
#include "TokenLauncher.h"

#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace skyloom::test {

namespace {

// How long the loop waits for the compositor before it looks for the program's end again.
constexpr int kLookForTheEndMs = 100;

// Fills listener slots whose events need no answer: the argument types are deduced from each
// slot's function pointer type.
template <typename... Arguments> void ignored(void*, Arguments...) {}

} // namespace

TokenLauncher::TokenLauncher(std::vector<std::string> command) : fCommand(std::move(command)) {}

// The buffer goes first, because its proxy needs the connection that the disconnect ends.
TokenLauncher::~TokenLauncher() {
    if (fBuffer) {
        wl_buffer_destroy(fBuffer);
    }
    if (fDisplay) {
        wl_display_disconnect(fDisplay);
    }
}

int TokenLauncher::run() {
    if (!connect()) {
        return 1;
    }
    openWindow();
    const int fd = wl_display_get_fd(fDisplay);
    while (!fClosed) {
        // A non-zero result means that events are still queued, and these must be dispatched
        // before the socket may be read. After a success, either a read or a cancel must follow,
        // which is why the timeout branch below cancels.
        while (wl_display_prepare_read(fDisplay) != 0) {
            wl_display_dispatch_pending(fDisplay);
        }
        // Requests wait in a client-side buffer until flushed; without this the loop could poll
        // for an answer to a request not yet sent.
        wl_display_flush(fDisplay);
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, kLookForTheEndMs) > 0) {
            if (wl_display_read_events(fDisplay) < 0) {
                break;
            }
        } else {
            wl_display_cancel_read(fDisplay);
        }
        if (wl_display_dispatch_pending(fDisplay) < 0) {
            break;
        }
        reapTheProgram();
    }
    return 0;
}

bool TokenLauncher::connect() {
    fDisplay = wl_display_connect(nullptr);
    if (!fDisplay) {
        std::fprintf(stderr, "no Wayland display\n");
        return false;
    }
    static const wl_registry_listener registryListener{global, globalRemove};
    fRegistry = wl_display_get_registry(fDisplay);
    wl_registry_add_listener(fRegistry, &registryListener, this);
    // The registry's announcements reach `global` during this round trip, so the pointers checked
    // next are set by the time it returns.
    wl_display_roundtrip(fDisplay);
    if (!fCompositor || !fShm || !fSeat || !fWmBase || !fActivation) {
        std::fprintf(stderr, "the compositor lacks an interface the launcher needs\n");
        return false;
    }
    return true;
}

void TokenLauncher::global(void* data, wl_registry* registry, unsigned name, const char* interface, unsigned version) {
    auto* self = static_cast<TokenLauncher*>(data);
    // Binds the lower of the two versions, so that no event newer than the listeners expect
    // arrives: a seat offered at 9 is bound at 5, one offered at 3 at 3.
    const auto bind = [&](const wl_interface* bound, unsigned highest) {
        return wl_registry_bind(registry, name, bound, std::min(version, highest));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self->fCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->fShm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->fSeat) {
        self->fSeat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        static const wl_seat_listener seatListener{seatCapabilities, seatName};
        wl_seat_add_listener(self->fSeat, &seatListener, self);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self->fWmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        static const xdg_wm_base_listener baseListener{ping};
        xdg_wm_base_add_listener(self->fWmBase, &baseListener, self);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0) {
        self->fActivation = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
    }
}

void TokenLauncher::globalRemove(void*, wl_registry*, unsigned) {}

void TokenLauncher::ping(void*, xdg_wm_base* base, unsigned serial) {
    xdg_wm_base_pong(base, serial);
}

// Maximised, so that it stands over every window of the desktop's that it opened after.
void TokenLauncher::openWindow() {
    fSurface = wl_compositor_create_surface(fCompositor);
    fXdgSurface = xdg_wm_base_get_xdg_surface(fWmBase, fSurface);
    static const xdg_surface_listener surfaceListener{surfaceConfigure};
    xdg_surface_add_listener(fXdgSurface, &surfaceListener, this);
    fToplevel = xdg_surface_get_toplevel(fXdgSurface);
    // The two null slots are for events of later xdg-shell versions than the 2 bound at most.
    static const xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose, nullptr, nullptr};
    xdg_toplevel_add_listener(fToplevel, &toplevelListener, this);
    xdg_toplevel_set_title(fToplevel, "Launcher");
    xdg_toplevel_set_app_id(fToplevel, "skyloom-token-launcher");
    xdg_toplevel_set_maximized(fToplevel);
    // Committed without a buffer, as xdg-shell demands: this brings the first configure, and
    // content may be attached only once that is acknowledged.
    wl_surface_commit(fSurface);
}

// Only stores the size, which applies when the xdg_surface configure ends the sequence. Zero
// leaves the choice to the client.
void TokenLauncher::toplevelConfigure(void* data, xdg_toplevel*, int width, int height, wl_array*) {
    auto* self = static_cast<TokenLauncher*>(data);
    self->fPendingWidth = width;
    self->fPendingHeight = height;
}

void TokenLauncher::toplevelClose(void* data, xdg_toplevel*) {
    static_cast<TokenLauncher*>(data)->fClosed = true;
}

// A pending size of zero keeps the current one: a first configure of 0x0 draws 640x480, as there
// is no buffer yet, and a later 1280x800 draws anew. A repeated size reuses the buffer.
void TokenLauncher::surfaceConfigure(void* data, xdg_surface* surface, unsigned serial) {
    auto* self = static_cast<TokenLauncher*>(data);
    xdg_surface_ack_configure(surface, serial);
    const int width = self->fPendingWidth > 0 ? self->fPendingWidth : self->fWidth;
    const int height = self->fPendingHeight > 0 ? self->fPendingHeight : self->fHeight;
    if (!self->fBuffer || width != self->fWidth || height != self->fHeight) {
        self->draw(width, height);
    }
    wl_surface_attach(self->fSurface, self->fBuffer, 0, 0);
    wl_surface_damage(self->fSurface, 0, 0, self->fWidth, self->fHeight);
    wl_surface_commit(self->fSurface);
}

// Replaces the buffer with one filled with kColor and records its size. At four bytes a pixel,
// 640x480 has a stride of 2560 and takes 1228800 bytes. Failing to get the memory ends the process
// with status 1.
void TokenLauncher::draw(int width, int height) {
    const int stride = width * 4;
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("skyloom-token-launcher", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        std::perror("memfd");
        std::exit(1);
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    std::fill_n(static_cast<std::uint32_t*>(pixels), size / 4, 0xff000000u | kColor);
    munmap(pixels, size);
    auto* pool = wl_shm_create_pool(fShm, fd, static_cast<int>(size));
    if (fBuffer) {
        wl_buffer_destroy(fBuffer);
    }
    fBuffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive in the compositor, so the pool and the descriptor
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    fWidth = width;
    fHeight = height;
}

void TokenLauncher::seatCapabilities(void* data, wl_seat* seat, unsigned capabilities) {
    auto* self = static_cast<TokenLauncher*>(data);
    // Capabilities may be announced again; the pointer is taken once, so that a press is not
    // delivered twice.
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) == 0 || self->fPointer) {
        return;
    }
    static const wl_pointer_listener pointerListener{ignored, ignored, ignored, pointerButton, ignored,
                                                     ignored, ignored, ignored, ignored,       ignored};
    self->fPointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->fPointer, &pointerListener, self);
}

void TokenLauncher::seatName(void*, wl_seat*, const char*) {}

// The first press asks for the token, for the press's serial and the launcher's own surface, as a launcher asks for
// the user's action that starts a program.
void TokenLauncher::pointerButton(void* data, wl_pointer*, unsigned serial, unsigned, unsigned button, unsigned state) {
    auto* self = static_cast<TokenLauncher*>(data);
    if (self->fAsked || button != BTN_LEFT || state != WL_POINTER_BUTTON_STATE_PRESSED) {
        return;
    }
    // Set before the answer comes, so that further clicks start no second program.
    self->fAsked = true;
    auto* token = xdg_activation_v1_get_activation_token(self->fActivation);
    static const xdg_activation_token_v1_listener tokenListener{tokenDone};
    xdg_activation_token_v1_add_listener(token, &tokenListener, self);
    xdg_activation_token_v1_set_serial(token, serial, self->fSeat);
    xdg_activation_token_v1_set_surface(token, self->fSurface);
    xdg_activation_token_v1_commit(token);
}

void TokenLauncher::tokenDone(void* data, xdg_activation_token_v1* token, const char* text) {
    static_cast<TokenLauncher*>(data)->launch(text);
    xdg_activation_token_v1_destroy(token);
}

// The token is set only in the child's environment; the launcher's own stays unchanged.
void TokenLauncher::launch(const char* token) {
    fProgram = fork();
    if (fProgram == 0) {
        setenv("XDG_ACTIVATION_TOKEN", token, 1);
        std::vector<char*> arguments;
        for (auto& argument : fCommand) {
            arguments.push_back(argument.data());
        }
        arguments.push_back(nullptr);
        execvp(arguments.front(), arguments.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which later prints "ended 127".
        _exit(127);
    }
    std::printf(fProgram > 0 ? "started\n" : "not started\n");
    // Flushed at once, so that a reader on a pipe sees the line while the launcher still runs.
    std::fflush(stdout);
}

void TokenLauncher::reapTheProgram() {
    int status = 0;
    // Without the first check, waitpid would take -1 to mean any child. WNOHANG makes it return 0
    // while the program runs, so the event loop is not held up.
    if (fProgram <= 0 || waitpid(fProgram, &status, WNOHANG) != fProgram) {
        return;
    }
    // Makes later passes of the loop return early, so the end is reported once. A program ended by
    // a signal is printed as "ended -1".
    fProgram = -1;
    std::printf("ended %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fflush(stdout);
}

} // namespace skyloom::test
