// SPDX-License-Identifier: GPL-3.0-or-later
// The few X calls the windows make themselves, where Qt has no word for what they ask of the
// window manager (staying out of the taskbar, a move with the real button). Only a build with the
// xcb headers has it (ORMIK_HAVE_XCB); it stays out of the other headers, so that xcb's types reach
// only the sources that call X.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ormik::x11 {

// A reply of xcb, which the caller frees.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The program's X connection, or null when it runs on another platform.
xcb_connection_t *connection();

// The atom named `name`, or XCB_ATOM_NONE when the server does not answer.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

} // namespace ormik::x11
