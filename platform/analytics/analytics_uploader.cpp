#include "platform/analytics/analytics_uploader.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {
namespace {

// Background work below the application's own threads.
constexpr int kUtilityNiceness = 10;
// A round sends the file rotated before it started, then what was written until it started.
constexpr int kTakesPerFileAndRound = 2;

std::size_t recordCount(std::string_view lines) { return static_cast<std::size_t>(std::ranges::count(lines, '\n')); }

AnalyticsUploadFailure storeFailure(int errorNumber) { return {AnalyticsUploadFailure::Kind::store, errorNumber}; }

}  // namespace

AnalyticsUploader::AnalyticsUploader(std::vector<JsonLinesFile*> files, AnalyticsUploadOptions options, SystemLog& log)
    : files_(std::move(files)),
      options_(std::move(options)),
      log_(log),
      poster_(options_.endpoint, options_.requestTimeout),
      thread_([this] { run(); }) {}

AnalyticsUploader::~AnalyticsUploader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  poster_.stop();
  wake_.notify_all();
  roundFinished_.notify_all();
  thread_.join();
}

std::optional<AnalyticsUploadRound> AnalyticsUploader::uploadNow(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  const std::uint64_t wanted = roundsStarted_ + 1;
  roundRequested_ = true;
  wake_.notify_all();
  roundFinished_.wait_for(lock, timeout, [&] { return stopping_ || roundsFinished_ >= wanted; });
  if (roundsFinished_ < wanted) return std::nullopt;
  return lastRound_;
}

void AnalyticsUploader::run() {
  ::pthread_setname_np(::pthread_self(), "analytics-upload");
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kUtilityNiceness);
  int failedRounds = 0;
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now() + options_.interval;
  for (;;) {
    wake_.wait_until(lock, next, [this] { return stopping_ || roundRequested_; });
    if (stopping_) return;
    roundRequested_ = false;
    ++roundsStarted_;
    lock.unlock();
    AnalyticsUploadRound outcome = round();
    if (outcome.failure && outcome.failure->kind != AnalyticsUploadFailure::Kind::stopped) {
      log_.write("Corvane Talvo analytics upload: " + outcome.failure->describe() + "; the records stay in the store");
    }
    lock.lock();
    failedRounds = outcome.failure ? failedRounds + 1 : 0;
    next = std::chrono::steady_clock::now() + analyticsUploadDelay(options_, failedRounds);
    lastRound_ = outcome;
    ++roundsFinished_;
    roundFinished_.notify_all();
  }
}

AnalyticsUploadRound AnalyticsUploader::round() {
  AnalyticsUploadRound outcome;
  for (JsonLinesFile* file : files_) {
    for (int take = 0; take < kTakesPerFileAndRound; ++take) {
      auto closed = file->takeClosedLines();
      if (!closed) {
        outcome.failure = storeFailure(closed.error());
        return outcome;
      }
      if (!*closed) break;
      if (auto failure = send(*file, **closed, outcome)) {
        outcome.failure = failure;
        return outcome;
      }
    }
  }
  return outcome;
}

std::optional<AnalyticsUploadFailure> AnalyticsUploader::send(JsonLinesFile& file, JsonLinesFile::ClosedLines& closed,
                                                               AnalyticsUploadRound& outcome) {
  std::string_view rest = closed.bytes;
  while (!rest.empty()) {
    const std::size_t batchEnd = rest.substr(0, options_.maximumRequestBytes).rfind('\n');
    std::size_t done = 0;
    if (batchEnd == std::string_view::npos) {
      // The first record alone is longer than a request may be, or it is what a crash left of one.
      const std::size_t recordEnd = rest.find('\n');
      done = recordEnd == std::string_view::npos ? rest.size() : recordEnd + 1;
      outcome.recordsDropped += 1;
      log_.write("Corvane Talvo analytics upload: dropped a record of " + std::to_string(done) +
                 " bytes that no request can carry");
    } else {
      const std::string_view batch = rest.substr(0, batchEnd + 1);
      if (auto posted = poster_.post(batch); !posted) return posted.error();
      done = batch.size();
      outcome.recordsSent += recordCount(batch);
    }
    rest.remove_prefix(done);
    auto kept = file.keepOnly(closed, rest);
    if (!kept) return storeFailure(kept.error());
    // A rotation replaced the file meanwhile: the store's bound dropped what was left of it.
    if (!*kept) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
