#pragma once
// What the input thread hands to the engine thread, in arrival order. Unbounded on purpose: the
// input thread keeps reading and recording while the engine is blocked writing (back-pressure on our
// output must never hold back the application's writes to us).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace stand_in {

struct ReceivedLine {
  std::string bytes;  // without its line feed
};
struct OverlongLine {
  std::uint64_t length = 0;
};
struct IncompleteLastLine {
  std::uint64_t length = 0;
};
struct InputEnded {
  std::optional<int> readError;
};
// A line an MCP server of ours wrote (without its line feed), and the end of its output. `process`
// tells the server's processes apart: one started again replaces the one before, whose last lines and
// end may still be queued.
struct McpServerLine {
  std::string server;
  std::uint64_t process = 0;
  std::string bytes;
};
struct McpServerOutputEnded {
  std::string server;
  std::uint64_t process = 0;
};
// A line an MCP server wrote on its standard error, for our log.
struct McpServerErrorLine {
  std::string server;
  std::uint64_t process = 0;
  std::string bytes;
};

using InputEvent = std::variant<ReceivedLine, OverlongLine, IncompleteLastLine, InputEnded, McpServerLine,
                                McpServerOutputEnded, McpServerErrorLine>;

// Lets the engine thread tell the input thread to read nothing more (the scenario's "stopReading").
// The input thread may finish the read it is in (one chunk at most) before it holds for good.
class InputGate {
 public:
  void stop() { stopped_.store(true); }
  // The input thread, before each read: once stopped it never returns, and a signal ends the program.
  void holdIfStopped() const;

 private:
  std::atomic<bool> stopped_ = false;
};

class InputEventQueue {
 public:
  void push(InputEvent event);
  // Waits for the next event until `deadline` (none: for good); nothing when the deadline came first.
  std::optional<InputEvent> popBefore(std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<InputEvent> events_;
};

}  // namespace stand_in
