#include "bench/raw_window_reads.hpp"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace wayfern::bench {
namespace {

// The properties read of every window, in order; the title last.
constexpr const char* kRawAtomNames[] = {"_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS",        "_NET_WM_STATE",
                                         "WM_STATE",           "_NET_WM_WINDOW_TYPE",       "_NET_WM_WINDOW_OPACITY",
                                         "_NET_WM_PID",        "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME",
                                         "UTF8_STRING"};
enum RawAtom { frameExtents, gtkFrameExtents, state, wmState, type, opacity, pid, clientListStacking, name, utf8 };

double rawMicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

RawWindowReads::RawWindowReads(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
  if (xcb_connection_has_error(connection_)) throw std::runtime_error("cannot connect to display " + display);
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  for (const char* atomName : kRawAtomNames) {
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(atomName)), atomName),
        nullptr);
    atoms_.push_back(reply ? reply->atom : XCB_NONE);
    std::free(reply);
  }
}

RawWindowReads::~RawWindowReads() { xcb_disconnect(connection_); }

double RawWindowReads::microsecondsOf(std::span<const std::uint32_t> windows, bool withTitles) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<unsigned int> cookies;
  const auto property = [&](xcb_window_t window, RawAtom atom, xcb_atom_t kind, std::uint32_t length) {
    cookies.push_back(xcb_get_property(connection_, 0, window, atoms_[atom], kind, 0, length).sequence);
  };
  for (const xcb_window_t window : windows) {
    cookies.push_back(xcb_get_geometry(connection_, window).sequence);
    cookies.push_back(xcb_translate_coordinates(connection_, window, root_, 0, 0).sequence);
    cookies.push_back(xcb_get_window_attributes(connection_, window).sequence);
    property(window, frameExtents, XCB_ATOM_CARDINAL, 4);
    property(window, gtkFrameExtents, XCB_ATOM_CARDINAL, 4);
    property(window, state, XCB_ATOM_ATOM, 64);
    property(window, wmState, atoms_[wmState], 2);
    property(window, type, XCB_ATOM_ATOM, 64);
    property(window, opacity, XCB_ATOM_CARDINAL, 1);
    property(window, pid, XCB_ATOM_CARDINAL, 1);
    if (withTitles) property(window, name, atoms_[utf8], 1024);
  }
  xcb_flush(connection_);
  for (const unsigned int sequence : cookies) {
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(connection_, sequence, &error));
    std::free(error);
  }
  return rawMicrosecondsSince(start);
}

std::vector<std::uint32_t> RawWindowReads::clientList() {
  auto* reply = xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, atoms_[clientListStacking], XCB_ATOM_WINDOW, 0, 65536),
      nullptr);
  std::vector<std::uint32_t> windows;
  if (reply) {
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    windows.assign(first, first + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return windows;
}

double RawWindowReads::clientListMicroseconds() {
  const auto start = std::chrono::steady_clock::now();
  const auto windows = clientList();
  microsecondsOf(windows, true);
  return rawMicrosecondsSince(start);
}

}  // namespace wayfern::bench
