#pragma once
// What a child process runs: the file a path names when the child starts, or a file opened before (and
// checked then), which runs as it was opened whatever the path names by then.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "foundation/files/unique_descriptor.hpp"

namespace platform {

class ExecutableFile {
 public:
  // By path, looked up when the child starts. Implicit: a path is what most callers have.
  ExecutableFile(std::filesystem::path path) : path_(std::move(path)) {}
  ExecutableFile(const char* path) : path_(path) {}
  ExecutableFile(const std::string& path) : path_(path) {}

  // Through `file`, open for reading and close-on-exec; `path` is where it was opened, which the
  // child gets as its argv[0]. Copies share the descriptor, which closes with the last of them.
  ExecutableFile(std::shared_ptr<const foundation::UniqueDescriptor> file, std::filesystem::path path)
      : path_(std::move(path)), file_(std::move(file)) {}

  const std::filesystem::path& path() const { return path_; }
  // The open file's descriptor, or -1 for a file named by path only.
  int descriptor() const { return file_ ? file_->get() : -1; }

 private:
  std::filesystem::path path_;
  std::shared_ptr<const foundation::UniqueDescriptor> file_;
};

}  // namespace platform
