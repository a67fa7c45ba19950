#pragma once
// For tests that check how often a file is opened.
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "foundation/files/unique_descriptor.hpp"

namespace wayfern::testing {

// The kernel's record of which watched files were opened: reading a file cannot go unnoticed, and
// watching changes nothing about the file.
class OpenedFiles {
 public:
  OpenedFiles() : events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!events_.isOpen()) throw std::runtime_error("inotify_init1 failed");
  }

  void watch(const std::filesystem::path& file) {
    // Closes are watched too, only so that a second open is not merged into an open still queued.
    const int watch = ::inotify_add_watch(events_.get(), file.c_str(), IN_OPEN | IN_CLOSE);
    if (watch < 0) throw std::runtime_error("inotify_add_watch failed for " + file.string());
    watched_[watch] = file;
  }

  // The watched files opened since the last call, each as often as it was opened.
  std::multiset<std::filesystem::path> take() {
    std::multiset<std::filesystem::path> opened;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ::ssize_t count = ::read(events_.get(), buffer, sizeof buffer);
      if (count <= 0) return opened;
      for (::ssize_t offset = 0; offset < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        if ((event->mask & IN_OPEN) != 0) opened.insert(watched_.at(event->wd));
        offset += static_cast<::ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  foundation::UniqueDescriptor events_;
  std::map<int, std::filesystem::path> watched_;
};

}  // namespace wayfern::testing
