#include "relay/program/parent_watch.hpp"

#include <boost/asio/post.hpp>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/parent_process/expected_parent.hpp"

namespace relay {

void ParentWatch::start(pid_t parent, std::function<void()> onGone) {
  auto report = [this, onGone = std::move(onGone)](boost::system::error_code error) {
    if (!error && !cancelled_) onGone();
  };
  bool gone = platform::parentProcessGone(parent);
  int descriptor = -1;
  if (!gone) {
    descriptor = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
    if (descriptor < 0 && errno == ESRCH) {
      gone = true;
    } else if (descriptor < 0) {
      // No process descriptor to be had: the kernel's death signal stands in.
      (void)::prctl(PR_SET_PDEATHSIG, SIGTERM);
    }
  }
  // The parent may have ended before the descriptor or the death signal was in place (and its id been
  // taken by another process since); the relay then belongs to another process already.
  if (!gone && platform::parentProcessGone(parent)) gone = true;
  if (gone) {
    if (descriptor >= 0) ::close(descriptor);
    boost::asio::post(io_, [report = std::move(report)] { report({}); });
    return;
  }
  if (descriptor < 0) return;
  descriptor_.emplace(io_, descriptor);
  // A process descriptor turns readable when its process has ended.
  descriptor_->async_wait(boost::asio::posix::stream_descriptor::wait_read, std::move(report));
}

void ParentWatch::cancel() {
  cancelled_ = true;
  boost::system::error_code ignored;
  if (descriptor_) descriptor_->close(ignored);
}

}  // namespace relay
