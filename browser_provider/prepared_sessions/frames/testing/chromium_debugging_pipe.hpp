#pragma once
// For tests: Debian's chromium, headless with a throw-away profile, spoken to over --remote-debugging-pipe
// (its descriptor 3 reads our commands, its descriptor 4 writes answers and events, each message ended by
// a NUL byte). Iframes of other sites get processes, and so flat child sessions, of their own; every host
// under ".test" is the loopback interface, so one loopback server serves several sites.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "platform/child_process.hpp"

namespace browser_provider::testing {

class ChromiumDebuggingPipe {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr const char* kProgram = "/usr/bin/chromium";

  // `profile` is an empty directory the browser may fill.
  static std::expected<ChromiumDebuggingPipe, std::string> start(const std::filesystem::path& profile);
  ChromiumDebuggingPipe(ChromiumDebuggingPipe&&) noexcept = default;
  // Ends the browser and waits for its end.
  ~ChromiumDebuggingPipe();

  // Sends one command, to the browser or to `sessionID`; its message id.
  std::int64_t send(std::string_view method, const foundation::Json& parameters,
                    const std::optional<std::string>& sessionID = std::nullopt);
  // The answer to `id` ({"result"} or {"error"}), keeping the events read meanwhile; none by `deadline`.
  std::optional<foundation::JsonObject> answer(std::int64_t id, TimePoint deadline);
  // The next event not yet taken, read until `deadline`.
  std::optional<foundation::JsonObject> nextEvent(TimePoint deadline);
  // One command's result; fails with its error text or "no answer".
  std::expected<foundation::Json, std::string> command(std::string_view method, const foundation::Json& parameters,
                                                       const std::optional<std::string>& sessionID = std::nullopt,
                                                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  ChromiumDebuggingPipe(platform::ChildProcess browser, std::filesystem::path profile);
  // The next answer; events read on the way are queued. With `untilEvent` it stops, with nothing, as soon
  // as it queued one. None by `deadline`.
  std::optional<foundation::JsonObject> readMessage(TimePoint deadline, bool untilEvent = false);

  platform::ChildProcess browser_;
  std::filesystem::path profile_;
  std::int64_t nextID_ = 1;
  std::string unread_;
  std::deque<foundation::JsonObject> events_;
  std::deque<foundation::JsonObject> answers_;
};

}  // namespace browser_provider::testing
