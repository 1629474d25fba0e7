// SPDX-License-Identifier: GPL-3.0-or-later
// When each change to the pixels of an area of a window reached the X server
// (DAMAGE), seen from outside the program that made it, in ns on the steady
// clock:  damage_watch <window> <x> <y> <w> <h>
// Prints "watching" once it watches, and a record a change, {"type": "pixels",
// "at": ns}, once its standard input closes, so that nothing reaches the
// watched program meanwhile.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

int main(int argc, char *argv[])
{
    Display *display = XOpenDisplay(nullptr);
    int eventBase = 0;
    int errorBase = 0;
    if (argc != 6 || !display || !XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::fputs("damage_watch: no X server with DAMAGE, or not <window> <x> <y> <w> <h>\n", stderr);
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 10);
    long area[4] = {0, 0, 0, 0}; // x, y, width, height
    for (int i = 0; i < 4; ++i)
        area[i] = std::strtol(argv[i + 2], nullptr, 10);
    // Raw rectangles: an event for every change, none to acknowledge.
    const Damage damage = XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);
    std::puts("watching");
    std::fflush(stdout);

    std::vector<std::int64_t> stamps;
    stamps.reserve(1 << 16);
    pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (XPending(display) == 0 && poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            break;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        bool changed = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const auto &rect = reinterpret_cast<const XDamageNotifyEvent &>(event).area;
            changed |= rect.x < area[0] + area[2] && area[0] < rect.x + rect.width && rect.y < area[1] + area[3]
                       && area[1] < rect.y + rect.height;
        }
        if (changed)
            stamps.push_back(std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec);
    }
    for (const std::int64_t stamp : stamps)
        std::printf("{\"type\": \"pixels\", \"at\": %lld}\n", static_cast<long long>(stamp));
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    return 0;
}
