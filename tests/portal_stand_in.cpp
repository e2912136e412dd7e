// A stand-in for the desktop portal's file chooser, on the test's own
// session bus: it writes down each request it is sent, one field a line in
// LOG, and answers as MODE says:
//   answer URI   the request taken, then its Response with "uris": [URI]
//   cancel       the request taken, then its Response 1 (closed)
//   silent       the request never answered
//   refuse       an error for the request, as a portal without a chooser
// It says "ready" on its standard output once it owns the portal's name.
//
//   portal_stand_in LOG MODE [URI]
#include <dbus/dbus.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Declared ahead because the two functions call each other: a variant may hold an array whose
// elements hold further variants.
std::string variant_text(DBusMessageIter* variant);

// An option's value as a line of the log: strings as they are, a byte array
// without its NUL, filters as "label:kind:pattern,kind:pattern".
std::string value_text(DBusMessageIter* it) {
    const int type = dbus_message_iter_get_arg_type(it);
    if (type == DBUS_TYPE_STRING) {
        const char* s = nullptr;
        dbus_message_iter_get_basic(it, &s);
        return s;
    }
    if (type == DBUS_TYPE_BOOLEAN) {
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(it, &b);
        return b ? "true" : "false";
    }
    if (type == DBUS_TYPE_UINT32) {
        dbus_uint32_t u = 0;
        dbus_message_iter_get_basic(it, &u);
        return std::to_string(u);
    }
    // A variant is unwrapped without a mark, so the log shows only the value inside it.
    if (type == DBUS_TYPE_VARIANT) return variant_text(it);
    // Tested before the general array branch, which would turn every byte into "?" and join them
    // with commas. Here the bytes of "/tmp" plus a NUL come out as /tmp.
    if (type == DBUS_TYPE_ARRAY && dbus_message_iter_get_element_type(it) == DBUS_TYPE_BYTE) {
        DBusMessageIter bytes;
        dbus_message_iter_recurse(it, &bytes);
        const char* data = nullptr;
        int n = 0;
        dbus_message_iter_get_fixed_array(&bytes, &data, &n);
        std::string out(data, static_cast<std::size_t>(n));
        // Takes off one trailing NUL at most; an empty array stays an empty string.
        if (!out.empty() && out.back() == '\0') out.pop_back();
        return out;
    }
    if (type == DBUS_TYPE_ARRAY || type == DBUS_TYPE_STRUCT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(it, &inner);
        std::string out;
        // Nested levels differ only by separator. A filter struct holding "Text" and the pairs (0,
        // "*.txt") and (1, "text/plain") becomes Text:0:*.txt,1:text/plain. Separators inside a
        // string are not escaped.
        const char* between = type == DBUS_TYPE_ARRAY ? "," : ":";
        bool first = true;
        // An exhausted iterator reports DBUS_TYPE_INVALID, so an empty array skips the loop and
        // yields an empty string.
        while (dbus_message_iter_get_arg_type(&inner) != DBUS_TYPE_INVALID) {
            if (!first) out += between;
            out += value_text(&inner);
            first = false;
            dbus_message_iter_next(&inner);
        }
        return out;
    }
    // Types without a branch above, such as doubles or object paths, are logged as this mark
    // instead of stopping the request.
    return "?";
}

std::string variant_text(DBusMessageIter* variant) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(variant, &inner);
    return value_text(&inner);
}

void append_string(DBusMessageIter* it, const std::string& text) {
    // libdbus takes a string argument by the address of its pointer, hence the local variable.
    const char* s = text.c_str();
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &s);
}

}  // namespace

// Exits with 2 for too few arguments, 3 without a session bus and 4 when the name is not obtained.
// Otherwise it serves requests one after another until the connection closes.
int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string log = argv[1];
    const std::string mode = argv[2];
    const std::string uri = argc > 3 ? argv[3] : "";
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (bus == nullptr) return 3;
    // Without queueing, a name that already has an owner makes this fail at once rather than leave
    // the program waiting behind that owner.
    if (dbus_bus_request_name(bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        return 4;
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a parent waiting for the line would not
    // see it.
    std::fflush(stdout);
    while (dbus_connection_read_write(bus, -1)) {
        // One read can bring in several messages, so the queue is emptied before blocking again.
        // Each popped message is owned here, and every path below must unref it.
        while (DBusMessage* m = dbus_connection_pop_message(bus)) {
            const bool open =
                dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile");
            const bool save =
                dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile");
            if (!open && !save) {
                dbus_message_unref(m);
                continue;
            }
            // Append mode keeps the entries of earlier requests.
            std::ofstream out(log, std::ios::app);
            out << "method=" << (open ? "OpenFile" : "SaveFile") << "\n";
            DBusMessageIter it;
            dbus_message_iter_init(m, &it);
            out << "parent_window=" << value_text(&it) << "\n";
            dbus_message_iter_next(&it);
            out << "title=" << value_text(&it) << "\n";
            dbus_message_iter_next(&it);
            std::string token;
            DBusMessageIter entries;
            dbus_message_iter_recurse(&it, &entries);
            while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
                DBusMessageIter pair;
                dbus_message_iter_recurse(&entries, &pair);
                const std::string key = value_text(&pair);
                dbus_message_iter_next(&pair);
                const std::string value = value_text(&pair);
                // The token goes into the request's path only and is left out of the log.
                if (key == "handle_token") {
                    token = value;
                } else {
                    out << key << "=" << value << "\n";
                }
                dbus_message_iter_next(&entries);
            }
            // Closed before any answer is sent, so a caller that has its reply finds the whole
            // entry in the log.
            out.close();
            if (mode == "silent") {
                dbus_message_unref(m);
                continue;
            }
            if (mode == "refuse") {
                DBusMessage* refused =
                    dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD, "no file chooser here");
                dbus_connection_send(bus, refused, nullptr);
                dbus_message_unref(refused);
                dbus_message_unref(m);
                continue;
            }
            // The request's path as the portal makes it from the caller and token.
            std::string sender = dbus_message_get_sender(m) + 1;
            // The leading colon of the unique name is already dropped, and dots may not stand in
            // an object path: caller :1.42 with token t1 gets a path ending in /request/1_42/t1.
            for (char& c : sender) {
                if (c == '.') c = '_';
            }
            const std::string handle =
                "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
            DBusMessage* reply = dbus_message_new_method_return(m);
            // Points into handle, which must outlive both the reply and the signal built from it.
            const char* path = handle.c_str();
            dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
            // Queued before the signal on the same connection, so the caller learns the path
            // before the Response arrives on it.
            dbus_connection_send(bus, reply, nullptr);
            dbus_message_unref(reply);

            DBusMessage* response =
                dbus_message_new_signal(path, "org.freedesktop.portal.Request", "Response");
            // Addressed to the caller alone instead of being broadcast.
            dbus_message_set_destination(response, dbus_message_get_sender(m));
            DBusMessageIter args;
            dbus_message_iter_init_append(response, &args);
            // Any mode other than answer that gets this far ends with code 1, an unknown one
            // included.
            const dbus_uint32_t code = mode == "answer" ? 0 : 1;
            dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
            DBusMessageIter results;
            // Opened in every case, so a cancelled request still carries an empty dictionary and
            // the signal keeps its signature.
            dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
            if (mode == "answer") {
                DBusMessageIter pair;
                DBusMessageIter variant;
                DBusMessageIter uris;
                dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &pair);
                append_string(&pair, "uris");
                dbus_message_iter_open_container(&pair, DBUS_TYPE_VARIANT, "as", &variant);
                dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
                append_string(&uris, uri);
                // Containers close from the inside out, each against the parent it was opened on.
                dbus_message_iter_close_container(&variant, &uris);
                dbus_message_iter_close_container(&pair, &variant);
                dbus_message_iter_close_container(&results, &pair);
            }
            dbus_message_iter_close_container(&args, &results);
            dbus_connection_send(bus, response, nullptr);
            dbus_connection_flush(bus);
            dbus_message_unref(response);
            dbus_message_unref(m);
        }
    }
    return 0;
}
