// SPDX-License-Identifier: MIT
// An X server of a test's own (Xvfb), and what a window manager or a
// player does to a window on it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hardening {

// An X server of the test's own: Xvfb on a display number it finds free
// itself (tests run at the same time each get their own).
class XServer {
public:
    explicit XServer(const char* screen = "1024x768x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        name_ = ":" + number;
        display_ = XOpenDisplay(name_.c_str());
        // A window that goes away while a test looks at it (the program
        // ended, a window manager took it over) is no reason to end the
        // test: the request only fails.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XServer() {
        if (wm_ > 0) {
            ::kill(wm_, SIGTERM);
            ::waitpid(wm_, nullptr, 0);
        }
        if (display_) XCloseDisplay(display_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Display* display() const { return display_; }
    const std::string& name() const { return name_; }

    // Asks the window called `title` to close, as a window manager does when
    // its close button is pressed.  Answers false while there is none.
    bool Close(const char* title) {
        const Window w = Find(DefaultRootWindow(display_), title);
        if (!w) return false;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
        return true;
    }

    // Destroys the window called `title` from this connection, as
    // `xdotool windowclose` does.  Answers false while there is none.
    bool Destroy(const char* title) {
        const Window w = Find(DefaultRootWindow(display_), title);
        if (!w) return false;
        XDestroyWindow(display_, w);
        XSync(display_, False);
        return true;
    }

    // Ends the X server, as at the end of a desktop session: every client
    // loses its connection.  Nothing more is asked of the server after it.
    void End() {
        // This connection is closed first: once the server is gone, Xlib
        // would end this process too.
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    // Kills the connection of the program that made `w`, as
    // `xdotool windowkill` does.
    void KillClient(Window w) {
        XKillClient(display_, w);
        XSync(display_, False);
    }

    // The window called `title`, or 0.
    Window Find(const char* title) { return Find(DefaultRootWindow(display_), title); }
    std::string Title(Window w) {
        char* name = nullptr;
        std::string t;
        if (XFetchName(display_, w, &name) && name) {
            t = name;
            XFree(name);
        }
        return t;
    }
    // Gives `w` the input focus, or takes it away to the root window.
    void Focus(Window w) {
        XSetInputFocus(display_, w ? w : DefaultRootWindow(display_), RevertToNone, CurrentTime);
        XFlush(display_);
    }
    // Presses and releases the key of `keysym` in `w`.
    void Key(Window w, KeySym keysym) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display_;
            e.xkey.window = w;
            e.xkey.root = DefaultRootWindow(display_);
            e.xkey.keycode = XKeysymToKeycode(display_, keysym);
            e.xkey.same_screen = True;
            e.xkey.time = CurrentTime;
            XSendEvent(display_, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
        }
        XFlush(display_);
    }

    // Starts openbox as the window manager; false where there is none.
    bool StartWindowManager() {
        wm_ = ::fork();
        if (wm_ == 0) {
            ::setenv("DISPLAY", name_.c_str(), 1);
            ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const Atom selection = XInternAtom(display_, "WM_S0", False);
        for (int i = 0; i < 100; ++i) {
            if (XGetSelectionOwner(display_, selection) != 0) return true;
            int status = 0;
            if (::waitpid(wm_, &status, WNOHANG) == wm_) break;
            ::usleep(50000);
        }
        return false;
    }

    // What `w` shows, 0xRRGGBB row by row, with its size.
    struct Image {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    };
    Image Grab(Window w) {
        Image out;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a)) return out;
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return out;
        out.w = a.width;
        out.h = a.height;
        out.pixels.resize(static_cast<size_t>(out.w) * out.h);
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x)
                out.pixels[static_cast<size_t>(y) * out.w + x] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        return out;
    }
    void MoveResize(Window w, int x, int y, int width, int height) {
        XMoveResizeWindow(display_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFlush(display_);
    }

    // A digest of what `w` shows.
    uint64_t Picture(Window w) {
        const Image image = Grab(w);
        uint64_t h = 1469598103934665603ull;
        for (uint32_t p : image.pixels) h = (h ^ p) * 1099511628211ull;
        return h;
    }

private:
    Window Find(Window w, const char* title) {
        char* name = nullptr;
        if (XFetchName(display_, w, &name) && name) {
            const bool match = std::string(name) == title;
            XFree(name);
            if (match) return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(display_, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) found = Find(children[i], title);
            if (children) XFree(children);
        }
        return found;
    }

    std::string name_;
    pid_t pid_ = -1;
    pid_t wm_ = -1;
    Display* display_ = nullptr;
};

}  // namespace hardening
