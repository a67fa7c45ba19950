#include "browser_provider/service/waits/deferred_wait_requests.hpp"

#include <algorithm>
#include <initializer_list>

#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

constexpr std::int64_t kNavigationDefaultTimeout = 30'000;
constexpr std::int64_t kNavigationMaximumTimeout = 120'000;
constexpr std::int64_t kFileChooserMaximumTimeout = 3'000;
constexpr std::int64_t kDownloadDefaultTimeout = 3'000;
constexpr std::int64_t kDownloadMaximumTimeout = 120'000;
constexpr std::size_t kURLPatternMaximumBytes = 32'768;

BrowserProgramFailure violation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

bool keysWithin(const JsonObject& object, std::initializer_list<std::string_view> allowed) {
  return std::ranges::all_of(
      object, [&](const auto& member) { return std::ranges::find(allowed, member.first) != allowed.end(); });
}

// A JSON integer (signed or unsigned) from 1 to `maximum`.
std::optional<std::int64_t> integerUpTo(const Json& value, std::int64_t maximum) {
  if (const std::int64_t* number = value.ifInteger(); number != nullptr && *number >= 1 && *number <= maximum) {
    return *number;
  }
  if (const std::uint64_t* number = value.ifUnsignedInteger();
      number != nullptr && *number >= 1 && *number <= static_cast<std::uint64_t>(maximum)) {
    return static_cast<std::int64_t>(*number);
  }
  return std::nullopt;
}

std::expected<std::int64_t, BrowserProgramFailure> timeoutOf(const JsonObject& object, std::int64_t fallback,
                                                             std::int64_t maximum, std::string_view message) {
  const Json* given = foundation::findMember(object, "timeoutMs");
  if (given == nullptr) return fallback;
  if (const auto timeout = integerUpTo(*given, maximum)) return *timeout;
  return std::unexpected(violation(std::string(message)));
}

std::expected<BrowserNavigationWaitKind, BrowserProgramFailure> urlWaitOf(const JsonObject& object) {
  const std::string* url = foundation::findString(object, "url");
  if (!object.contains("target") || url == nullptr || url->empty() || url->size() > kURLPatternMaximumBytes ||
      !keysWithin(object, {"target", "url", "waitUntil", "timeoutMs"})) {
    return std::unexpected(violation("page.waitForURL arguments invalid"));
  }
  BrowserNavigationURLWait wait{*url, std::nullopt};
  if (const Json* waitUntil = foundation::findMember(object, "waitUntil")) {
    const std::string* state = waitUntil->ifString();
    if (state == nullptr || (*state != "commit" && *state != "domcontentloaded" && *state != "load")) {
      return std::unexpected(violation("page.waitForURL waitUntil invalid or unsupported"));
    }
    wait.waitUntil = *state;
  }
  return wait;
}

std::expected<BrowserNavigationWaitKind, BrowserProgramFailure> loadStateWaitOf(const JsonObject& object) {
  if (!object.contains("target") || !keysWithin(object, {"target", "state", "timeoutMs"})) {
    return std::unexpected(violation("page.waitForLoadState arguments invalid"));
  }
  const std::string* given = foundation::findString(object, "state");
  const std::string state = given != nullptr ? *given : "load";
  if (state != "load" && state != "domcontentloaded") {
    return std::unexpected(violation("page.waitForLoadState does not support networkidle"));
  }
  return BrowserNavigationLoadStateWait{state};
}

std::expected<BrowserTabWaitRequest, BrowserProgramFailure> decodeTabWait(const Json& arguments,
                                                                          std::string_view operation,
                                                                          std::int64_t fallback, std::int64_t maximum) {
  const JsonObject* object = arguments.ifObject();
  if (object == nullptr || !object->contains("target") || !keysWithin(*object, {"target", "timeoutMs"})) {
    return std::unexpected(violation(std::string(operation) + " arguments invalid"));
  }
  auto timeout = timeoutOf(*object, fallback, maximum,
                           std::string(operation) + " timeoutMs must be an integer from 1 to " +
                               std::to_string(maximum));
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), operation);
  if (!target) return std::unexpected(std::move(target.error()));
  return BrowserTabWaitRequest{std::move(*target), *timeout};
}

}  // namespace

std::expected<BrowserNavigationWaitRequest, BrowserProgramFailure> decodeNavigationWaitRequest(
    std::string_view method, const Json& arguments) {
  const JsonObject* object = arguments.ifObject();
  if (object == nullptr || object->empty() || !object->contains("target")) {
    return std::unexpected(violation("navigation wait arguments invalid"));
  }
  auto timeout = timeoutOf(*object, kNavigationDefaultTimeout, kNavigationMaximumTimeout,
                           "navigation wait timeoutMs invalid");
  if (!timeout) return std::unexpected(std::move(timeout.error()));
  std::expected<BrowserNavigationWaitKind, BrowserProgramFailure> kind;
  if (method == "browser.page.waitForURL") {
    kind = urlWaitOf(*object);
  } else if (method == "browser.page.waitForLoadState") {
    kind = loadStateWaitOf(*object);
  } else {
    return std::unexpected(BrowserProgramFailure::browserMethodUnavailable(std::string(method)));
  }
  if (!kind) return std::unexpected(std::move(kind.error()));
  auto target = decodePageTarget(*foundation::findMember(*object, "target"), method);
  if (!target) return std::unexpected(std::move(target.error()));
  return BrowserNavigationWaitRequest{std::move(*target), std::move(*kind), *timeout};
}

std::expected<BrowserTabWaitRequest, BrowserProgramFailure> decodeFileChooserWaitRequest(const Json& arguments) {
  return decodeTabWait(arguments, "page.waitForFileChooser", kFileChooserMaximumTimeout, kFileChooserMaximumTimeout);
}

std::expected<BrowserTabWaitRequest, BrowserProgramFailure> decodeDownloadWaitRequest(const Json& arguments) {
  return decodeTabWait(arguments, "downloads.waitFor", kDownloadDefaultTimeout, kDownloadMaximumTimeout);
}

}  // namespace browser_provider
