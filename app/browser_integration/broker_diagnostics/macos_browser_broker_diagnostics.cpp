#include "app/browser_integration/broker_diagnostics/macos_browser_broker_diagnostics.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

constexpr std::string_view kLineTooLarge = R"({"code":"browser.diagnosticLineTooLarge","truncated":true})";
constexpr std::string_view kLineIncomplete = R"({"code":"browser.diagnosticLineIncomplete","truncated":true})";
constexpr std::string_view kLineUnrecognized = R"({"code":"browser.diagnosticLineUnrecognized"})";

constexpr std::array<std::string_view, 6> kAcceptedCodes = {
    "browser.startupPreparationStarted", "browser.startupPreparationCompleted", "browser.startupPreparationTimedOut",
    "browser.startupPreparationFailed",  "browser.helperRetired",               "browser.helperConnected"};

constexpr std::array<std::string_view, 15> kAllowedMembers = {
    "code",      "reason",          "details",         "evidence",          "stage",
    "systemCode", "operation",      "publishedHostPid", "authenticatedConnections", "pendingReplacements",
    "issues",    "targetSelected",  "browserInstanceId", "connectionId",      "truncated"};

constexpr int kMaximumKeptDepth = 15;
// Deeper documents are not diagnostics; the limit also bounds the parser's work on a hostile line.
constexpr std::size_t kMaximumParseDepth = 512;
constexpr std::size_t kReadChunkBytes = 65'536;

bool contains(std::span<const std::string_view> names, std::string_view name) {
  for (const auto candidate : names)
    if (candidate == name) return true;
  return false;
}

bool isAlert(std::string_view code) { return code.ends_with("Failed") || code.ends_with("TimedOut"); }

foundation::Json sanitize(const foundation::Json& value, int depth) {
  if (depth > kMaximumKeptDepth) return foundation::JsonObject{{"truncated", true}};
  if (const auto* object = value.ifObject()) {
    foundation::JsonObject kept;
    for (const auto& [name, member] : *object)
      if (contains(kAllowedMembers, name)) kept.emplace(name, sanitize(member, depth + 1));
    return kept;
  }
  if (const auto* array = value.ifArray()) {
    foundation::JsonArray kept;
    kept.reserve(array->size());
    for (const auto& element : *array) kept.push_back(sanitize(element, depth + 1));
    return kept;
  }
  return value;
}

}  // namespace

MacOSBrowserBrokerDiagnostics::MacOSBrowserBrokerDiagnostics(Emit emit, std::size_t maximumLineBytes)
    : emit_(std::move(emit)), maximumLineBytes_(maximumLineBytes) {}

void MacOSBrowserBrokerDiagnostics::readAvailable(int descriptor) {
  std::lock_guard guard(lock_);
  if (finished_) return;
  if (!readOnceLocked(descriptor)) finishLocked();
}

void MacOSBrowserBrokerDiagnostics::drain(int descriptor) {
  std::lock_guard guard(lock_);
  if (finished_) return;
  while (readOnceLocked(descriptor)) {
  }
  finishLocked();
}

bool MacOSBrowserBrokerDiagnostics::readOnceLocked(int descriptor) {
  std::array<char, kReadChunkBytes> chunk;
  ssize_t count = 0;
  do {
    count = ::read(descriptor, chunk.data(), chunk.size());
  } while (count < 0 && errno == EINTR);
  // No data, as at end of file, ends the stream: a read error leaves nothing more to read either.
  if (count <= 0) return false;
  appendLocked(std::span<const char>(chunk.data(), static_cast<std::size_t>(count)));
  return true;
}

void MacOSBrowserBrokerDiagnostics::append(std::span<const char> bytes) {
  std::lock_guard guard(lock_);
  if (!finished_) appendLocked(bytes);
}

void MacOSBrowserBrokerDiagnostics::finish() {
  std::lock_guard guard(lock_);
  finishLocked();
}

bool MacOSBrowserBrokerDiagnostics::finished() const {
  std::lock_guard guard(lock_);
  return finished_;
}

void MacOSBrowserBrokerDiagnostics::appendLocked(std::span<const char> bytes) {
  for (const char byte : bytes) {
    if (byte == '\n') {
      if (!discarding_ && !buffer_.empty()) emitLine(buffer_);
      buffer_.clear();
      discarding_ = false;
    } else if (discarding_) {
      continue;
    } else if (buffer_.size() >= maximumLineBytes_) {
      buffer_.clear();
      buffer_.shrink_to_fit();
      discarding_ = true;
      emit_(kLineTooLarge, true);
    } else {
      buffer_.push_back(byte);
    }
  }
}

void MacOSBrowserBrokerDiagnostics::finishLocked() {
  if (finished_) return;
  finished_ = true;
  if (!buffer_.empty()) emit_(kLineIncomplete, true);
  buffer_.clear();
  buffer_.shrink_to_fit();
}

void MacOSBrowserBrokerDiagnostics::emitLine(std::string_view line) {
  const auto parsed = foundation::readJson(line, {.maximumDepth = kMaximumParseDepth,
                                                  .duplicateMembers = foundation::DuplicateMemberPolicy::keepLast,
                                                  .allowScalarTopLevel = false});
  const std::string* code = parsed ? parsed->findString("code") : nullptr;
  if (code == nullptr || !contains(kAcceptedCodes, *code)) {
    emit_(kLineUnrecognized, true);
    return;
  }
  const bool alert = isAlert(*code);
  // Our writer emits UTF-8 only, so the text needs no second decoding; a number it cannot write drops the line.
  const auto text = foundation::writeJson(sanitize(*parsed, 0), {.escapeSlash = true});
  if (text) emit_(*text, alert);
}

}  // namespace wayfern
