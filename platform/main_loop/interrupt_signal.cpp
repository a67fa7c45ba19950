#include "platform/main_loop/interrupt_signal.hpp"

#include <glib-unix.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {
namespace {

sigset_t interruptSignal() {
  sigset_t signals;
  ::sigemptyset(&signals);
  ::sigaddset(&signals, SIGINT);
  return signals;
}

}  // namespace

void holdInterruptSignal() noexcept {
  const sigset_t signals = interruptSignal();
  // Blocking a valid signal cannot fail.
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

InterruptSignalWatch::InterruptSignalWatch(std::function<void()> interrupted) : interrupted_(std::move(interrupted)) {
  const sigset_t signals = interruptSignal();
  descriptor_ = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (descriptor_ < 0) {
    throw std::runtime_error(std::string("cannot watch for SIGINT: signalfd failed: ") + std::strerror(errno));
  }
  pendingSource_ = g_unix_fd_add(
      descriptor_, G_IO_IN,
      +[](int descriptor, GIOCondition, gpointer data) -> gboolean {
        signalfd_siginfo information{};
        bool arrived = false;
        while (::read(descriptor, &information, sizeof information) == sizeof information) arrived = true;
        if (arrived) static_cast<InterruptSignalWatch*>(data)->interrupted_();
        return G_SOURCE_CONTINUE;
      },
      this);
  handledSource_ = g_unix_signal_add(
      SIGINT,
      +[](gpointer data) -> gboolean {
        static_cast<InterruptSignalWatch*>(data)->interrupted_();
        return G_SOURCE_CONTINUE;
      },
      this);
}

InterruptSignalWatch::~InterruptSignalWatch() {
  if (handledSource_ != 0) g_source_remove(handledSource_);
  if (pendingSource_ != 0) g_source_remove(pendingSource_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace platform
