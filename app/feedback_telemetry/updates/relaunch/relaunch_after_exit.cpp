// corvane-talvo-relaunch <process id> <program> [arguments...]
// Starts <program> once the process <process id> has ended. It returns at once and waits in a
// detached child of its own, so the application that started it can quit; the wait is on a pidfd
// opened before that, so a recycled process id cannot be mistaken for the old process.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <process id> <program> [arguments...]\n", argv[0]);
    return 64;
  }
  const std::string_view text = argv[1];
  int target = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), target);
  if (error != std::errc{} || end != text.data() + text.size() || target <= 0) {
    std::fprintf(stderr, "corvane-talvo-relaunch: not a process id: %s\n", argv[1]);
    return 64;
  }
  const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, target, 0));
  if (descriptor < 0 && errno != ESRCH) {
    std::fprintf(stderr, "corvane-talvo-relaunch: cannot watch process %d: %s\n", target, std::strerror(errno));
    return 71;
  }
  const pid_t waiter = ::fork();
  if (waiter < 0) {
    std::fprintf(stderr, "corvane-talvo-relaunch: cannot fork: %s\n", std::strerror(errno));
    return 71;
  }
  if (waiter > 0) return 0;
  ::setsid();
  if (descriptor >= 0) {
    pollfd watched{.fd = descriptor, .events = POLLIN, .revents = 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(descriptor);
  }
  ::execv(argv[2], argv + 2);
  std::fprintf(stderr, "corvane-talvo-relaunch: cannot start %s: %s\n", argv[2], std::strerror(errno));
  return 127;
}
