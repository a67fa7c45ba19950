#include "browser_provider/service/observer_calls/page_logs_arguments.hpp"

#include <algorithm>

#include "browser_provider/persistent_observers/developer_logs/persistent_dev_log_observer.hpp"
#include "browser_provider/service/targets/browser_call_targets.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr auto kRetainedLogLimit =
    static_cast<std::int64_t>(CorvaneZurireviPersistentDevLogObserver::kRetainedEntries);

BrowserProgramFailure logsViolation(std::string message) {
  return BrowserProgramFailure::workerProtocolViolation(std::move(message));
}

std::optional<std::size_t> decodeLimit(const Json& value) {
  if (const auto* signedValue = value.ifInteger()) {
    if (*signedValue >= 1 && *signedValue <= static_cast<std::int64_t>(kPageLogsLimitMaximum)) {
      return static_cast<std::size_t>(*signedValue);
    }
  }
  if (const auto* unsignedValue = value.ifUnsignedInteger()) {
    if (*unsignedValue >= 1 && *unsignedValue <= kPageLogsLimitMaximum) return static_cast<std::size_t>(*unsignedValue);
  }
  return std::nullopt;
}

}  // namespace

std::expected<BrowserPageLogsArguments, BrowserProgramFailure> decodePageLogsArguments(const Json& arguments) {
  const auto* object = arguments.ifObject();
  const auto allowed = [](const std::string& key) {
    return key == "target" || key == "filter" || key == "levels" || key == "limit";
  };
  if (object == nullptr || arguments.find("target") == nullptr ||
      !std::ranges::all_of(*object, [&](const auto& member) { return allowed(member.first); })) {
    return std::unexpected(logsViolation("browser.page.logs arguments invalid"));
  }
  BrowserPageLogsArguments decoded;
  auto target = decodePageTarget(*arguments.find("target"), "page.logs");
  if (!target) return std::unexpected(std::move(target.error()));
  decoded.target = std::move(*target);
  if (const auto* filter = arguments.find("filter")) {
    const auto* text = filter->ifString();
    if (text == nullptr || text->size() > kPageLogsFilterMaximumBytes) {
      return std::unexpected(logsViolation("browser.page.logs filter invalid"));
    }
    decoded.filter = *text;
  }
  if (const auto* levels = arguments.find("levels")) {
    const auto* names = levels->ifArray();
    if (names == nullptr || names->empty()) return std::unexpected(logsViolation("browser.page.logs levels invalid"));
    std::set<BrowserDevLogLevel> set;
    for (const auto& name : *names) {
      const auto* text = name.ifString();
      const auto level = text != nullptr ? foundation::caseFromName<BrowserDevLogLevel>(*text) : std::nullopt;
      if (!level) return std::unexpected(logsViolation("browser.page.logs level invalid"));
      set.insert(*level);
    }
    decoded.levels = std::move(set);
  }
  if (const auto* limit = arguments.find("limit")) {
    const auto value = decodeLimit(*limit);
    if (!value) return std::unexpected(logsViolation("browser.page.logs limit invalid"));
    decoded.limit = *value;
  }
  return decoded;
}

Json pageLogsResult(const BrowserPageTarget& target, const std::vector<BrowserDevLogEntry>& entries) {
  JsonArray logs;
  for (const auto& entry : entries) {
    JsonObject line{{"level", std::string(foundation::caseName(entry.level))},
                    {"message", entry.message},
                    {"timestamp", entry.timestamp}};
    if (entry.url) line.emplace("url", *entry.url);
    logs.push_back(std::move(line));
  }
  return JsonObject{{"status", "succeeded"},
                    {"target", target.jsonValue()},
                    {"logs", std::move(logs)},
                    {"retainedLogLimit", kRetainedLogLimit},
                    {"uncertainty", JsonArray{}},
                    {"availableNextSteps", JsonArray{"browser.page.logs", "browser.page.inspect", "browser.tabs.list"}},
                    {"decisionRequired", false}};
}

}  // namespace browser_provider
