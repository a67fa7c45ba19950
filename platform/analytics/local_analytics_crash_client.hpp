#pragma once
// The analytics and crash-report client of this platform: a local store. Every analytics event and
// every crash-report record is one JSON line, written before the call returns, in a private
// directory (0700, files 0600):
//   events.jsonl          {"kind":"event","name":..,"parameters":{..},"recorded_at":..,
//                          "user_id":.. (absent when none),"user_properties":{..}}
//   crash-reports.jsonl   {"kind":"log","line":..,"recorded_at":..}
//                         {"kind":"non_fatal","name":..,"reason":..,"frames":[{"address":"0x..",
//                          "image":..,"offset":"0x.."}],"custom_keys":{..},"user_id":..,"recorded_at":..}
// Log lines belong to the next "non_fatal" record after them. Each file is bounded by rotation
// (JsonLinesFile). A record that cannot be written is dropped: the client never fails its caller.
// Nothing leaves the machine unless an upload endpoint is configured; then an AnalyticsUploader
// sends both files' records to it in the background.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/analytics/analytics_crash_client.hpp"
#include "platform/analytics/analytics_upload_options.hpp"
#include "platform/analytics/analytics_upload_round.hpp"
#include "platform/analytics/json_lines_file.hpp"
#include "platform/application_locations.hpp"
#include "platform/location_failure.hpp"

namespace platform {

class AnalyticsUploader;

struct LocalAnalyticsStoreOptions {
  std::uint64_t maximumFileBytes = 4 * 1024 * 1024;  // per file; the rotated file holds as much again
  // Set by the launch code from its configuration; none keeps everything local.
  std::optional<AnalyticsUploadOptions> upload;
};

class LocalAnalyticsCrashClient final : public AnalyticsCrashClient {
 public:
  static constexpr std::string_view kEventsFileName = "events.jsonl";
  static constexpr std::string_view kCrashReportsFileName = "crash-reports.jsonl";

  // <Application Support>/Analytics.
  static std::expected<std::filesystem::path, LocationFailure> defaultDirectory(const ApplicationLocations& locations);
  // Creates the directory and its missing parents (mode 0700) and trusts it only when it is a real
  // directory of this user with mode 0700.
  static std::expected<std::shared_ptr<LocalAnalyticsCrashClient>, LocationFailure> open(
      std::filesystem::path directory, LocalAnalyticsStoreOptions options = {});
  ~LocalAnalyticsCrashClient() override;

  void setAnalyticsCollectionEnabled(bool enabled) override;
  void setCrashCollectionEnabled(bool enabled) override;
  void logEvent(std::string_view name, AnalyticsParameters parameters) override;
  void setUserID(std::optional<std::string> identifier) override;
  void setUserProperty(std::string_view name, std::optional<std::string> value) override;
  void setCrashUserID(std::string identifier) override;
  void setCustomKeys(const std::map<std::string, std::string>& keys) override;
  void appendLog(std::string_view line) override;
  void recordNonFatal(const NonFatalExceptionModel& model) override;

  // Sends what the store holds now and waits for the round, at most `timeout` (before the process
  // ends, for example). Nothing when no endpoint is configured or time ran out.
  std::optional<AnalyticsUploadRound> uploadNow(std::chrono::milliseconds timeout);

 private:
  LocalAnalyticsCrashClient(const std::filesystem::path& directory, const LocalAnalyticsStoreOptions& options);

  std::mutex analyticsMutex_;
  bool analyticsEnabled_ = false;
  std::optional<std::string> userID_;
  std::map<std::string, std::string> userProperties_;
  JsonLinesFile events_;

  std::mutex crashMutex_;
  bool crashEnabled_ = false;
  std::string crashUserID_;
  std::map<std::string, std::string> customKeys_;
  JsonLinesFile crashReports_;

  // Last, so that it stops before the files go.
  std::unique_ptr<AnalyticsUploader> uploader_;
};

}  // namespace platform
