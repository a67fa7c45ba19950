#pragma once
// FileCloseWatch: tells that a file may have been let go. Its descriptor becomes readable once some
// descriptor of the file was closed (as releasing a lock on it and its holder's exit both do), or the
// file was removed or renamed; what came stays readable until `forget`. Inotify on the file itself.
#include <filesystem>
#include <optional>

#include "foundation/files/unique_descriptor.hpp"

namespace platform {

class FileCloseWatch {
 public:
  // Nothing when the file cannot be watched (it does not exist, say).
  static std::optional<FileCloseWatch> open(const std::filesystem::path& file);

  // Readable while an event not yet forgotten is there; wait on a duplicate of it.
  int descriptor() const { return events_.get(); }
  // Drops the events that came so far, such as those of the watcher's own look at the file.
  void forget() const;

 private:
  explicit FileCloseWatch(foundation::UniqueDescriptor events) : events_(std::move(events)) {}

  foundation::UniqueDescriptor events_;
};

}  // namespace platform
