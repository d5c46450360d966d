#pragma once
// Asking an X server for its XInput extension, for the listeners that read its events.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace torvane::platform::input {

// The extension's opcode and minor version of 2 (asking for 2.2); an empty text when it has
// version 2, else why not.
inline std::string queryXInput2(xcb_connection_t* conn, std::uint8_t* opcode, int* minor) {
    const auto* xi = xcb_get_extension_data(conn, &xcb_input_id);
    if (!xi || !xi->present) {
        return "the X server has no XInput extension";
    }
    *opcode = xi->major_opcode;
    auto* version =
        xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 2), nullptr);
    const bool xi2 = version && version->major_version >= 2;
    *minor = xi2 ? (version->major_version > 2 ? 99 : version->minor_version) : 0;
    free(version);
    return xi2 ? std::string() : "the X server's XInput extension is older than version 2";
}

} // namespace torvane::platform::input
