#pragma once
// The adoption-lease releases the first-message code asked for, from any thread. The bus keeps its
// own release private so far; the tests check who gives a lease back and how often.
#include <mutex>
#include <string>
#include <vector>

#include "app/conversation/first_message/coordinator/thread_adoption_lease_releasing.hpp"

namespace wayfern::testing {

class RecordingLeaseRelease final : public ThreadAdoptionLeaseReleasing {
 public:
  boost::asio::awaitable<void> releaseThreadAdoptionLease(ThreadID threadID) override {
    std::lock_guard lock(mutex_);
    released_.push_back(threadID.rawValue());
    co_return;
  }
  std::vector<std::string> released() const {
    std::lock_guard lock(mutex_);
    return released_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> released_;
};

}  // namespace wayfern::testing
