#pragma once
// For tests: the real system calls on a real folder, with a step of "another process" or a fault slipped
// in before a chosen call. `before` sees each call with the path it concerns (for calls on a descriptor,
// the path the descriptor was opened with) and returns 0 to let it run, or an errno value it then fails
// with, without running.
#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/browser_integration/native_messaging/owned_file_system_calls.hpp"

namespace wayfern::testing {

enum class OwnedFileCall { lstat, open, fstat, fchmod, mkdir, renameExchange, renameNoReplace, unlink, fsync, read, write, close };

class ScriptedOwnedFileCalls : public OwnedFileSystemCalls {
 public:
  struct Made {
    OwnedFileCall call;
    std::string path;
    std::string secondPath;
  };

  std::function<int(OwnedFileCall call, const std::string& path)> before = [](OwnedFileCall, const std::string&) {
    return 0;
  };
  std::vector<Made> made;

  int lstat(const char* path, struct stat* status) override {
    return run(OwnedFileCall::lstat, path, "", [&] { return OwnedFileSystemCalls::lstat(path, status); });
  }
  int open(const char* path, int flags, ::mode_t mode) override {
    const int descriptor = run(OwnedFileCall::open, path, "", [&] { return OwnedFileSystemCalls::open(path, flags, mode); });
    if (descriptor >= 0) opened_[descriptor] = path;
    return descriptor;
  }
  int fstat(int descriptor, struct stat* status) override {
    return run(OwnedFileCall::fstat, opened_[descriptor], "", [&] { return OwnedFileSystemCalls::fstat(descriptor, status); });
  }
  int fchmod(int descriptor, ::mode_t mode) override {
    return run(OwnedFileCall::fchmod, opened_[descriptor], "", [&] { return OwnedFileSystemCalls::fchmod(descriptor, mode); });
  }
  int mkdir(const char* path, ::mode_t mode) override {
    return run(OwnedFileCall::mkdir, path, "", [&] { return OwnedFileSystemCalls::mkdir(path, mode); });
  }
  int renameExchange(const char* from, const char* to) override {
    return run(OwnedFileCall::renameExchange, from, to, [&] { return OwnedFileSystemCalls::renameExchange(from, to); });
  }
  int renameNoReplace(const char* from, const char* to) override {
    return run(OwnedFileCall::renameNoReplace, from, to, [&] { return OwnedFileSystemCalls::renameNoReplace(from, to); });
  }
  int unlink(const char* path) override {
    return run(OwnedFileCall::unlink, path, "", [&] { return OwnedFileSystemCalls::unlink(path); });
  }
  int fsync(int descriptor) override {
    return run(OwnedFileCall::fsync, opened_[descriptor], "", [&] { return OwnedFileSystemCalls::fsync(descriptor); });
  }
  ::ssize_t read(int descriptor, void* buffer, std::size_t size) override {
    return run(OwnedFileCall::read, opened_[descriptor], "",
               [&] { return OwnedFileSystemCalls::read(descriptor, buffer, size); });
  }
  ::ssize_t write(int descriptor, const void* buffer, std::size_t size) override {
    return run(OwnedFileCall::write, opened_[descriptor], "",
               [&] { return OwnedFileSystemCalls::write(descriptor, buffer, size); });
  }
  int close(int descriptor) override {
    const std::string path = opened_[descriptor];
    opened_.erase(descriptor);
    const int result = OwnedFileSystemCalls::close(descriptor);
    // A scripted close fault still closes: the descriptor is gone either way, as on Linux.
    return run(OwnedFileCall::close, path, "", [&] { return result; });
  }

 private:
  template <class Call>
  auto run(OwnedFileCall call, const std::string& path, const std::string& secondPath, Call&& real) -> decltype(real()) {
    made.push_back({call, path, secondPath});
    if (const int fault = before(call, path); fault != 0) {
      errno = fault;
      return -1;
    }
    return real();
  }

  std::map<int, std::string> opened_;
};

}  // namespace wayfern::testing
