#pragma once
// For display tests: what another program (xclip) reads from the X CLIPBOARD selection, while the test's
// main loop serves the selection that this process owns.
#include <glib-unix.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/main_loop/testing/main_loop_wait.hpp"

extern char** environ;

namespace platform::testing {

inline std::string readClipboardFromAnotherProcess() {
  using namespace std::chrono_literals;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  auto reader = ChildProcess::spawn("/usr/bin/xclip", {"-o", "-selection", "clipboard"}, environment);
  if (!reader) {
    ADD_FAILURE() << "cannot start xclip";
    return {};
  }
  struct Read {
    std::string text;
    bool ended = false;
  } read;
  const guint watch = g_unix_fd_add(reader->standardOutput(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    [](gint descriptor, GIOCondition, gpointer data) -> gboolean {
                                      auto* reading = static_cast<Read*>(data);
                                      char buffer[4096];
                                      const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
                                      if (count <= 0) {
                                        reading->ended = true;
                                        return G_SOURCE_REMOVE;
                                      }
                                      reading->text.append(buffer, static_cast<std::size_t>(count));
                                      return G_SOURCE_CONTINUE;
                                    },
                                    &read);
  if (!runMainLoopUntil([&] { return read.ended; }, foundation::testing::kWaitLimit)) {
    g_source_remove(watch);
    ADD_FAILURE() << "xclip did not end";
  }
  (void)reader->waitForExit(foundation::testing::kWaitLimit);
  return read.text;
}

}  // namespace platform::testing
