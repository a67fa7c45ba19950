#include "signin/http/log_event.hpp"

#include <mutex>

namespace signin {
namespace {

std::mutex& logSinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& installedLogSink() {
  static LogSink sink;
  return sink;
}

}  // namespace

const std::string* LogEvent::field(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return &value;
  }
  return nullptr;
}

LogSink setLogSink(LogSink sink) {
  const std::lock_guard lock(logSinkMutex());
  return std::exchange(installedLogSink(), std::move(sink));
}

void writeLogEvent(LogEvent event) {
  LogSink sink;
  {
    const std::lock_guard lock(logSinkMutex());
    sink = installedLogSink();
  }
  if (sink) sink(event);
}

}  // namespace signin
