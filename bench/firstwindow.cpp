// Runs a program and times, from outside it, its first window: from the
// moment before the launch until the window manager lists a window of the
// program's title and X reports it viewable, and until the program first
// draws into it (X's DAMAGE extension): a program may map its window before
// it has drawn anything, and what it leaves to its first paint is then not
// in the first time. Then it asks the window to close, as the window
// manager's close does, and waits for the program.
//   Usage: firstwindow TITLE PROGRAM [ARGUMENT...]
// Prints "VIEWABLE-MS DRAWN-MS PEAK-KILOBYTES CPU-MILLISECONDS" (the
// program's peak resident memory, and its processor time over the whole run,
// which a busy machine disturbs less than the times to the window) on
// stdout; exits 1 when no such window comes within 10 s or the program
// fails. It returns once the window manager has let the window go, so that
// the next launch does not meet it still busy with this one.
//
// Driven by X events rather than by polling, so that the measure is late
// only by an event's delivery and takes no processor from the program.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Free
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template<typename Reply> using Owned = std::unique_ptr<Reply, Free>;

struct Disconnect
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

class Display
{
public:
    Display()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
        m_clientList = atom("_NET_CLIENT_LIST");
        m_protocols = atom("WM_PROTOCOLS");
        m_deleteWindow = atom("WM_DELETE_WINDOW");
        m_utf8String = atom("UTF8_STRING");
        m_netWmName = atom("_NET_WM_NAME");
        const xcb_query_extension_reply_t *damage
            = xcb_get_extension_data(m_connection.get(), &xcb_damage_id);
        if (!damage || !damage->present)
            return;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            m_connection.get(), xcb_damage_query_version(m_connection.get(), 1, 1), nullptr));
        watch(m_root, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }

    bool ok() const { return !xcb_connection_has_error(m_connection.get()) && m_damageEvent; }
    int fd() const { return xcb_get_file_descriptor(m_connection.get()); }

    // Drains the events that came, and tells whether there were any: any of
    // them may have changed the answer. Replies read from the connection
    // queue the events that came before them, so the queue is drained before
    // the connection is waited on.
    bool drainQueued() { return drain(xcb_poll_for_queued_event); }
    bool drain() { return drain(xcb_poll_for_event); }

    // The listed window of that title that is viewable now. A listed window
    // not yet viewable is watched, so that its mapping wakes the caller.
    bool listed(xcb_window_t window)
    {
        const std::vector<xcb_window_t> windows = clients();
        return std::find(windows.cbegin(), windows.cend(), window) != windows.cend();
    }

    std::optional<xcb_window_t> viewable(const std::string &title)
    {
        for (const xcb_window_t window : clients()) {
            if (m_watched.insert(window).second)
                watch(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
            const Owned<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection.get(),
                    xcb_get_window_attributes(m_connection.get(), window), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
                && name(window) == title)
                return window;
        }
        return std::nullopt;
    }

    // When the program first drew into the window, if it has.
    std::optional<Clock::time_point> drawn(xcb_window_t window) const
    {
        const auto found = m_drawn.find(window);
        return found == m_drawn.cend() ? std::nullopt : std::optional(found->second);
    }

    void askToClose(xcb_window_t window)
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_protocols;
        message.data.data32[0] = m_deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection.get(), false, window, XCB_EVENT_MASK_NO_EVENT,
            reinterpret_cast<const char *>(&message));
        xcb_flush(m_connection.get());
    }

private:
    bool drain(xcb_generic_event_t *(*next)(xcb_connection_t *))
    {
        bool any = false;
        while (Owned<xcb_generic_event_t> event {next(m_connection.get())}) {
            any = true;
            take(*event);
        }
        return any;
    }

    // Every new top-level window is watched for drawing from its creation,
    // before it can be mapped and drawn into.
    void take(const xcb_generic_event_t &event)
    {
        const int type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto &created = reinterpret_cast<const xcb_create_notify_event_t &>(event);
            if (created.parent == m_root) {
                xcb_damage_create(m_connection.get(), xcb_generate_id(m_connection.get()),
                    created.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(m_connection.get());
            }
        } else if (type == m_damageEvent) {
            const auto &damage = reinterpret_cast<const xcb_damage_notify_event_t &>(event);
            m_drawn.try_emplace(damage.drawable, Clock::now());
        }
    }

    xcb_atom_t atom(const char *name)
    {
        const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection.get(),
            xcb_intern_atom(m_connection.get(), false, std::strlen(name), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    void watch(xcb_window_t window, uint32_t mask)
    {
        xcb_change_window_attributes(m_connection.get(), window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection.get());
    }

    std::vector<xcb_window_t> clients()
    {
        const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection.get(),
            xcb_get_property(
                m_connection.get(), false, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto *windows
            = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
        return {windows, windows + xcb_get_property_value_length(reply.get()) / 4};
    }

    std::string name(xcb_window_t window)
    {
        const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection.get(),
            xcb_get_property(m_connection.get(), false, window, m_netWmName, m_utf8String, 0, 256),
            nullptr));
        if (!reply)
            return {};
        return {static_cast<const char *>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }

    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    int m_damageEvent = 0;
    std::set<xcb_window_t> m_watched;
    std::map<xcb_window_t, Clock::time_point> m_drawn;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fputs("usage: firstwindow TITLE PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const std::string title = argv[1];
    Display display;
    if (!display.ok()) {
        std::fputs("firstwindow: cannot connect to the X display, or it has no DAMAGE\n", stderr);
        return 1;
    }

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "firstwindow: cannot run %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }
    if (child < 0)
        return 1;

    const Clock::time_point deadline = start + std::chrono::seconds(10);
    std::optional<xcb_window_t> window;
    Clock::time_point shown;
    const auto drawnAt = [&]() -> std::optional<Clock::time_point> {
        if (!window && (window = display.viewable(title)))
            shown = Clock::now();
        return window ? display.drawn(*window) : std::nullopt;
    };
    std::optional<Clock::time_point> drawn;
    while (!(drawn = drawnAt())) {
        if (display.drainQueued())
            continue;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wait {display.fd(), POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) == 0) {
            std::fprintf(stderr, "firstwindow: no window \"%s\" %s within 10 s\n", title.c_str(),
                window ? "drawn" : "shown");
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
            return 1;
        }
        display.drain();
    }
    const auto since = [start](Clock::time_point then) {
        return std::chrono::duration<double, std::milli>(then - start).count();
    };

    display.askToClose(*window);
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "firstwindow: %s failed (status %d)\n", argv[2], status);
        return 1;
    }
    const auto cpu = [](const timeval &time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
    const Clock::time_point gone = Clock::now() + std::chrono::seconds(2);
    while (display.listed(*window) && Clock::now() < gone) {
        if (display.drainQueued())
            continue;
        pollfd wait {display.fd(), POLLIN, 0};
        poll(&wait, 1, 100);
        display.drain();
    }
    std::printf("%.1f %.1f %ld %.1f\n", since(shown), since(*drawn), usage.ru_maxrss,
        cpu(usage.ru_utime) + cpu(usage.ru_stime));
    return 0;
}
