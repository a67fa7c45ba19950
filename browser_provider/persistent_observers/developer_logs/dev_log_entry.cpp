#include "browser_provider/persistent_observers/developer_logs/dev_log_entry.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "foundation/text/utf8.hpp"

namespace browser_provider {

namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

Failure entryInvalid(std::string evidence) {
  return Failure::zurireviResponseInvalid(std::string(kDevLogObservationMethod), std::move(evidence));
}

const std::string* stringMember(const Json* object, std::string_view name) {
  return object != nullptr && object->ifObject() != nullptr ? object->findString(name) : nullptr;
}

// An empty URL is none; a longer one than the log keeps is dropped rather than cut, as a cut URL would
// name another resource.
std::optional<std::string> checkedLogURL(const std::string& url) {
  if (url.empty() || url.size() > kDevLogURLMaximumBytes) return std::nullopt;
  return url;
}

std::optional<std::string> stackTraceURL(const Json* stackTrace) {
  const Json* frames =
      stackTrace != nullptr && stackTrace->ifObject() != nullptr ? stackTrace->find("callFrames") : nullptr;
  const JsonArray* list = frames != nullptr ? frames->ifArray() : nullptr;
  if (list == nullptr || list->empty()) return std::nullopt;
  const std::string* url = stringMember(&list->front(), "url");
  if (url == nullptr) return std::nullopt;
  return checkedLogURL(*url);
}

}  // namespace

std::string boundedDevLogText(std::string_view text, std::size_t maximumBytes) {
  if (text.size() <= maximumBytes) return std::string(text);
  const std::size_t kept =
      maximumBytes > kDevLogTruncationMarker.size() ? maximumBytes - kDevLogTruncationMarker.size() : 0;
  return std::string(foundation::text::prefixOfScalarsWithinUTF8Bytes(text, kept)) +
         std::string(kDevLogTruncationMarker);
}

std::optional<std::string> consoleValueText(const Json* value) {
  if (value == nullptr) return std::nullopt;
  if (const auto* text = value->ifString()) return boundedDevLogText(*text, kDevLogMessageMaximumBytes);
  if (const auto* integer = value->ifInteger()) return std::to_string(*integer);
  if (const auto* unsignedInteger = value->ifUnsignedInteger()) return std::to_string(*unsignedInteger);
  if (const auto* number = value->ifNumber()) {
    char digits[32];
    const auto written = std::to_chars(std::begin(digits), std::end(digits), *number);
    return std::string(digits, written.ptr);
  }
  if (const auto* boolean = value->ifBool()) return *boolean ? "true" : "false";
  if (value->isNull()) return "null";
  return std::nullopt;
}

std::string consoleArgumentText(const Json& argument) {
  if (argument.ifObject() == nullptr) return "[object]";
  const std::string* type = argument.findString("type");
  auto valueText = consoleValueText(argument.find("value"));
  if (type != nullptr && *type == "string") return valueText.value_or("");
  if (valueText) return *valueText;
  if (const std::string* description = argument.findString("description")) {
    return boundedDevLogText(*description, kDevLogMessageMaximumBytes);
  }
  return "[object]";
}

BrowserDevLogLevel consoleLevel(std::string_view consoleType) {
  if (consoleType == "debug") return BrowserDevLogLevel::debug;
  if (consoleType == "info") return BrowserDevLogLevel::info;
  if (consoleType == "warning" || consoleType == "warn") return BrowserDevLogLevel::warn;
  if (consoleType == "error") return BrowserDevLogLevel::error;
  return BrowserDevLogLevel::log;
}

std::expected<BrowserDevLogEntry, Failure> consoleEntry(const JsonObject& parameters, std::string timestamp) {
  const std::string* type = foundation::findString(parameters, "type");
  const Json* arguments = foundation::findMember(parameters, "args");
  if (type == nullptr || arguments == nullptr || arguments->ifArray() == nullptr) {
    return std::unexpected(entryInvalid("Runtime.consoleAPICalled-invalid"));
  }
  std::string message;
  for (const Json& argument : *arguments->ifArray()) {
    if (&argument != &arguments->ifArray()->front()) message += ' ';
    message += consoleArgumentText(argument);
    // Enough to know the message is cut; the rest would only be thrown away.
    if (message.size() > kDevLogMessageMaximumBytes) break;
  }
  return BrowserDevLogEntry{consoleLevel(*type), boundedDevLogText(message, kDevLogMessageMaximumBytes),
                            std::move(timestamp), stackTraceURL(foundation::findMember(parameters, "stackTrace"))};
}

std::expected<BrowserDevLogEntry, Failure> exceptionEntry(const JsonObject& parameters, std::string timestamp) {
  const Json* details = foundation::findMember(parameters, "exceptionDetails");
  if (details == nullptr || details->ifObject() == nullptr) {
    return std::unexpected(entryInvalid("Runtime.exceptionThrown-invalid"));
  }
  const Json* exception = details->find("exception");
  const std::string* message = stringMember(exception, "value");
  if (message == nullptr) message = stringMember(exception, "description");
  if (message == nullptr) message = details->findString("text");
  const std::string* url = details->findString("url");
  return BrowserDevLogEntry{
      BrowserDevLogLevel::error,
      message != nullptr ? boundedDevLogText(*message, kDevLogMessageMaximumBytes) : "Uncaught exception",
      std::move(timestamp), url != nullptr ? checkedLogURL(*url) : std::nullopt};
}

std::string devLogTimestamp(std::chrono::system_clock::time_point time) {
  const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(time).time_since_epoch().count();
  const std::time_t seconds =
      static_cast<std::time_t>(milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000);
  std::tm calendar{};
  ::gmtime_r(&seconds, &calendar);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", calendar.tm_year + 1900, calendar.tm_mon + 1,
                calendar.tm_mday, calendar.tm_hour, calendar.tm_min, calendar.tm_sec,
                static_cast<int>(milliseconds - static_cast<std::int64_t>(seconds) * 1000));
  return text;
}

}  // namespace browser_provider
