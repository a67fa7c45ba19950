#pragma once
// For GTK display tests: a desktop session of the test program's own with GTK opened on it (the X11
// backend and the cairo renderer), never on the display the program was started with. GTK opens one
// display per process, so a program starts one such session and keeps it until its tests end.
#include <gtk/gtk.h>

#include <cstdlib>

#include "platform/desktop/testing/desktop_session.hpp"

namespace platform::testing {

inline std::expected<std::unique_ptr<DesktopSession>, std::string> startGtkDesktopSession(DesktopSessionOptions options) {
  auto session = DesktopSession::start(options);
  if (!session) return session;
  ::setenv("DISPLAY", (*session)->displayName().c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("GSK_RENDERER", "cairo", 1);
  gtk_init();
  return session;
}

}  // namespace platform::testing
