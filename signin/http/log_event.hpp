#pragma once
// Structured log events of the sign-in program: a level, a fixed message, named fields and a target
// (the module that wrote it). One process-wide sink receives them; without one they go nowhere.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vaded_http_client {

enum class LogLevel { debug, info, warn, error };

struct LogEvent {
  LogLevel level;
  std::string target;
  std::string message;
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of a field, or nullptr.
  const std::string* field(std::string_view name) const;
};

using LogSink = std::function<void(const LogEvent&)>;

// Replaces the sink; returns the previous one (tests put it back).
LogSink set_log_sink(LogSink sink);
void write_log_event(LogEvent event);

}  // namespace vaded_http_client
