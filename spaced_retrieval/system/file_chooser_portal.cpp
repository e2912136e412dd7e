// The portal's file chooser over the session bus, with libdbus opened at
// run time: the game starts without it, and without a bus or a portal the
// next chooser is asked. The request is taken within CALL_TIMEOUT_MS; the
// chooser it opens is then waited for as zenity's is, until it closes.
#include "system/file_chooser_portal.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace hwirodam {

namespace fs = std::filesystem;

namespace {

// Runs one file choice as a conversation over the session bus. A table of libdbus functions is
// loaded first, then a private connection is opened, the answer's signal is subscribed to, and
// only then is the request written and sent. The method call returns just a request handle; the
// choice itself comes later as a signal, whose first URI is turned into a path. Failures before
// the chooser is up give UNAVAILABLE, the default status, so another chooser can be tried, while
// an answer without a usable file counts as CANCELLED.
constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* CHOOSER = "org.freedesktop.portal.FileChooser";
constexpr const char* REQUEST = "org.freedesktop.portal.Request";
// Room for the bus to start the portal; one that has not taken the request
// by then is taken for none, so a broken one costs seconds, not the game.
constexpr int CALL_TIMEOUT_MS = 5000;
// How often the wait for the chooser's answer looks at the bus.
constexpr int POLL_MS = 250;

// Each pointer takes its type from the header's declaration through decltype, which needs no link
// to the library. The members are usable only after load has returned true.
struct DBus {
    void* library = nullptr;
    decltype(&dbus_error_init) error_init = nullptr;
    decltype(&dbus_error_free) error_free = nullptr;
    decltype(&dbus_connection_open_private) open_private = nullptr;
    decltype(&dbus_connection_close) close = nullptr;
    decltype(&dbus_connection_unref) unref = nullptr;
    decltype(&dbus_connection_set_exit_on_disconnect) set_exit_on_disconnect = nullptr;
    decltype(&dbus_bus_register) bus_register = nullptr;
    decltype(&dbus_bus_get_unique_name) unique_name = nullptr;
    decltype(&dbus_bus_add_match) add_match = nullptr;
    decltype(&dbus_connection_send_with_reply_and_block) call = nullptr;
    decltype(&dbus_connection_read_write) read_write = nullptr;
    decltype(&dbus_connection_pop_message) pop = nullptr;
    decltype(&dbus_message_new_method_call) new_call = nullptr;
    decltype(&dbus_message_unref) message_unref = nullptr;
    decltype(&dbus_message_is_signal) is_signal = nullptr;
    decltype(&dbus_message_get_path) get_path = nullptr;
    decltype(&dbus_message_iter_init) iter_init = nullptr;
    decltype(&dbus_message_iter_init_append) iter_init_append = nullptr;
    decltype(&dbus_message_iter_append_basic) append_basic = nullptr;
    decltype(&dbus_message_iter_append_fixed_array) append_fixed_array = nullptr;
    decltype(&dbus_message_iter_open_container) open_container = nullptr;
    decltype(&dbus_message_iter_close_container) close_container = nullptr;
    decltype(&dbus_message_iter_get_arg_type) arg_type = nullptr;
    decltype(&dbus_message_iter_get_basic) get_basic = nullptr;
    decltype(&dbus_message_iter_recurse) recurse = nullptr;
    decltype(&dbus_message_iter_next) next = nullptr;

    template <typename F>
    bool find(F& target, const char* name) {
        // The library must be open before this runs; load sees to that by testing the handle first
        // in its chain.
        target = reinterpret_cast<F>(dlsym(library, name));
        return target != nullptr;
    }

    bool load() {
        // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a request, and
        // RTLD_LOCAL keeps the library's names out of other libraries' symbol lookup. One missing
        // function makes the whole load fail, so callers never have to test single pointers.
        library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        return library != nullptr && find(error_init, "dbus_error_init") &&
               find(error_free, "dbus_error_free") &&
               find(open_private, "dbus_connection_open_private") &&
               find(close, "dbus_connection_close") && find(unref, "dbus_connection_unref") &&
               find(set_exit_on_disconnect, "dbus_connection_set_exit_on_disconnect") &&
               find(bus_register, "dbus_bus_register") &&
               find(unique_name, "dbus_bus_get_unique_name") &&
               find(add_match, "dbus_bus_add_match") &&
               find(call, "dbus_connection_send_with_reply_and_block") &&
               find(read_write, "dbus_connection_read_write") &&
               find(pop, "dbus_connection_pop_message") &&
               find(new_call, "dbus_message_new_method_call") &&
               find(message_unref, "dbus_message_unref") &&
               find(is_signal, "dbus_message_is_signal") &&
               find(get_path, "dbus_message_get_path") &&
               find(iter_init, "dbus_message_iter_init") &&
               find(iter_init_append, "dbus_message_iter_init_append") &&
               find(append_basic, "dbus_message_iter_append_basic") &&
               find(append_fixed_array, "dbus_message_iter_append_fixed_array") &&
               find(open_container, "dbus_message_iter_open_container") &&
               find(close_container, "dbus_message_iter_close_container") &&
               find(arg_type, "dbus_message_iter_get_arg_type") &&
               find(get_basic, "dbus_message_iter_get_basic") &&
               find(recurse, "dbus_message_iter_recurse") && find(next, "dbus_message_iter_next");
    }
};

// Opened once; the library stays loaded for the process.
const DBus* dbus() {
    // The static initialiser runs once even with several threads, and a failed load is remembered
    // too: later calls get the same null without trying again.
    static DBus* loaded = [] {
        static DBus d;
        return d.load() ? &d : nullptr;
    }();
    return loaded;
}

// A private connection of the chooser's own, closed when it is done.
class Connection {
  public:
    Connection(const DBus& d, const std::string& address) : d_(d) {
        DBusError error;
        d_.error_init(&error);
        // Private, because libdbus forbids closing a shared connection, which other code in the
        // process might be using.
        connection_ = d_.open_private(address.c_str(), &error);
        d_.error_free(&error);
        if (connection_ == nullptr) return;
        // The game must not end when the bus goes away.
        d_.set_exit_on_disconnect(connection_, FALSE);
        d_.error_init(&error);
        // The bus gives a connection its unique name on registration, and request_path needs that
        // name. It also has to come before any other message to the bus.
        if (d_.bus_register(connection_, &error) == FALSE) {
            d_.close(connection_);
            d_.unref(connection_);
            // Null tells get's caller that the connection failed and keeps the destructor from
            // closing it a second time.
            connection_ = nullptr;
        }
        d_.error_free(&error);
    }
    ~Connection() {
        if (connection_ == nullptr) return;
        // A private connection must be closed before its last reference is dropped.
        d_.close(connection_);
        d_.unref(connection_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    DBusConnection* get() const { return connection_; }

    bool add_match(const std::string& rule) const {
        DBusError error;
        d_.error_init(&error);
        d_.add_match(connection_, rule.c_str(), &error);
        // The libdbus function returns nothing; with an error passed in, it waits for the bus's
        // reply, and a set name is the only sign of failure.
        const bool ok = error.name == nullptr;
        d_.error_free(&error);
        return ok;
    }

  private:
    const DBus& d_;
    DBusConnection* connection_ = nullptr;
};

// Owns one reference to a message and drops it on every way out of the scope. A null message is
// allowed, so results can be wrapped first and tested afterwards. Messages made after the
// Connection in the same function are released before it closes.
struct Message {
    const DBus& d;
    DBusMessage* m;
    Message(const DBus& dbus, DBusMessage* message) : d(dbus), m(message) {}
    ~Message() {
        if (m != nullptr) d.message_unref(m);
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
};

// Writes the request's arguments: the window, the title and the options.
class Writer {
  public:
    // Appending starts at the message's top level; the message must outlive the writer, which
    // holds no reference to it.
    Writer(const DBus& d, DBusMessage* m) : d_(d) { d_.iter_init_append(m, &top_); }

    bool string(DBusMessageIter* at, const std::string& text) {
        const char* value = text.c_str();
        // For strings libdbus wants the address of the char pointer, not the pointer itself, and
        // copies the text into the message.
        return d_.append_basic(at, DBUS_TYPE_STRING, &value) != FALSE;
    }
    DBusMessageIter* top() { return &top_; }

    // One a{sv} entry whose value `fill` writes inside a variant of `signature`.
    template <typename Fill>
    bool entry(DBusMessageIter* dict, const char* key, const char* signature, Fill fill) {
        DBusMessageIter pair;
        DBusMessageIter variant;
        // Containers close in the reverse order of opening: the variant into the pair, then the
        // pair into the dictionary. The chain stops at the first failure, and the caller then
        // gives up the whole message.
        return d_.open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &pair) != FALSE &&
               d_.append_basic(&pair, DBUS_TYPE_STRING, &key) != FALSE &&
               d_.open_container(&pair, DBUS_TYPE_VARIANT, signature, &variant) != FALSE &&
               fill(&variant) && d_.close_container(&pair, &variant) != FALSE &&
               d_.close_container(dict, &pair) != FALSE;
    }
    // A path as the portal takes one: its bytes with a NUL at the end.
    bool bytes(DBusMessageIter* at, const std::string& text) {
        DBusMessageIter array;
        std::vector<char> data(text.begin(), text.end());
        // The terminator is part of the array's length: "/a" is sent as three bytes.
        data.push_back('\0');
        const char* start = data.data();
        return d_.open_container(at, DBUS_TYPE_ARRAY, "y", &array) != FALSE &&
               d_.append_fixed_array(&array, DBUS_TYPE_BYTE, &start,
                                     static_cast<int>(data.size())) != FALSE &&
               d_.close_container(at, &array) != FALSE;
    }
    // The game's files only: "*.json", or the JSON type; for a fact's
    // photo, the pictures the game reads, by name and by type.
    bool file_filter(DBusMessageIter* at, bool photo) {
        // The signature "(sa(us))" nests an array of filters, each a label with an array of
        // patterns, each a kind and a text. Only one filter is written, so three iterators are
        // open at once, and each must be closed into its parent.
        DBusMessageIter filters;
        DBusMessageIter filter;
        DBusMessageIter patterns;
        // Kind 0 goes with a file name pattern and kind 1 with a MIME type. It appends to the
        // patterns iterator, so it may run only after the chain below has opened that array.
        const auto pattern = [&](dbus_uint32_t kind, const char* text) {
            DBusMessageIter item;
            return d_.open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &item) != FALSE &&
                   d_.append_basic(&item, DBUS_TYPE_UINT32, &kind) != FALSE &&
                   d_.append_basic(&item, DBUS_TYPE_STRING, &text) != FALSE &&
                   d_.close_container(&patterns, &item) != FALSE;
        };
        const auto photos = [&] {
            return pattern(0, "*.jpg") && pattern(0, "*.jpeg") && pattern(0, "*.png") &&
                   pattern(0, "*.webp") && pattern(1, "image/jpeg") && pattern(1, "image/png") &&
                   pattern(1, "image/webp");
        };
        // The && chain fixes the order of writing as well as stopping on failure; moving a term
        // would change the message's layout.
        return d_.open_container(at, DBUS_TYPE_ARRAY, "(sa(us))", &filters) != FALSE &&
               d_.open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &filter) != FALSE &&
               string(&filter, photo ? "JPEG, PNG, WebP" : "JSON (*.json)") &&
               d_.open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns) != FALSE &&
               (photo ? photos() : pattern(0, "*.json") && pattern(1, "application/json")) &&
               d_.close_container(&filter, &patterns) != FALSE &&
               d_.close_container(&filters, &filter) != FALSE &&
               d_.close_container(at, &filters) != FALSE;
    }

  private:
    const DBus& d_;
    DBusMessageIter top_{};
};

// The request's object path as the portal makes it from our name and token,
// so that its answer is listened for before the request is sent.
std::string request_path(const char* unique_name, const std::string& token) {
    // A unique name of ":1.42" and a token of "hwirodam7" give
    // "/org/freedesktop/portal/desktop/request/1_42/hwirodam7". The colon and dots have to go
    // because an object path element allows only letters, digits and underscores.
    std::string sender = unique_name != nullptr ? unique_name : "";
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    return std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
}

// Narrowed to one request's path, so the bus does not pass on answers meant for other requests.
std::string response_rule(const std::string& path) {
    return std::string("type='signal',interface='") + REQUEST + "',member='Response',path='" +
           path + "'";
}

// The first of the answer's "uris", from its a{sv} of results.
std::string first_uri(const DBus& d, DBusMessageIter* results) {
    // The iterator must already stand on the results, the argument after the response code.
    // Anything but an array yields an empty string, which later fails the URI check.
    if (d.arg_type(results) != DBUS_TYPE_ARRAY) return {};
    DBusMessageIter entries;
    d.recurse(results, &entries);
    while (d.arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter pair;
        d.recurse(&entries, &pair);
        const char* key = nullptr;
        if (d.arg_type(&pair) == DBUS_TYPE_STRING) d.get_basic(&pair, &key);
        // The && order matters: next moves from the key to its value, so it may run only once the
        // key has matched.
        if (key != nullptr && std::string_view(key) == "uris" && d.next(&pair) != FALSE &&
            d.arg_type(&pair) == DBUS_TYPE_VARIANT) {
            DBusMessageIter variant;
            d.recurse(&pair, &variant);
            if (d.arg_type(&variant) != DBUS_TYPE_ARRAY) return {};
            DBusMessageIter uris;
            d.recurse(&variant, &uris);
            // An empty list has no string to read, so it ends here with an empty result.
            if (d.arg_type(&uris) != DBUS_TYPE_STRING) return {};
            const char* uri = nullptr;
            d.get_basic(&uris, &uri);
            return uri != nullptr ? uri : "";
        }
        d.next(&entries);
    }
    return {};
}

// Returns -1 for anything that is not a hex digit, which lets the caller test both halves of an
// escape by sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<fs::path> path_from_file_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = uri[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
            return std::nullopt;
        }
    }
    uri.remove_prefix(scheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path;
    for (std::size_t i = slash; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            path.push_back(uri[i]);
            continue;
        }
        // Both digits must lie inside the text, so a cut-off escape such as "%4" at the end gives
        // -1 and is refused.
        const int high = i + 2 < uri.size() ? hex_digit(uri[i + 1]) : -1;
        const int low = i + 2 < uri.size() ? hex_digit(uri[i + 2]) : -1;
        // "%00" is refused because a NUL would cut the path short wherever it is used as a C
        // string.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // "%20" gives 2 * 16 + 0 = 32, a space. Escapes are decoded byte by byte, so a UTF-8 name
        // spread over several of them comes together again.
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return fs::path(path);
}

std::string session_bus_address() {
    // A variable that is set but empty counts as unset, and the search goes on to the runtime
    // folder.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return address;
    }
    // Where systemd and dbus-broker put the user's bus; libdbus would
    // otherwise try to start a bus of its own for the game.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && *runtime == '/') {
        const std::string socket = std::string(runtime) + "/bus";
        struct stat info {};
        // The path must be a socket owned by this user; a plain file or another user's socket is
        // passed over. With a runtime folder of /run/user/1000 the result is
        // "unix:path=/run/user/1000/bus".
        if (::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
            info.st_uid == ::getuid()) {
            return "unix:path=" + socket;
        }
    }
    return {};
}

ChosenFile choose_file_by_portal(ChooserKind kind, const std::string& title,
                                 const fs::path& suggested, const std::string& parent_window) {
    const std::string address = session_bus_address();
    // The address is looked up first, so the library is not even loaded where there is no bus.
    const DBus* loaded = address.empty() ? nullptr : dbus();
    if (loaded == nullptr) return {};
    const DBus& d = *loaded;
    const Connection bus(d, address);
    if (bus.get() == nullptr) return {};

    // Our token names the request, so its answer is listened for first.
    std::random_device seed;
    // The token ends up as the last element of an object path, so it is made of letters and digits
    // only. The random number keeps successive requests apart.
    const std::string token = "hwirodam" + std::to_string(seed() % 1000000000U);
    std::string handle = request_path(d.unique_name(bus.get()), token);
    // Both matches are in place before the request goes out: a quick answer would otherwise be
    // lost. The second one reports a change of the portal's owner, without which a portal that
    // dies would leave the wait below running.
    if (!bus.add_match(response_rule(handle)) ||
        !bus.add_match(std::string("type='signal',interface='org.freedesktop.DBus',"
                                   "member='NameOwnerChanged',arg0='") +
                       PORTAL + "'")) {
        return {};
    }

    const bool save = kind == ChooserKind::SAVE;
    const Message call(d, d.new_call(PORTAL, PORTAL_PATH, CHOOSER, save ? "SaveFile" : "OpenFile"));
    if (call.m == nullptr) return {};
    Writer w(d, call.m);
    std::error_code ec;
    // For a suggested "/home/u/facts.json" that is not a folder, the chooser opens in "/home/u";
    // an existing folder is used as it is. An empty suggestion sends no folder at all.
    const fs::path folder = suggested.empty()                 ? fs::path()
                            : fs::is_directory(suggested, ec) ? suggested
                                                              : suggested.parent_path();
    const std::string name = suggested.filename().string();
    DBusMessageIter options;
    // The arguments must come in this order: parent window, title, then the dictionary of options,
    // which stays open until the optional entries below are added.
    bool written = w.string(w.top(), parent_window) && w.string(w.top(), title) &&
                   d.open_container(w.top(), DBUS_TYPE_ARRAY, "{sv}", &options) != FALSE &&
                   w.entry(&options, "handle_token", "s",
                           [&](DBusMessageIter* v) { return w.string(v, token); }) &&
                   w.entry(&options, "modal", "b",
                           [&](DBusMessageIter* v) {
                               // libdbus reads a boolean as a 32-bit dbus_bool_t through the
                               // pointer, so a C++ bool would be the wrong size here.
                               const dbus_bool_t yes = TRUE;
                               return d.append_basic(v, DBUS_TYPE_BOOLEAN, &yes) != FALSE;
                           }) &&
                   w.entry(&options, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
                       return w.file_filter(v, kind == ChooserKind::OPEN_PHOTO);
                   });
    if (written && !folder.empty()) {
        written = w.entry(&options, "current_folder", "ay",
                          [&](DBusMessageIter* v) { return w.bytes(v, folder.string()); });
    }
    // The last part of a folder's path is also a filename, so without the directory test
    // "/home/u/Documents" would offer "Documents" as the name to save under.
    if (written && save && !name.empty() && !fs::is_directory(suggested, ec)) {
        written = w.entry(&options, "current_name", "s",
                          [&](DBusMessageIter* v) { return w.string(v, name); });
    }
    if (!written || d.close_container(w.top(), &options) == FALSE) return {};

    DBusError error;
    d.error_init(&error);
    // Blocks until the portal has taken the request, not until the caregiver has chosen. Signals
    // that arrive meanwhile stay queued on the connection for the loop below. An error reply comes
    // back as null, just like a timeout.
    const Message reply(d, d.call(bus.get(), call.m, CALL_TIMEOUT_MS, &error));
    d.error_free(&error);
    // No portal, no chooser in it, or no answer in time: the next chooser.
    if (reply.m == nullptr) return {};
    DBusMessageIter args;
    if (d.iter_init(reply.m, &args) != FALSE && d.arg_type(&args) == DBUS_TYPE_OBJECT_PATH) {
        const char* path = nullptr;
        d.get_basic(&args, &path);
        // An older portal makes the path its own way.
        if (path != nullptr && handle != path) {
            // From here on only this path is accepted, so the loop compares answers against the
            // handle the portal really uses.
            handle = path;
            if (!bus.add_match(response_rule(handle))) return {};
        }
    }

    // The chooser is open: wait for it as for zenity, while the bus and the
    // portal are there.
    for (;;) {
        // FALSE means the connection is gone. The time limit also matters for an answer already
        // queued during the call: it is picked up after one poll at the latest, even if nothing
        // more arrives.
        if (d.read_write(bus.get(), POLL_MS) == FALSE) return {};
        // The queue is emptied before the next wait, since one read can bring in several messages.
        while (DBusMessage* raw = d.pop(bus.get())) {
            const Message m(d, raw);
            if (d.is_signal(m.m, "org.freedesktop.DBus", "NameOwnerChanged") != FALSE) {
                const char* owner = nullptr;
                DBusMessageIter it;
                // The signal carries name, old owner and new owner; two steps lead to the third.
                if (d.iter_init(m.m, &it) != FALSE && d.next(&it) != FALSE &&
                    d.next(&it) != FALSE && d.arg_type(&it) == DBUS_TYPE_STRING) {
                    d.get_basic(&it, &owner);
                }
                // An empty new owner means the portal has left the bus and no answer can come. A
                // non-empty one, as when the portal has just been started, is ignored.
                if (owner != nullptr && *owner == '\0') return {};
                continue;
            }
            const char* path = d.get_path(m.m);
            // Other traffic, such as the bus's own signals to this connection, is dropped here and
            // released by the Message wrapper.
            if (d.is_signal(m.m, REQUEST, "Response") == FALSE || path == nullptr ||
                handle != path) {
                continue;
            }
            DBusMessageIter it;
            dbus_uint32_t response = 2;
            if (d.iter_init(m.m, &it) == FALSE || d.arg_type(&it) != DBUS_TYPE_UINT32) {
                return {ChosenFile::Status::CANCELLED, {}};
            }
            d.get_basic(&it, &response);
            // Steps from the response code to the results, where first_uri expects to start.
            d.next(&it);
            // 1: closed by the caregiver; 2: ended some other way. Neither chose.
            if (response != 0) return {ChosenFile::Status::CANCELLED, {}};
            const std::optional<fs::path> chosen = path_from_file_uri(first_uri(d, &it));
            // A success without a usable local file, such as a URI on another host, ends as
            // CANCELLED, so no second chooser opens after the caregiver has already answered one.
            if (!chosen || chosen->empty()) return {ChosenFile::Status::CANCELLED, {}};
            return {ChosenFile::Status::CHOSEN, *chosen};
        }
    }
}

}  // namespace hwirodam
