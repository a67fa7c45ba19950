#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "app/feedback_telemetry/feedback/redaction/redaction.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "platform/analytics/analytics_crash_client.hpp"
#include "platform/system_log.hpp"

namespace wayfern {
namespace {

// Background work below the application's own threads.
constexpr int kUtilityNiceness = 10;

}  // namespace

CorvaneTalvoErrorReportingQueue& CorvaneTalvoErrorReportingQueue::shared() {
  static CorvaneTalvoErrorReportingQueue queue;
  return queue;
}

CorvaneTalvoErrorReportingQueue::CorvaneTalvoErrorReportingQueue() : worker_([this] { runJobs(); }) {}

CorvaneTalvoErrorReportingQueue::~CorvaneTalvoErrorReportingQueue() {
  {
    const std::lock_guard guard(lock_);
    stopping_ = true;
  }
  jobArrived_.notify_one();
  worker_.join();
}

void CorvaneTalvoErrorReportingQueue::submit(Work work) {
  {
    const std::lock_guard guard(lock_);
    if (pending_ > kMaximumPendingReports - 1) return;
    ++pending_;
    jobs_.push_back({std::move(work), true});
  }
  jobArrived_.notify_one();
}

void CorvaneTalvoErrorReportingQueue::setUserID(std::string identifier) {
  {
    const std::lock_guard guard(lock_);
    if (identifier == userID_) return;
    userID_ = identifier;
    jobs_.push_back(userIDChange(std::move(identifier)));
  }
  jobArrived_.notify_one();
}

CorvaneTalvoErrorReportingQueue::Job CorvaneTalvoErrorReportingQueue::userIDChange(std::string identifier) {
  // An account identifier, not a text to redact: it goes to the client as it is.
  return {[identifier = std::move(identifier)](RedactedCrashReporter&) mutable {
            if (auto client = platform::sharedAnalyticsCrashClient()) client->setCrashUserID(std::move(identifier));
          },
          false};
}

std::int64_t CorvaneTalvoErrorReportingQueue::pending() const {
  const std::lock_guard guard(lock_);
  return pending_;
}

bool CorvaneTalvoErrorReportingQueue::waitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  return idle_.wait_for(guard, timeout, [this] { return jobs_.empty() && !running_; });
}

void CorvaneTalvoErrorReportingQueue::runJobs() {
  ::pthread_setname_np(::pthread_self(), "error-reporting");
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kUtilityNiceness);
  std::unique_lock guard(lock_);
  for (;;) {
    jobArrived_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to run
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    guard.unlock();
    try {
      RedactedCrashReporter reporter(platform::sharedAnalyticsCrashClient());
      job.work(reporter);
    } catch (...) {
      // A report handles its own failures; one that throws anyway must not stop the reports after it. It
      // goes to the log only: a report of it would come back to this queue.
      platform::SystemLog::process().write(
          foundation::describeEscapedException("error report", std::current_exception()));
    }
    job.work = nullptr;  // what it captured goes before the lock is taken again
    guard.lock();
    running_ = false;
    if (job.isReport) --pending_;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace wayfern
