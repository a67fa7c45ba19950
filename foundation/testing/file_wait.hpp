#pragma once
// For tests: wait until a file that another process writes holds a text. The wait is woken by the file
// system's change notifications (inotify on the file's directory), never by polling with sleeps.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "foundation/files/unique_descriptor.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace foundation::testing {

// True once `path` exists and holds `text` (any content when `text` is empty); false when `limit`
// passes first. The file's directory must exist already; the file may appear later, by rename too.
inline bool waitForFileContaining(const std::filesystem::path& path, std::string_view text,
                                  std::chrono::milliseconds limit) {
  const UniqueDescriptor changes(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!changes.isOpen()) throw std::runtime_error("inotify_init1 failed");
  // Watching starts before the first look, so no change falls between the two.
  if (::inotify_add_watch(changes.get(), path.parent_path().c_str(),
                          IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    throw std::runtime_error("cannot watch " + path.parent_path().string());
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored) && readTestFile(path).find(text) != std::string_view::npos) return true;
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) return false;
    pollfd entry{changes.get(), POLLIN, 0};
    (void)::poll(&entry, 1, static_cast<int>(std::min<std::chrono::milliseconds::rep>(remaining.count(), INT_MAX)));
    std::array<char, 4096> events{};
    while (::read(changes.get(), events.data(), events.size()) > 0) {
    }
  }
}

}  // namespace foundation::testing
