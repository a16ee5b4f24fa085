// SPDX-License-Identifier: MIT
// The window front end (SDL2): the picture as the adapter renders it, at
// 4:3 with nearest-neighbour scaling, keys with their PC scan codes, the
// first gamepad or joystick on the game port.  The window is open while the
// program's picture mode is set; in text mode the console output is on
// standard output, and keys typed into the terminal reach the program then.
#include "host/frontend/window.h"

#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/frontend/frontend.h"
#include "host/frontend/overlay.h"
#include "host/frontend/pad_keys.h"
#include "host/frontend/terminal.h"
#include "host/frontend/window_fit.h"
#include "host/frontend/window_keys.h"
#include "host/libs/sdl.h"
#include "host/output/snapshot.h"
#include "host/output/sound_setup.h"
#include "host/run/input.h"
#include "host/run/session.h"
#include "machine/renderer.h"
#include "window_icon.h"

namespace host {

namespace window {

// The file of the window's connection to its display, or -1 where there is
// none to watch (Wayland).
int DisplayFd(SDL_Window* window);
// From now on, X errors about a window that is gone (destroyed by another
// program, such as `xdotool windowclose`) no longer end the process as
// Xlib's handler would: WindowLost answers true once one has come, and the
// window is to be left alone.
void WatchDisplay(SDL_Window* window);
bool WindowLost();
// SDL_DestroyWindow; for a window that is gone, the errors of destroying it
// are waited for while they are still taken so.
void DestroyWindow(SDL_Window* window);
// Without a window manager nobody carries out SDL's fullscreen requests:
// the window itself is then moved and sized to the whole display, or back to
// `windowed` (answers whether it did that).
bool FollowWithoutWindowManager(SDL_Window* window, const Rect& windowed);
// From now on the loss of the connection to the X server (the server ended,
// the client killed) does not end the process as Xlib's handler would:
// when it comes inside Guarded, the rest of what Guarded runs is left out
// and Guarded answers false; ConnectionLost answers true from then on, and
// no call of SDL's video may follow.
void WatchConnection();
bool ConnectionLost();

namespace {

// Where Xlib's handler of a lost connection goes back to: the innermost
// Guarded that runs.  Xlib does not let the handler return to the call that
// found the connection gone, and the whole call of SDL's is given up with
// it; the frames left out hold nothing that would have to be destroyed.
// Only the thread that runs the Guarded is taken back to it.
sigjmp_buf g_guardPoint;
std::atomic<bool> g_guarded{false};
pthread_t g_guardThread;

template <typename F>
bool Guarded(F&& f) {
    if (ConnectionLost()) return false;
    if (g_guarded) {
        f();
        return true;
    }
    if (sigsetjmp(g_guardPoint, 0) != 0) {
        g_guarded = false;
        return false;
    }
    g_guardThread = pthread_self();
    g_guarded = true;
    f();
    g_guarded = false;
    return true;
}

// Whether Xlib's handler, called on this thread, is to go back to Guarded.
bool InGuarded() { return g_guarded && pthread_equal(g_guardThread, pthread_self()); }

}  // namespace

Rect FitPicture(int w, int h, Scaling scaling) {
    if (w <= 0 || h <= 0) return {};
    if (scaling == Scaling::Integer) {
        // The tallest whole pixel height whose nearest width fits.
        for (int py = h / kPictureH; py >= 1; --py) {
            const int px = std::max(1, (py * 5 + 3) / 6);
            if (px * kPictureW > w) continue;
            const int pw = px * kPictureW, ph = py * kPictureH;
            return {(w - pw) / 2, (h - ph) / 2, pw, ph};
        }
    }
    const int pw = std::min(w, h * 4 / 3), ph = std::min(h, pw * 3 / 4);
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

namespace {

// SDL's keys, by their places (the scancodes), and the PC keys they are;
// what a PC key gives is the machine's (machine/keyboard.h).
constexpr machine::HostKeyPlace<SDL_Scancode> kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, machine::PcKey::Esc},
    {SDL_SCANCODE_1, machine::PcKey::Digit1},
    {SDL_SCANCODE_2, machine::PcKey::Digit2},
    {SDL_SCANCODE_3, machine::PcKey::Digit3},
    {SDL_SCANCODE_4, machine::PcKey::Digit4},
    {SDL_SCANCODE_5, machine::PcKey::Digit5},
    {SDL_SCANCODE_6, machine::PcKey::Digit6},
    {SDL_SCANCODE_7, machine::PcKey::Digit7},
    {SDL_SCANCODE_8, machine::PcKey::Digit8},
    {SDL_SCANCODE_9, machine::PcKey::Digit9},
    {SDL_SCANCODE_0, machine::PcKey::Digit0},
    {SDL_SCANCODE_MINUS, machine::PcKey::Minus},
    {SDL_SCANCODE_EQUALS, machine::PcKey::Equals},
    {SDL_SCANCODE_BACKSPACE, machine::PcKey::Backspace},
    {SDL_SCANCODE_TAB, machine::PcKey::Tab},
    {SDL_SCANCODE_Q, machine::PcKey::Q},
    {SDL_SCANCODE_W, machine::PcKey::W},
    {SDL_SCANCODE_E, machine::PcKey::E},
    {SDL_SCANCODE_R, machine::PcKey::R},
    {SDL_SCANCODE_T, machine::PcKey::T},
    {SDL_SCANCODE_Y, machine::PcKey::Y},
    {SDL_SCANCODE_U, machine::PcKey::U},
    {SDL_SCANCODE_I, machine::PcKey::I},
    {SDL_SCANCODE_O, machine::PcKey::O},
    {SDL_SCANCODE_P, machine::PcKey::P},
    {SDL_SCANCODE_LEFTBRACKET, machine::PcKey::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, machine::PcKey::RightBracket},
    {SDL_SCANCODE_RETURN, machine::PcKey::Enter},
    {SDL_SCANCODE_A, machine::PcKey::A},
    {SDL_SCANCODE_S, machine::PcKey::S},
    {SDL_SCANCODE_D, machine::PcKey::D},
    {SDL_SCANCODE_F, machine::PcKey::F},
    {SDL_SCANCODE_G, machine::PcKey::G},
    {SDL_SCANCODE_H, machine::PcKey::H},
    {SDL_SCANCODE_J, machine::PcKey::J},
    {SDL_SCANCODE_K, machine::PcKey::K},
    {SDL_SCANCODE_L, machine::PcKey::L},
    {SDL_SCANCODE_SEMICOLON, machine::PcKey::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, machine::PcKey::Apostrophe},
    {SDL_SCANCODE_GRAVE, machine::PcKey::Grave},
    {SDL_SCANCODE_BACKSLASH, machine::PcKey::Backslash},
    {SDL_SCANCODE_Z, machine::PcKey::Z},
    {SDL_SCANCODE_X, machine::PcKey::X},
    {SDL_SCANCODE_C, machine::PcKey::C},
    {SDL_SCANCODE_V, machine::PcKey::V},
    {SDL_SCANCODE_B, machine::PcKey::B},
    {SDL_SCANCODE_N, machine::PcKey::N},
    {SDL_SCANCODE_M, machine::PcKey::M},
    {SDL_SCANCODE_COMMA, machine::PcKey::Comma},
    {SDL_SCANCODE_PERIOD, machine::PcKey::Period},
    {SDL_SCANCODE_SLASH, machine::PcKey::Slash},
    {SDL_SCANCODE_KP_MULTIPLY, machine::PcKey::KpMultiply},
    {SDL_SCANCODE_SPACE, machine::PcKey::Space},
    {SDL_SCANCODE_F1, machine::PcKey::F1},
    {SDL_SCANCODE_F2, machine::PcKey::F2},
    {SDL_SCANCODE_F3, machine::PcKey::F3},
    {SDL_SCANCODE_F4, machine::PcKey::F4},
    {SDL_SCANCODE_F5, machine::PcKey::F5},
    {SDL_SCANCODE_F6, machine::PcKey::F6},
    {SDL_SCANCODE_F7, machine::PcKey::F7},
    {SDL_SCANCODE_F8, machine::PcKey::F8},
    {SDL_SCANCODE_F9, machine::PcKey::F9},
    {SDL_SCANCODE_F10, machine::PcKey::F10},
    {SDL_SCANCODE_KP_7, machine::PcKey::Kp7},
    {SDL_SCANCODE_KP_8, machine::PcKey::Kp8},
    {SDL_SCANCODE_KP_9, machine::PcKey::Kp9},
    {SDL_SCANCODE_KP_MINUS, machine::PcKey::KpMinus},
    {SDL_SCANCODE_KP_4, machine::PcKey::Kp4},
    {SDL_SCANCODE_KP_5, machine::PcKey::Kp5},
    {SDL_SCANCODE_KP_6, machine::PcKey::Kp6},
    {SDL_SCANCODE_KP_PLUS, machine::PcKey::KpPlus},
    {SDL_SCANCODE_KP_1, machine::PcKey::Kp1},
    {SDL_SCANCODE_KP_2, machine::PcKey::Kp2},
    {SDL_SCANCODE_KP_3, machine::PcKey::Kp3},
    {SDL_SCANCODE_KP_0, machine::PcKey::Kp0},
    {SDL_SCANCODE_KP_PERIOD, machine::PcKey::KpPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, machine::PcKey::NonUsBackslash},
    {SDL_SCANCODE_KP_ENTER, machine::PcKey::KpEnter},
    {SDL_SCANCODE_KP_DIVIDE, machine::PcKey::KpDivide},
    {SDL_SCANCODE_HOME, machine::PcKey::Home},
    {SDL_SCANCODE_UP, machine::PcKey::Up},
    {SDL_SCANCODE_PAGEUP, machine::PcKey::PageUp},
    {SDL_SCANCODE_LEFT, machine::PcKey::Left},
    {SDL_SCANCODE_RIGHT, machine::PcKey::Right},
    {SDL_SCANCODE_END, machine::PcKey::End},
    {SDL_SCANCODE_DOWN, machine::PcKey::Down},
    {SDL_SCANCODE_PAGEDOWN, machine::PcKey::PageDown},
    {SDL_SCANCODE_INSERT, machine::PcKey::Insert},
    {SDL_SCANCODE_DELETE, machine::PcKey::Delete},
};

PcKey Key(const std::string& name, uint8_t scan) {
    const auto code = machine::KeyByName(name);
    if (!code) return {};
    return {KeyAction::Key, name, {code->ch != 0 ? scan : code->scan, code->ch}};
}

}  // namespace

PcKey PcKeyFor(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    const bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL, alt = mod & (KMOD_ALT | KMOD_MODE);
    if (scancode == SDL_SCANCODE_F11) return {KeyAction::Fullscreen, "", {}};
    if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
        return {KeyAction::Fullscreen, "", {}};
    if (scancode == SDL_SCANCODE_F12) return {KeyAction::Snapshot, "", {}};
    if (scancode == SDL_SCANCODE_PAUSE)
        return ctrl ? PcKey{KeyAction::Break, "Ctrl-Break", {}} : PcKey{KeyAction::Pause, "", {}};
    if (alt && (scancode == SDL_SCANCODE_MINUS || scancode == SDL_SCANCODE_KP_MINUS))
        return {KeyAction::VolumeDown, "", {}};
    if (alt && (scancode == SDL_SCANCODE_EQUALS || scancode == SDL_SCANCODE_KP_PLUS))
        return {KeyAction::VolumeUp, "", {}};
    if (alt || (mod & KMOD_GUI)) return {};
    const bool letter = sym >= SDLK_a && sym <= SDLK_z;
    if (ctrl) {
        // Of the Ctrl keys only Ctrl-C means something to the program.
        if (sym == SDLK_c || (!letter && scancode == SDL_SCANCODE_C))
            return Key("Ctrl-C", machine::PlaceOf(machine::PcKey::C).scan);
        return {};
    }
    const machine::KeyPlace* place = machine::PlaceOf(kSdlKeys, scancode);
    if (letter || (place && place->plain && place->plain[0] >= 'a' && place->plain[0] <= 'z' && !place->plain[1])) {
        // A letter: the layout's, or the US keyboard's at this place when the
        // layout puts something else there.
        const char lower = letter ? static_cast<char>(sym) : place->plain[0];
        const bool upper = shift != ((mod & KMOD_CAPS) != 0);
        const char c = upper ? static_cast<char>(lower - 'a' + 'A') : lower;
        const uint8_t scan = place ? place->scan : machine::KeyForChar(c)->scan;
        return Key(std::string(1, c), scan);
    }
    if (!place) return {};
    const bool second = place->block == machine::KeyBlock::Keypad ? shift != ((mod & KMOD_NUM) != 0) : shift;
    const char* name = second ? place->shifted : place->plain;
    if (!name) return {};
    return Key(name, place->scan);
}

std::optional<BoundKey> BoundKeyFor(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod) {
    if (mod & (KMOD_CTRL | KMOD_GUI)) return std::nullopt;
    const bool alt = mod & (KMOD_ALT | KMOD_MODE);
    if (scancode == SDL_SCANCODE_F11) return BoundKey{false, kKeyF11, alt};
    if (scancode == SDL_SCANCODE_F12) return BoundKey{false, kKeyF12, alt};
    if (scancode == SDL_SCANCODE_PAUSE) return BoundKey{false, kKeyPause, alt};
    // A letter is the layout's, as the key gives it.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const char letter = static_cast<char>(sym);
        if (const auto key = KeyOfScriptName(std::string_view(&letter, 1))) return BoundKey{false, key->code, alt};
    }
    for (const auto& k : kSdlKeys)
        if (k.key == scancode) return KeyOf(k.pc, alt);
    return std::nullopt;
}

namespace {

constexpr Uint32 kSticks = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

void SetHints() {
    // The session catches SIGINT and SIGTERM itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The stick works in text mode too, when no window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A software renderer draws straight into the window's shared-memory
    // image, not through an OpenGL context of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The window's class is the desktop entry's name, zubi.desktop.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", "zubi");
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", "zubi");
    // Without a Wayland display SDL is not to try one: the Wayland library
    // writes its own complaint to standard error when it finds none.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland == nullptr || *wayland == 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
}

// The eater, as on the desktop's icon.
void SetIcon(SDL_Window* window) {
    static_assert(sizeof kWindowIcon == kWindowIconSize * kWindowIconSize * sizeof(Uint32));
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Uint32*>(kWindowIcon), kWindowIconSize, kWindowIconSize, 32,
                                           kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

// Whether the renderer's OpenGL is drawn by the processor (Mesa's llvmpipe,
// softpipe or swrast, as on a machine without a graphics card).  Its many
// threads then cost far more to scale one small picture than SDL's own
// software renderer does.
bool OpenGlInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    return SDL_strstr(text, "llvmpipe") || SDL_strstr(text, "softpipe") || SDL_strstr(text, "Software Rasterizer") ||
           SDL_strstr(text, "swrast");
}

// Whether the machine has a graphics device for OpenGL to draw with.  Without
// one, OpenGL would be drawn by the processor (Mesa's llvmpipe): a large
// library and a thread for every core are loaded only to find that out, and
// SDL's own software renderer costs far less.  So the window chooses its
// renderer before it makes an OpenGL context.
bool GraphicsDevicePresent() {
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("card") || name.starts_with("renderD")) return true;
    }
    return false;
}

int Axis(int value) { return std::clamp(value * 1000 / 32767, -1000, 1000); }

class WindowFrontEnd final : public FrontEnd {
public:
    WindowFrontEnd(const Options& o, machine::Machine& m)
        : o_(o), m_(m), fullscreen_(o.fullscreen), padKeys_(o.bindings, JoySwitchGiven(o.commandTail)) {
        if (::isatty(0)) keys_ = term::KeyDecoder::ForTerminal(0);
        if (keys_) keys_->Bind(o.bindings);
        // The window is there as soon as the run starts, black until the
        // program shows its first picture.
        early_ = true;
        if (!Guarded([&] { Open(); })) LoseConnection();
        if (!window_) early_ = false;
        // Without joystick support the window works all the same.
        sticks_ = SDL_InitSubSystem(kSticks) == 0;
        if (sticks_) OpenStick();
    }
    ~WindowFrontEnd() override { Shutdown(); }

    void Poll() override {
        if (done_) return;
        // SDL's event pump costs more than anything else here: it runs at
        // most every few milliseconds, and at once when a wait saw the
        // display's connection wake up or a present may have queued events.
        const uint64_t now = machine::MonotonicNow();
        if ((mustPump_ || now - lastPump_ >= kPumpNs) && !Guarded([&] { Pump(now); })) LoseConnection();
        if (keys_) {
            keys_->Take(events_);
            if (const int steps = keys_->TakeVolumeSteps()) {
                const int volume = ChangeVolume(m_, steps);
                if (!Guarded([&] { ShowVolume(volume); })) LoseConnection();
            }
            for (const InputEvent& ev : events_) Deliver(m_, ev);
            events_.clear();
            if (keys_->TakePause()) m_.keyboard().Pause();
        }
    }

    void Frame() override {
        if (!Guarded([&] { Draw(); })) LoseConnection();
    }

    // While no sound plays as it happens the window shows at most 30
    // pictures a second (the title's lights run 15 a second), a wake-up each.
    uint64_t PaceSlotNs() const override { return 1000000000 / 30; }

    bool WaitUntil(uint64_t deadlineNs) override {
        // Without the display's connection nothing of SDL's is called: the
        // wait is for the terminal's keys alone.
        if (connectionLost_) return Wait(deadlineNs);
        bool answer = true;
        if (!Guarded([&] { answer = Wait(deadlineNs); })) LoseConnection();
        return answer;
    }

    void Shutdown() override {
        if (done_) return;
        done_ = true;
        // Without its connection SDL's video is left as it is: every call
        // of it would go to the connection that is gone.
        if (!Guarded([&] {
                Close();
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
            }))
            LoseConnection();
        CloseStick();
        if (keys_) keys_->Stop();
        if (sticks_) SDL_QuitSubSystem(kSticks);
    }

private:
    static constexpr uint64_t kPumpNs = 4000000;
    static constexpr uint64_t kVolumeTitleNs = 2000000000;
    uint64_t titleUntil_ = 0;  // when the title shows the volume, when it goes back

    // The connection to the display is gone: so is the window, without a
    // call to SDL; the rest of the run goes on without a picture and leaves
    // as the window's close button leaves it.
    void LoseConnection() {
        if (connectionLost_) return;
        connectionLost_ = lost_ = true;
        window_ = nullptr;
        renderer_ = nullptr;
        texture_ = nullptr;
        displayFd_ = -1;
        focusHeld_ = false;
        Message("the connection to the display is lost: leaving as the window's close button does");
        m_.RequestLeave();
    }

    void Draw() {
        if (done_ || !m_.display) return;  // nothing to show before an adapter is there
        if (window_ && WindowLost()) {
            // Another program has destroyed it: as its close button.
            if (!lost_) m_.RequestLeave();
            lost_ = true;
        }
        if (lost_) return;
        const bool active = m_.display->GraphicsActive();
        if (early_) {
            if (!active) return;  // still black: the program shows no picture yet
            early_ = false;
            Reveal();
        }
        if (active && !window_ && !failed_) Open();
        else if (!active && window_) Close();
        if (!window_) return;
        if (titleUntil_ != 0 && machine::MonotonicNow() >= titleUntil_) {
            SDL_SetWindowTitle(window_, "ZUBI ZUBI");
            titleUntil_ = 0;
        }
        if (m_.display->Changed() || !texture_ || rerender_) {
            // Only the lines that changed go to the texture; a new texture
            // or a new renderer takes the whole picture.
            int first = 0, last = -1;
            const bool changed = m_.display->RenderChanged(picture_, first, last);
            if (!texture_ || rerender_ || textureW_ != picture_.width || textureH_ != picture_.height) {
                first = 0;
                last = picture_.height - 1;
            } else if (!changed) {
                last = -1;
            }
            rerender_ = false;
            Upload(first, last);
        }
        // A sign that comes, fades or goes is shown at once; while one
        // stands, the window is drawn whole, so that the parts of the
        // picture that changed do not cover it.
        const Sign sign = signs_.At(machine::MonotonicNow());
        if (sign.kind != shownSign_.kind || sign.alpha != shownSign_.alpha || sign.volume != shownSign_.volume)
            present_ = true;
        if (presentChanged_ && shownSign_.kind != Sign::Kind::None) present_ = true;
        if (present_ || presentChanged_) Present();
    }

    bool Wait(uint64_t deadlineNs) {
        if (done_) return false;
        const uint64_t now = machine::MonotonicNow();
        if (deadlineNs <= now) return true;
        if (window_ && displayFd_ < 0) {
            // No connection to watch (Wayland): SDL waits, in whole
            // milliseconds rounded up, as waking early would spin.
            const int ms = static_cast<int>((deadlineNs - now + 999999) / 1000000);
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, ms)) {
                Handle(e);
                mustPump_ = true;  // and the rest at the next Poll
            }
            return true;
        }
        if (mustPump_ && !connectionLost_) Pump(now);
        pollfd fds[2];
        nfds_t n = 0;
        if (window_) fds[n++] = {displayFd_, POLLIN, 0};
        const int keysFd = keys_ ? keys_->WaitFd() : -1;
        if (keysFd >= 0) fds[n++] = {keysFd, POLLIN, 0};
        if (n == 0) return false;  // nothing to wake up for: the machine sleeps
        const uint64_t until = keys_ ? keys_->WakeBy(deadlineNs) : deadlineNs;
        if (until <= now) return true;
        const timespec ts{static_cast<time_t>((until - now) / 1000000000u),
                          static_cast<long>((until - now) % 1000000000u)};
        if (::ppoll(fds, n, &ts, nullptr) > 0) {
            if (window_ && fds[0].revents) Pump(machine::MonotonicNow());
            if (keysFd >= 0 && fds[n - 1].revents) keys_->InputWaiting();
        }
        return true;
    }

    void Pump(uint64_t now) {
        lastPump_ = now;
        mustPump_ = false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        ReadStick();
        ShowPause();
    }

    // The title says when the game is paused.
    void ShowPause() {
        const bool paused = m_.Paused();
        signs_.Pause(!paused      ? Sign::Kind::None
                     : focusHeld_ ? Sign::Kind::FocusPaused
                                  : Sign::Kind::Paused,
                     machine::MonotonicNow());
        if (!window_ || paused == titlePaused_) return;
        titlePaused_ = paused;
        SDL_SetWindowTitle(window_, paused ? "ZUBI ZUBI (paused)" : "ZUBI ZUBI");
    }

    void Handle(const SDL_Event& e) {
        // The black window's keys, focus and close button take effect when
        // the first picture is there, as they would in a window that opened
        // with it.
        if (early_ && (e.type == SDL_QUIT || e.type == SDL_KEYDOWN || e.type == SDL_WINDOWEVENT)) {
            held_.push_back(e);
            return;
        }
        switch (e.type) {
            case SDL_QUIT: m_.RequestLeave(); break;  // the window was closed: leave as ESC leaves
            case SDL_KEYDOWN: OnKey(e.key); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    present_ = true;
                // Away from the window the game waits for the player.  Only
                // the open window's focus counts: a window that is destroyed
                // loses its focus after it is gone, and nothing could give
                // it back.
                if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) break;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && o_.pauseUnfocused) Hold(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Hold(false);
                break;
            case SDL_JOYDEVICEADDED:
                if (!stick_) OpenStick();
                break;
            case SDL_JOYDEVICEREMOVED:
                if (stick_ && e.jdevice.which == SDL_JoystickInstanceID(stick_)) {
                    CloseStick();
                    OpenStick();
                }
                break;
            default: break;
        }
    }

    // The focus pause: the machine holds while the window is without the
    // focus, and never longer than the window is open.
    void Hold(bool on) {
        m_.Hold(on);
        focusHeld_ = on && m_.Paused();
    }

    void OnKey(const SDL_KeyboardEvent& k) {
        // Keys that reach the window while the focus pause holds go nowhere,
        // as the key that ends the Pause key's pause does: none of them is
        // acted on once the player is back.
        if (focusHeld_ && m_.Paused()) return;
        // What the window does itself comes after the key is gone: a call
        // to SDL may be left half done when the display's connection is lost.
        WindowAction(DeliverKey(k), k.repeat);
    }

    void WindowAction(KeyAction action, bool repeat) {
        switch (action) {
            case KeyAction::Fullscreen:
                if (!repeat) ToggleFullscreen();
                break;
            case KeyAction::Snapshot:
                if (!repeat) Snapshot();
                break;
            case KeyAction::VolumeDown: ShowVolume(ChangeVolume(m_, -1)); break;
            case KeyAction::VolumeUp: ShowVolume(ChangeVolume(m_, 1)); break;
            default: break;
        }
    }

    // Does what a bound key or a button does: gives the machine the PC key
    // of a game action, or answers what the window is to do.
    KeyAction Act(Action a, bool repeat) {
        if (const char* key = ActionKey(a)) {
            if (const auto e = ParseEvent(key)) Deliver(m_, *e);
            return KeyAction::None;
        }
        switch (a) {
            case Action::Pause:
                if (!repeat) m_.keyboard().Pause();
                return KeyAction::None;
            case Action::Fullscreen: return KeyAction::Fullscreen;
            case Action::Picture: return KeyAction::Snapshot;
            case Action::VolumeDown: return KeyAction::VolumeDown;
            case Action::VolumeUp: return KeyAction::VolumeUp;
            default: return KeyAction::None;
        }
    }

    // Gives the machine what the key means to it; answers what the key
    // asks of the window (KeyAction::None when nothing).
    KeyAction DeliverKey(const SDL_KeyboardEvent& k) {
        if (const auto bound = BoundKeyFor(k.keysym.scancode, k.keysym.sym, k.keysym.mod))
            if (const auto action = o_.bindings.Find(*bound)) return Act(*action, k.repeat);
        const PcKey key = PcKeyFor(k.keysym.scancode, k.keysym.sym, k.keysym.mod);
        switch (key.action) {
            case KeyAction::Key: {
                // Held keys repeat as the host's keyboard repeats them.
                InputEvent e;
                e.kind = InputEvent::Kind::Key;
                e.name = key.name;
                e.key = key.code;
                Deliver(m_, e);
                return KeyAction::None;
            }
            case KeyAction::Break: {
                if (k.repeat) return KeyAction::None;
                InputEvent e;
                e.kind = InputEvent::Kind::CtrlBreak;
                e.name = key.name;
                Deliver(m_, e);
                return KeyAction::None;
            }
            case KeyAction::Pause:
                if (!k.repeat) m_.keyboard().Pause();
                return KeyAction::None;
            default: return key.action;
        }
    }

    // The volume stands in the window's title for a moment.
    void ShowVolume(int volume) {
        signs_.Volume(volume, machine::MonotonicNow());
        if (!window_) return;
        char title[48];
        std::snprintf(title, sizeof title, "ZUBI ZUBI - volume %d%%", volume);
        SDL_SetWindowTitle(window_, title);
        titleUntil_ = machine::MonotonicNow() + kVolumeTitleNs;
    }

    // ---- the window

    // The picture's size at 4:3, the window's size for scale 1.
    void AspectSize(int& w, int& h) const {
        w = picture_.width > 0 ? picture_.width : 640;
        h = w * 3 / 4;
    }

    // The window's size for the picture: the scale asked for, else the
    // largest that fits the screen.
    void FitSize(int& w, int& h) {
        int lw, lh;
        AspectSize(lw, lh);
        w = lw;
        h = lh;
        if (o_.scale > 0) {
            w = lw * o_.scale;
            h = lh * o_.scale;
        } else {
            // Fit the screen: the largest whole multiple, or a part of it on
            // a screen smaller than one picture.
            SDL_Rect r{0, 0, 1024, 768};
            SDL_GetDisplayUsableBounds(0, &r);
            const int fitW = r.w * 9 / 10, fitH = r.h * 9 / 10;
            const int k = std::min(fitW / lw, fitH / lh);
            if (k >= 1) {
                w = lw * k;
                h = lh * k;
            } else {
                h = std::min(fitH, fitW * 3 / 4);
                w = h * 4 / 3;
            }
        }
    }

    void Open() {
        SetHints();
        // The black window opened at the start has no picture to size it by.
        if (!early_ && m_.display) m_.display->Render(picture_);
        int w, h;
        FitSize(w, h);
        openedW_ = w;
        openedH_ = h;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_ = SDL_CreateWindow("ZUBI ZUBI", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (window_) SetIcon(window_);
        if (window_ && !softwareGl_ && (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || GraphicsDevicePresent()))
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && OpenGlInSoftware(renderer_)) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            softwareGl_ = true;  // the next window goes to the software renderer at once
        }
        if (!renderer_ && window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        SDL_RendererInfo info{};
        software_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            Message(std::string("cannot open the window: ") + SDL_GetError());
            Close();
            failed_ = true;  // go on without a picture
            return;
        }
        if (fullscreen_) {
            windowed_ = {(SDL_WINDOWPOS_CENTERED), (SDL_WINDOWPOS_CENTERED), w, h};
            FollowWithoutWindowManager(window_, windowed_);
        }
        SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
        WatchDisplay(window_);
        titlePaused_ = false;
        displayFd_ = DisplayFd(window_);
        mustPump_ = true;
        if (early_) {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderPresent(renderer_);
            return;
        }
        Upload(0, picture_.height - 1);
    }

    // The black window takes the first picture: sized for it as a window
    // opened with it would be, and with what happened to it meanwhile.
    void Reveal() {
        if (!window_) return;
        m_.display->Render(picture_);
        int w, h;
        FitSize(w, h);
        if (!fullscreen_ && (w != openedW_ || h != openedH_)) {
            SDL_SetWindowSize(window_, w, h);
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        if (fullscreen_) windowed_ = {(SDL_WINDOWPOS_CENTERED), (SDL_WINDOWPOS_CENTERED), w, h};
        rerender_ = true;
        mustPump_ = true;
        std::vector<SDL_Event> held;
        held.swap(held_);
        for (const SDL_Event& e : held) Handle(e);
    }

    void Close() {
        if (window_) Hold(false);  // a focus that is gone holds nothing
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        displayFd_ = -1;
    }

    // Lines `first` to `last` of the picture to the texture.
    void Upload(int first, int last) {
        if (!renderer_ || picture_.width <= 0 || picture_.height <= 0) return;
        if (!texture_ || textureW_ != picture_.width || textureH_ != picture_.height) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture_.width,
                                         picture_.height);
            shown_.clear();
            textureW_ = picture_.width;
            textureH_ = picture_.height;
        }
        if (!texture_ || first > last) return;
        const size_t size = picture_.pixels.size();
        if (software_ && shown_.size() == size && !present_) {
            // The software renderer draws again only the parts that changed.
            if (FindChanges(first, last)) presentChanged_ = true;
            return;
        }
        const SDL_Rect lines{0, first, picture_.width, last - first + 1};
        SDL_UpdateTexture(texture_, &lines, picture_.pixels.data() + static_cast<size_t>(first) * picture_.width,
                          picture_.width * 4);
        if (software_) shown_ = picture_.pixels;
        present_ = true;
    }

    // Compares lines `first` to `last` of the picture with what the texture
    // holds, in tiles of kTileW x kTileH pixels: the changed tiles go to the
    // texture, and to changed_ as rectangles (runs of tiles along a row, one
    // below the other where they are as wide).  Answers whether any changed.
    bool FindChanges(int first, int last) {
        const int pw = picture_.width, ph = picture_.height;
        const int across = std::min((pw + kTileW - 1) / kTileW, kMostTiles);
        // The adapter's renderer says which lines it scanned again: the others
        // need no comparison.
        const auto* renderer = dynamic_cast<const machine::Renderer*>(m_.display);
        const std::vector<uint8_t>* scanned = renderer ? &renderer->ScannedLines() : nullptr;
        if (scanned && scanned->size() != static_cast<size_t>(ph)) scanned = nullptr;
        bool any = false;
        for (int ty = first / kTileH; ty <= last / kTileH; ++ty) {
            const int y0 = std::max(first, ty * kTileH), y1 = std::min({last + 1, (ty + 1) * kTileH, ph});
            std::array<bool, kMostTiles> dirty{};
            bool row = false;
            for (int y = y0; y < y1; ++y) {
                const uint32_t* now = picture_.pixels.data() + static_cast<size_t>(y) * pw;
                uint32_t* was = shown_.data() + static_cast<size_t>(y) * pw;
                if (scanned && !(*scanned)[static_cast<size_t>(y)]) continue;
                if (std::memcmp(now, was, sizeof(uint32_t) * pw) == 0) continue;
                for (int t = 0; t < across; ++t) {
                    const int x0 = t * kTileW;
                    const int w = t == across - 1 ? pw - x0 : std::min(kTileW, pw - x0);
                    if (dirty[t] || std::memcmp(now + x0, was + x0, sizeof(uint32_t) * w) != 0) dirty[t] = row = true;
                }
                std::memcpy(was, now, sizeof(uint32_t) * pw);
            }
            if (!row) continue;
            any = true;
            for (int t = 0; t < across;) {
                if (!dirty[t]) {
                    ++t;
                    continue;
                }
                int end = t;
                while (end < across && dirty[end]) ++end;
                const int x0 = t * kTileW, x1 = end == across ? pw : end * kTileW;
                const SDL_Rect r{x0, ty * kTileH, x1 - x0, std::min((ty + 1) * kTileH, ph) - ty * kTileH};
                SDL_UpdateTexture(texture_, &r,
                                  picture_.pixels.data() + static_cast<size_t>(r.y) * pw + static_cast<size_t>(r.x),
                                  pw * 4);
                SDL_Rect* below = changed_.empty() ? nullptr : &changed_.back();
                if (below && below->x == r.x && below->w == r.w && below->y + below->h == r.y) below->h += r.h;
                else changed_.push_back(r);
                t = end;
            }
        }
        return any;
    }

    void Present() {
        if (!present_ && presentChanged_ && texture_) {
            PresentChanged();
            return;
        }
        present_ = false;
        presentChanged_ = false;
        changed_.clear();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // The drawable as it is now, whatever the last toggle or resize did.
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
        const Rect r = FitPicture(w, h, o_.scaling);
        const SDL_Rect to{r.x, r.y, r.w, r.h};
        SDL_Surface* surface = software_ ? WindowImage() : nullptr;
        if (surface) {
            SDL_RenderFlush(renderer_);
            ScaleInto(surface, r, {0, 0, picture_.width, picture_.height});
        } else if (texture_) {
            SDL_RenderCopy(renderer_, texture_, nullptr, &to);
        }
        DrawSign(r);
        SDL_RenderPresent(renderer_);
        mustPump_ = true;  // the display's answers may have brought events along
    }

    // The sign over the picture: on the window alone, never in the picture.
    void DrawSign(const Rect& picture) {
        shownSign_ = signs_.At(machine::MonotonicNow());
        const std::vector<Rect> rects = SignRects(shownSign_, picture);
        if (rects.empty()) return;
        SDL_SetRenderDrawBlendMode(renderer_, shownSign_.alpha < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        const auto alpha = static_cast<Uint8>(shownSign_.alpha);
        for (size_t i = 0; i < rects.size(); ++i) {
            const uint32_t rgb = i == 0 ? kSignBox : kSignInk;
            SDL_SetRenderDrawColor(renderer_, rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, alpha);
            const SDL_Rect to{rects[i].x, rects[i].y, rects[i].w, rects[i].h};
            SDL_RenderFillRect(renderer_, &to);
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }

    // The software renderer draws straight into the window's image, which
    // keeps what it was given: only the parts of the picture that changed
    // are scaled into it again and sent to the display.
    void PresentChanged() {
        presentChanged_ = false;
        SDL_Surface* surface = WindowImage();
        if (!surface) {
            present_ = true;
            Present();
            return;
        }
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
        const Rect r = FitPicture(w, h, o_.scaling);
        SDL_RenderFlush(renderer_);
        shownRects_.clear();
        for (const SDL_Rect& c : changed_) {
            const SDL_Rect to = ScaleInto(surface, r, c);
            if (to.w > 0 && to.h > 0) shownRects_.push_back(to);
        }
        changed_.clear();
        if (!shownRects_.empty())
            SDL_UpdateWindowSurfaceRects(window_, shownRects_.data(), static_cast<int>(shownRects_.size()));
        mustPump_ = true;
    }

    // The window's own image, where the software renderer draws, when its
    // pixels are as the picture's (32 bits, red, green, blue); else null,
    // and the renderer scales the texture instead.
    SDL_Surface* WindowImage() {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s || !s->format || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000 ||
            s->format->Gmask != 0xFF00 || s->format->Bmask != 0xFF || SDL_MUSTLOCK(s))
            return nullptr;
        return s;
    }

    // The part `part` of the picture, scaled into the window's image where
    // the picture stands (r), nearest pixel: the window's pixel (x, y) there
    // shows the picture's ((x - r.x) * width / r.w, (y - r.y) * height /
    // r.h), for a part as for the whole, so that a part drawn again meets
    // what is around it without a seam.  Answers the window's rectangle.
    SDL_Rect ScaleInto(SDL_Surface* s, const Rect& r, const SDL_Rect& part) {
        const int pw = picture_.width, ph = picture_.height;
        if (pw <= 0 || ph <= 0 || r.w <= 0 || r.h <= 0) return {};
        // The window's pixels x with part.x <= (x - r.x) * pw / r.w < part.x + part.w.
        const auto from = [](int p, int size, int scaled) {
            return static_cast<int>((static_cast<int64_t>(p) * scaled + size - 1) / size);
        };
        const int x0 = std::max(r.x + from(part.x, pw, r.w), 0);
        const int x1 = std::min(r.x + from(part.x + part.w, pw, r.w), s->w);
        const int y0 = std::max(r.y + from(part.y, ph, r.h), 0);
        const int y1 = std::min(r.y + from(part.y + part.h, ph, r.h), s->h);
        if (x0 >= x1 || y0 >= y1) return {};
        columns_.resize(static_cast<size_t>(x1 - x0));
        for (int x = x0; x < x1; ++x)
            columns_[static_cast<size_t>(x - x0)] = static_cast<int>(static_cast<int64_t>(x - r.x) * pw / r.w);
        int lastRow = -1;
        uint32_t* last = nullptr;
        for (int y = y0; y < y1; ++y) {
            const int sy = static_cast<int>(static_cast<int64_t>(y - r.y) * ph / r.h);
            auto* out =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch) + x0;
            if (sy == lastRow && last) {
                std::memcpy(out, last, sizeof(uint32_t) * static_cast<size_t>(x1 - x0));
            } else {
                const uint32_t* in = picture_.pixels.data() + static_cast<size_t>(sy) * pw;
                for (size_t i = 0; i < columns_.size(); ++i) out[i] = in[columns_[i]];
            }
            lastRow = sy;
            last = out;
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void ToggleFullscreen() {
        fullscreen_ = !fullscreen_;
        if (!window_) return;
        if (fullscreen_) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        }
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        FollowWithoutWindowManager(window_, windowed_);
        SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
        present_ = true;
        mustPump_ = true;
    }

    // F12: the picture as displayed, as the first free zubi-NNNN.png of the
    // game directory.
    void Snapshot() {
        const std::string dir = o_.gameDir.empty() ? "." : o_.gameDir;
        for (int n = 1; n <= 9999; ++n) {
            char file[32];
            std::snprintf(file, sizeof file, "zubi-%04d.png", n);
            const std::string name = dir == "." ? std::string(file) : dir + "/" + file;
            if (::access(name.c_str(), F_OK) == 0) continue;
            std::error_code error;
            const std::string path = std::filesystem::absolute(name, error).string();
            Message((SavePng(m_, name) ? "saved " : "cannot save ") + (error ? name : path));
            // Saving rendered the picture: a change it took in is still to be shown.
            rerender_ = true;
            return;
        }
    }

    // ---- the stick: the first game controller or joystick

    void OpenStick() {
        for (int i = 0; i < SDL_NumJoysticks() && !stick_; ++i) {
            if (SDL_IsGameController(i)) {
                pad_ = SDL_GameControllerOpen(i);
                if (pad_) stick_ = SDL_GameControllerGetJoystick(pad_);
            } else {
                stick_ = SDL_JoystickOpen(i);
            }
        }
        ReadStick();
    }

    void CloseStick() {
        if (pad_) SDL_GameControllerClose(pad_);
        else if (stick_) SDL_JoystickClose(stick_);
        pad_ = nullptr;
        stick_ = nullptr;
    }

    void ReadStick() {
        machine::StickState s;
        PadState pad;
        if (stick_) {
            s.connected = true;
            if (pad_) {
                s.x = Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
                s.y = Axis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
                // The pad's cross steers as the stick does.
                if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) s.x = -1000;
                if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) s.x = 1000;
                if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP)) s.y = -1000;
                if (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) s.y = 1000;
                constexpr SDL_GameControllerButton kButtons[] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                                 SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
                for (int b = 0; b < 4; ++b)
                    if (SDL_GameControllerGetButton(pad_, kButtons[b])) s.buttons |= static_cast<uint8_t>(1 << b);
                for (int b = 0; b < kPadButtons; ++b)
                    if (SDL_GameControllerGetButton(pad_, static_cast<SDL_GameControllerButton>(b)))
                        pad.buttons |= 1u << b;
                pad.x = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX);
                pad.y = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY);
            } else {
                if (SDL_JoystickNumAxes(stick_) > 0) s.x = Axis(SDL_JoystickGetAxis(stick_, 0));
                if (SDL_JoystickNumAxes(stick_) > 1) s.y = Axis(SDL_JoystickGetAxis(stick_, 1));
                for (int b = 0; b < std::min(4, SDL_JoystickNumButtons(stick_)); ++b)
                    if (SDL_JoystickGetButton(stick_, b)) s.buttons |= static_cast<uint8_t>(1 << b);
                // A joystick without a game controller's mapping: its
                // buttons in their order, its first hat as the cross.
                for (int b = 0; b < std::min(kPadButtons, SDL_JoystickNumButtons(stick_)); ++b)
                    if (SDL_JoystickGetButton(stick_, b)) pad.buttons |= 1u << b;
                if (SDL_JoystickNumHats(stick_) > 0) {
                    const Uint8 hat = SDL_JoystickGetHat(stick_, 0);
                    const auto bit = [](PadButton b) { return 1u << static_cast<int>(b); };
                    if (hat & SDL_HAT_UP) pad.buttons |= bit(PadButton::DpadUp);
                    if (hat & SDL_HAT_DOWN) pad.buttons |= bit(PadButton::DpadDown);
                    if (hat & SDL_HAT_LEFT) pad.buttons |= bit(PadButton::DpadLeft);
                    if (hat & SDL_HAT_RIGHT) pad.buttons |= bit(PadButton::DpadRight);
                }
                if (SDL_JoystickNumAxes(stick_) > 1) {
                    pad.x = SDL_JoystickGetAxis(stick_, 0);
                    pad.y = SDL_JoystickGetAxis(stick_, 1);
                }
            }
        }
        PadActions(pad);
        if (s.connected == stickState_.connected && s.x == stickState_.x && s.y == stickState_.y &&
            s.buttons == stickState_.buttons)
            return;
        stickState_ = s;
        DeliverStick(m_, s.connected, s.x, s.y, s.buttons);
    }

    // The pad's buttons and stick as keys; not while the focus pause
    // holds, as the keyboard's.
    void PadActions(const PadState& pad) {
        padActions_.clear();
        padKeys_.Update(pad, padActions_);
        if (focusHeld_ && m_.Paused()) return;
        for (const Action a : padActions_) WindowAction(Act(a, false), false);
    }

    const Options& o_;
    machine::Machine& m_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    machine::Picture picture_;
    bool fullscreen_;
    bool present_ = false;         // the whole window is to be drawn
    bool presentChanged_ = false;  // the parts of the picture in changed_ are
    bool software_ = false;        // the renderer is SDL's software renderer
    std::vector<uint32_t> shown_;  // the picture as the texture holds it (software only)
    std::vector<SDL_Rect> changed_, shownRects_;
    std::vector<int> columns_;  // the picture's column of each window column scaled into
    static constexpr int kTileW = 16, kTileH = 4, kMostTiles = 64;
    bool failed_ = false;
    bool softwareGl_ = false;  // OpenGL here is drawn by the processor
    bool done_ = false;
    bool sticks_ = false;
    int displayFd_ = -1;  // the connection to the X server, while the window is open
    uint64_t lastPump_ = 0;
    bool mustPump_ = false;
    bool rerender_ = false;
    bool lost_ = false;              // the window is gone: nothing more is done with it
    bool titlePaused_ = false;       // the title says "paused"
    bool early_ = false;             // the window is black: no picture was shown yet
    std::vector<SDL_Event> held_;    // what happened to the black window
    int openedW_ = 0, openedH_ = 0;  // the size the window was opened at
    bool focusHeld_ = false;         // the machine holds for the window's lost focus
    bool connectionLost_ = false;    // the display's: nothing of SDL's video is called
    Rect windowed_;                  // the window's place before fullscreen
    SDL_GameController* pad_ = nullptr;
    SDL_Joystick* stick_ = nullptr;
    machine::StickState stickState_;  // as last delivered
    std::unique_ptr<term::KeyDecoder> keys_;
    std::vector<InputEvent> events_;
    PadKeys padKeys_;
    std::vector<Action> padActions_;
    Signs signs_;
    Sign shownSign_;  // as the last present drew it
};

}  // namespace

}  // namespace window

namespace {
// SDL's video, opened when the display was found to answer, for the window.
bool g_videoOpen = false;
}  // namespace

bool DisplayNamed() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}

const std::string& NoWindowReason() {
    static const std::string reason = []() -> std::string {
        const char* x = std::getenv("DISPLAY");
        if (!DisplayNamed()) return "no display is named (DISPLAY is not set)";
        if (!libs::Have(libs::Lib::Sdl)) return "cannot load " + libs::WhyNot(libs::Lib::Sdl);
        const std::string where =
            x && *x ? std::string("display ") + x : std::string("Wayland display ") + std::getenv("WAYLAND_DISPLAY");
        window::SetHints();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return "cannot open " + where;
        // When the display cannot be reached SDL falls back to drivers that
        // draw into memory: a window there is open on nothing.
        std::string why;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
            const char* asked = std::getenv("SDL_VIDEODRIVER");
            why = asked && SDL_strcasecmp(asked, driver) == 0
                      ? std::string("SDL's ") + driver + " video driver shows nothing"
                      : "cannot open " + where;
        }
        // A display that answers keeps SDL's video open for the window that
        // follows: starting it again would cost as much once more.
        if (why.empty()) g_videoOpen = true;
        else SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return why;
    }();
    return reason;
}

bool WindowAvailable() { return NoWindowReason().empty(); }

std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const Options& options, machine::Machine& m) {
    if (!WindowAvailable()) return nullptr;
    // The window takes over the video that was opened to find the display;
    // a second window opens it again.
    const bool open = std::exchange(g_videoOpen, false);
    window::SetHints();
    if (!open && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "zubi: %s\n", SDL_GetError());
        return nullptr;
    }
    window::WatchConnection();
    return std::make_unique<window::WindowFrontEnd>(options, m);
}

}  // namespace host

// Last in the file: the X11 headers that SDL_syswm.h brings define macros
// (None, Bool, Status ...) that would clash with the names above.
#include "host/libs/x11.h"

int host::window::DisplayFd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

#if defined(SDL_VIDEO_DRIVER_X11) && defined(ZUBI_X11)

namespace {

bool g_windowLost = false;
XErrorHandler g_previousXErrors = nullptr;

int OnXError(Display* display, XErrorEvent* e) {
    // A window destroyed from outside: the requests on it fail with
    // BadWindow, what is drawn into it with BadDrawable, and whatever else
    // fails afterwards follows from it.
    if (e->error_code == BadWindow || e->error_code == BadDrawable) g_windowLost = true;
    if (g_windowLost) return 0;
    return g_previousXErrors ? g_previousXErrors(display, e) : 0;
}

std::atomic<bool> g_connectionLost{false};

// Xlib's handler of a lost connection may not return to the call that
// found it gone: the innermost Guarded takes the run back.  A loss outside
// every Guarded (on another thread, say) is answered by the exit handler,
// where there is one.
int OnConnectionLost(Display*) {
    g_connectionLost = true;
    if (host::window::InGuarded()) siglongjmp(host::window::g_guardPoint, 1);
    return 0;
}

#if defined(ZUBI_X11_IO_EXIT)
// Xlib then gives up the call and every later one on this connection.
void OnConnectionLostExit(Display*, void*) {}
#endif

}  // namespace

void host::window::WatchDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Over SDL's own handler, which hands on what it does not take.
    const XErrorHandler previous = XSetErrorHandler(&OnXError);
    if (previous != &OnXError) g_previousXErrors = previous;
#if defined(ZUBI_X11_IO_EXIT)
    XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionLostExit, nullptr);
#endif
}

bool host::window::WindowLost() { return g_windowLost; }

void host::window::DestroyWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display* display = g_windowLost && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11
                           ? info.info.x11.display
                           : nullptr;
    SDL_DestroyWindow(window);
    if (display) XSync(display, False);
}

void host::window::WatchConnection() { XSetIOErrorHandler(&OnConnectionLost); }
bool host::window::ConnectionLost() { return g_connectionLost; }

#else

void host::window::WatchConnection() {}
bool host::window::ConnectionLost() { return false; }
void host::window::WatchDisplay(SDL_Window*) {}
bool host::window::WindowLost() { return false; }
void host::window::DestroyWindow(SDL_Window* window) { SDL_DestroyWindow(window); }

#endif
bool host::window::FollowWithoutWindowManager(SDL_Window* window, const Rect& windowed) {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(ZUBI_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // A window manager holds the selection WM_Sn of its screen.
    char name[16];
    std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display));
    if (XGetSelectionOwner(display, XInternAtom(display, name, False)) != 0) return false;
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
        // Windowed again: SDL sizes a window itself.
        SDL_SetWindowSize(window, windowed.w, windowed.h);
        SDL_SetWindowPosition(window, windowed.x, windowed.y);
        return true;
    }
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &r) != 0) return false;
    XMoveResizeWindow(display, info.info.x11.window, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    XRaiseWindow(display, info.info.x11.window);
    XFlush(display);
    return true;
#else
    (void)window;
    (void)windowed;
    return false;
#endif
}
