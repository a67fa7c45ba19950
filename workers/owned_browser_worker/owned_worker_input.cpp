#include "workers/owned_browser_worker/owned_worker_input.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "workers/owned_browser_worker/owned_worker_output.hpp"

namespace workers {
namespace {

constexpr std::size_t kInputPieceBytes = 65'536;

using InputKind = OwnedWorkerInputEvent::Kind;

void readLines(int input, OwnedWorkerInputHandOver& handOver) {
  std::string pending;
  // Bytes of `pending` already searched for a line feed, so a long line is scanned once.
  std::size_t searched = 0;
  for (;;) {
    const auto before = pending.size();
    pending.resize(before + kInputPieceBytes);
    const auto got = ::read(input, pending.data() + before, kInputPieceBytes);
    pending.resize(before + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) {
      if (errno == EINTR) continue;
      handOver.deliver({InputKind::readFailed, {}, false});
      return;
    }
    if (got == 0) {
      handOver.deliver({InputKind::endOfInput, {}, !pending.empty()});
      return;
    }
    std::size_t lineStart = 0;
    for (const char* feed; (feed = static_cast<const char*>(std::memchr(pending.data() + searched, '\n',
                                                                        pending.size() - searched))) != nullptr;) {
      const auto end = static_cast<std::size_t>(feed - pending.data());
      handOver.deliver({InputKind::line, std::string_view(pending).substr(lineStart, end - lineStart), false});
      lineStart = end + 1;
      searched = lineStart;
    }
    // The rest moves to the front once per piece, not once per line.
    pending.erase(0, lineStart);
    searched = pending.size();
    if (pending.size() > kOwnedWorkerMaximumLineBytes) {
      handOver.deliver({InputKind::frameLimit, {}, false});
      return;
    }
  }
}

}  // namespace

void OwnedWorkerInputHandOver::deliver(const OwnedWorkerInputEvent& event) {
  std::unique_lock lock(mutex_);
  event_ = event;
  handled_ = false;
  changed_.notify_one();
  changed_.wait(lock, [&] { return handled_; });
}

OwnedWorkerInputEvent OwnedWorkerInputHandOver::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return event_.has_value() && !handled_; });
  return *event_;
}

void OwnedWorkerInputHandOver::finished() {
  std::lock_guard lock(mutex_);
  event_.reset();
  handled_ = true;
  changed_.notify_one();
}

OwnedWorkerLineReader::OwnedWorkerLineReader(int input, OwnedWorkerInputHandOver& handOver)
    : thread_([input, &handOver] { readLines(input, handOver); }) {}

OwnedWorkerLineReader::~OwnedWorkerLineReader() { thread_.join(); }

}  // namespace workers
