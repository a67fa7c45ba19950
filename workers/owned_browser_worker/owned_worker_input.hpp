#pragma once
// The owned-browser worker's standard input: a reader thread reads it in pieces of 64 KiB, splits it at
// line feeds and hands the main thread one event at a time, waiting until the main thread has handled
// it before it reads on. So lines are handled strictly in order, and a line is handled only after the
// one before it has run all its JavaScript and written all its lines.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace workers {

struct OwnedWorkerInputEvent {
  enum class Kind {
    line,        // `line` holds the bytes before the line feed
    endOfInput,  // `unterminated`: bytes after the last line feed
    readFailed,
    frameLimit,  // more than 16 MiB without a line feed
  };

  Kind kind;
  // Valid until the main thread says it has handled the event.
  std::string_view line;
  bool unterminated = false;
};

// One event at a time from the reader to the main thread. Neither wait has a deadline: the host may stay
// silent for as long as it likes, and a line's handling is bounded by the worker's CPU limit; the
// resource guard ends the process if its parent goes.
class OwnedWorkerInputHandOver {
 public:
  // Reader side: returns once the main thread has handled the event.
  void deliver(const OwnedWorkerInputEvent& event);
  // Main side: the next event, then `finished` once it is handled.
  OwnedWorkerInputEvent next();
  void finished();

 private:
  std::mutex mutex_;
  // One waiter at a time: the main thread for an event, or the reader for its handling.
  std::condition_variable changed_;
  std::optional<OwnedWorkerInputEvent> event_;
  bool handled_ = false;
};

// Reads `input` on a thread of its own until the input ends or fails, or the pending bytes pass 16 MiB;
// the last event it hands over says which.
class OwnedWorkerLineReader {
 public:
  OwnedWorkerLineReader(int input, OwnedWorkerInputHandOver& handOver);
  // Joins the thread: the input must have ended or failed by then.
  ~OwnedWorkerLineReader();
  OwnedWorkerLineReader(const OwnedWorkerLineReader&) = delete;
  OwnedWorkerLineReader& operator=(const OwnedWorkerLineReader&) = delete;

 private:
  std::thread thread_;
};

}  // namespace workers
