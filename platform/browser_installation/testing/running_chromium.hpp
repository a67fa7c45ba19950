#pragma once
// For tests: Debian's chromium started on a profile folder of the test's own, in a process group of its
// own so that the whole tree ends with the object. Headless unless a display is wanted.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace platform::testing {

inline bool debianChromiumInstalled() { return ::access("/usr/lib/chromium/chromium", X_OK) == 0; }

class RunningChromium {
 public:
  enum class Display { headless, shown };

  explicit RunningChromium(const std::filesystem::path& profile, Display display = Display::headless) {
    std::vector<std::string> arguments{"/usr/bin/chromium", "--no-sandbox", "--no-first-run",
                                       "--user-data-dir=" + profile.string()};
    if (display == Display::headless) arguments.emplace_back("--headless");
    arguments.emplace_back("about:blank");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (posix_spawn(&process_, argv[0], nullptr, &attributes, argv.data(), environ) != 0) process_ = 0;
    posix_spawnattr_destroy(&attributes);
  }
  ~RunningChromium() {
    if (process_ <= 0) return;
    ::kill(-process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
  RunningChromium(const RunningChromium&) = delete;
  RunningChromium& operator=(const RunningChromium&) = delete;

  // The main process: the wrapper script execs chromium's program in place.
  pid_t process() const { return process_; }

 private:
  pid_t process_ = 0;
};

}  // namespace platform::testing
