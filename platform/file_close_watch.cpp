#include "platform/file_close_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace platform {

std::optional<FileCloseWatch> FileCloseWatch::open(const std::filesystem::path& file) {
  foundation::UniqueDescriptor events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!events.isOpen()) return std::nullopt;
  if (::inotify_add_watch(events.get(), file.c_str(), IN_CLOSE | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
    return std::nullopt;
  }
  return FileCloseWatch(std::move(events));
}

void FileCloseWatch::forget() const {
  alignas(inotify_event) std::array<char, 4'096> buffer{};
  while (::read(events_.get(), buffer.data(), buffer.size()) > 0) {
  }
}

}  // namespace platform
