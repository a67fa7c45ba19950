#pragma once
// The one serial path of crash-report work. Reports run one at a time, first in first out, on the
// queue's own worker thread at background priority; at most eight are waiting or running, and a
// report beyond that is dropped without a word. The crash-report user identifier travels on the
// same queue, never twice in a row the same, and is never dropped.
//
// Callers on any thread pay for one lock and one enqueue: `submit` and `setUserID` never wait for
// the work and never fail. A report reaches the crash-report client only through the reporter its
// job is given, which redacts every text.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/feedback_telemetry/telemetry/redacted_crash_reporter.hpp"
#include "foundation/concurrency/checked_condition_variable.hpp"

namespace wayfern {

class CorvaneTalvoErrorReportingQueue {
 public:
  using Work = std::move_only_function<void(RedactedCrashReporter& reporter)>;

  static constexpr std::int64_t kMaximumPendingReports = 8;

  // The process's queue, made on first use and kept until the process ends.
  static CorvaneTalvoErrorReportingQueue& shared();

  CorvaneTalvoErrorReportingQueue();
  // Runs what is queued, then stops the worker.
  ~CorvaneTalvoErrorReportingQueue();
  CorvaneTalvoErrorReportingQueue(const CorvaneTalvoErrorReportingQueue&) = delete;
  CorvaneTalvoErrorReportingQueue& operator=(const CorvaneTalvoErrorReportingQueue&) = delete;

  // Queues one report, or drops it when eight are outstanding. The work handles its own failures.
  void submit(Work work);
  // Queues a change of the crash-report user identifier (the empty text when nobody is signed in)
  // unless it equals the one queued last.
  void setUserID(std::string identifier);

  // Reports accepted that have not finished running.
  std::int64_t pending() const;
  // Waits until everything queued so far has run, at most for `timeout`; false when time ran out.
  // For the end of the process and for tests.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

 private:
  struct Job {
    Work work;
    bool isReport;
  };
  static Job userIDChange(std::string identifier);

  void runJobs();

  mutable std::mutex lock_;
  foundation::CheckedConditionVariable jobArrived_;
  foundation::CheckedConditionVariable idle_;
  std::deque<Job> jobs_;
  std::int64_t pending_ = 0;
  std::string userID_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace wayfern
