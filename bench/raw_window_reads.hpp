#pragma once
// The floor of reading windows' records from the X server: the requests the desktop layer makes for each
// window (geometry, origin, attributes, frame extents, states, types, opacity, owner), sent on a bare
// XCB connection all at once and every reply read, nothing decoded. The owner is read as _NET_WM_PID,
// one request as the desktop layer's client-ID query is.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace wayfern::bench {

class RawWindowReads {
 public:
  explicit RawWindowReads(const std::string& display);
  ~RawWindowReads();
  RawWindowReads(const RawWindowReads&) = delete;
  RawWindowReads& operator=(const RawWindowReads&) = delete;

  // Microseconds of one pass over `windows`; with titles, each window's _NET_WM_NAME as well.
  double microsecondsOf(std::span<const std::uint32_t> windows, bool withTitles);
  // Microseconds of the window manager's client list read, then one pass with titles over its windows.
  double clientListMicroseconds();

 private:
  std::vector<std::uint32_t> clientList();

  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
  std::vector<std::uint32_t> atoms_;
};

}  // namespace wayfern::bench
