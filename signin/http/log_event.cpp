#include "signin/http/log_event.hpp"

#include <mutex>

namespace vaded_http_client {
namespace {

std::mutex& log_sink_mutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& installed_log_sink() {
  static LogSink sink;
  return sink;
}

}  // namespace

const std::string* LogEvent::field(std::string_view name) const {
  for (const auto& [field_name, value] : fields) {
    if (field_name == name) return &value;
  }
  return nullptr;
}

LogSink set_log_sink(LogSink sink) {
  const std::lock_guard lock(log_sink_mutex());
  return std::exchange(installed_log_sink(), std::move(sink));
}

void write_log_event(LogEvent event) {
  LogSink sink;
  {
    const std::lock_guard lock(log_sink_mutex());
    sink = installed_log_sink();
  }
  if (sink) sink(event);
}

}  // namespace vaded_http_client
