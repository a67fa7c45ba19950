#pragma once
// Sends what the analytics store keeps to the collector, on a thread of its own, so that writing a
// record never waits for the network. Every `interval` it takes each file's rotated lines (closing
// the current file first when nothing is rotated) and posts them in order, in requests of whole
// records within the request bound; what the collector accepts leaves the store before the next
// request. The first failure ends the round and keeps the rest for the next one, which comes after
// a wait that doubles with each failed round up to the maximum back-off. Failures go to the system
// log, without the endpoint.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "platform/analytics/analytics_batch_poster.hpp"
#include "platform/analytics/analytics_upload_options.hpp"
#include "platform/analytics/analytics_upload_round.hpp"
#include "platform/analytics/json_lines_file.hpp"
#include "platform/system_log.hpp"

namespace platform {

class AnalyticsUploader {
 public:
  // `files` outlive the uploader.
  AnalyticsUploader(std::vector<JsonLinesFile*> files, AnalyticsUploadOptions options, SystemLog& log);
  // Abandons a request in flight (its records stay in the store) and joins the thread.
  ~AnalyticsUploader();
  AnalyticsUploader(const AnalyticsUploader&) = delete;
  AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

  // Starts a round now (after the one in progress, if any) and waits for it, at most `timeout`. Its
  // outcome, or nothing when time ran out first.
  std::optional<AnalyticsUploadRound> uploadNow(std::chrono::milliseconds timeout);

 private:
  void run();
  AnalyticsUploadRound round();
  std::optional<AnalyticsUploadFailure> send(JsonLinesFile& file, JsonLinesFile::ClosedLines& closed,
                                             AnalyticsUploadRound& outcome);

  std::vector<JsonLinesFile*> files_;
  AnalyticsUploadOptions options_;
  SystemLog& log_;
  AnalyticsBatchPoster poster_;

  std::mutex mutex_;
  foundation::CheckedConditionVariable wake_;
  foundation::CheckedConditionVariable roundFinished_;
  bool stopping_ = false;
  bool roundRequested_ = false;
  std::uint64_t roundsStarted_ = 0;
  std::uint64_t roundsFinished_ = 0;
  AnalyticsUploadRound lastRound_;
  std::thread thread_;
};

}  // namespace platform
