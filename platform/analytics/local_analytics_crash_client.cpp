#include "platform/analytics/local_analytics_crash_client.hpp"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>

#include "foundation/json/json_text.hpp"
#include "platform/analytics/analytics_uploader.hpp"
#include "platform/private_directory.hpp"
#include "platform/utc_time_text.hpp"

namespace platform {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

namespace {

// "2025-01-02T03:04:05.678Z".
std::string recordedAt() {
  return utcTimeText(std::chrono::system_clock::now(), "%Y-%m-%dT%H:%M:%S", UtcTimePrecision::milliseconds);
}

JsonObject textMap(const std::map<std::string, std::string>& entries) {
  JsonObject object;
  for (const auto& [key, value] : entries) object.emplace(key, value);
  return object;
}

std::string hexAddress(std::uintptr_t address) {
  char text[2 + 2 * sizeof address + 1];
  std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(address));
  return text;
}

// The address, and where it lies: the loaded image and the offset into it, which stay the same
// from run to run.
Json frame(std::uintptr_t address) {
  JsonObject entry{{"address", hexAddress(address)}};
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_fname != nullptr) {
    entry.emplace("image", std::string(info.dli_fname));
    entry.emplace("offset", hexAddress(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
  }
  return entry;
}

void appendRecord(JsonLinesFile& file, JsonObject record) {
  record.emplace("recorded_at", recordedAt());
  // A value the writer cannot express, or a full disk, drops the record.
  if (auto line = foundation::writeJson(Json(std::move(record)))) (void)file.append(*line);
}

}  // namespace

LocalAnalyticsCrashClient::LocalAnalyticsCrashClient(const fs::path& directory,
                                                     const LocalAnalyticsStoreOptions& options)
    : events_(directory / kEventsFileName, options.maximumFileBytes),
      crashReports_(directory / kCrashReportsFileName, options.maximumFileBytes) {
  if (options.upload) {
    uploader_ = std::make_unique<AnalyticsUploader>(std::vector<JsonLinesFile*>{&events_, &crashReports_},
                                                    *options.upload, SystemLog::process());
  }
}

std::expected<fs::path, LocationFailure> LocalAnalyticsCrashClient::defaultDirectory(
    const ApplicationLocations& locations) {
  auto support = locations.applicationSupport();
  if (!support) return std::unexpected(support.error());
  return *support / "Analytics";
}

std::expected<std::shared_ptr<LocalAnalyticsCrashClient>, LocationFailure> LocalAnalyticsCrashClient::open(
    fs::path directory, LocalAnalyticsStoreOptions options) {
  if (auto parents = createMissingDirectories(directory.parent_path()); !parents) {
    return std::unexpected(parents.error());
  }
  if (auto own = ensurePrivateDirectory(directory); !own) return std::unexpected(own.error());
  return std::shared_ptr<LocalAnalyticsCrashClient>(new LocalAnalyticsCrashClient(directory, options));
}

LocalAnalyticsCrashClient::~LocalAnalyticsCrashClient() = default;

std::optional<AnalyticsUploadRound> LocalAnalyticsCrashClient::uploadNow(std::chrono::milliseconds timeout) {
  if (!uploader_) return std::nullopt;
  return uploader_->uploadNow(timeout);
}

void LocalAnalyticsCrashClient::setAnalyticsCollectionEnabled(bool enabled) {
  const std::lock_guard lock(analyticsMutex_);
  analyticsEnabled_ = enabled;
}

void LocalAnalyticsCrashClient::setCrashCollectionEnabled(bool enabled) {
  const std::lock_guard lock(crashMutex_);
  crashEnabled_ = enabled;
}

void LocalAnalyticsCrashClient::logEvent(std::string_view name, AnalyticsParameters parameters) {
  const std::lock_guard lock(analyticsMutex_);
  if (!analyticsEnabled_) return;
  // Member by member: a list of members would copy the parameters into the record.
  JsonObject record;
  record.emplace("kind", "event");
  record.emplace("name", name);
  record.emplace("parameters", std::move(parameters));
  record.emplace("user_properties", textMap(userProperties_));
  if (userID_) record.emplace("user_id", *userID_);
  appendRecord(events_, std::move(record));
}

void LocalAnalyticsCrashClient::setUserID(std::optional<std::string> identifier) {
  const std::lock_guard lock(analyticsMutex_);
  userID_ = std::move(identifier);
}

void LocalAnalyticsCrashClient::setUserProperty(std::string_view name, std::optional<std::string> value) {
  const std::lock_guard lock(analyticsMutex_);
  if (value) {
    userProperties_.insert_or_assign(std::string(name), std::move(*value));
  } else {
    userProperties_.erase(std::string(name));
  }
}

void LocalAnalyticsCrashClient::setCrashUserID(std::string identifier) {
  const std::lock_guard lock(crashMutex_);
  crashUserID_ = std::move(identifier);
}

void LocalAnalyticsCrashClient::setCustomKeys(const std::map<std::string, std::string>& keys) {
  const std::lock_guard lock(crashMutex_);
  for (const auto& [key, value] : keys) customKeys_.insert_or_assign(key, value);
}

void LocalAnalyticsCrashClient::appendLog(std::string_view line) {
  const std::lock_guard lock(crashMutex_);
  if (!crashEnabled_) return;
  appendRecord(crashReports_, JsonObject{{"kind", "log"}, {"line", line}});
}

void LocalAnalyticsCrashClient::recordNonFatal(const NonFatalExceptionModel& model) {
  const std::lock_guard lock(crashMutex_);
  if (!crashEnabled_) return;
  JsonArray frames;
  frames.reserve(model.returnAddresses.size());
  for (const std::uintptr_t address : model.returnAddresses) frames.push_back(frame(address));
  appendRecord(crashReports_, JsonObject{{"kind", "non_fatal"},
                                         {"name", model.name},
                                         {"reason", model.reason},
                                         {"frames", std::move(frames)},
                                         {"custom_keys", textMap(customKeys_)},
                                         {"user_id", crashUserID_}});
}

}  // namespace platform
