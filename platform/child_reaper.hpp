#pragma once
// ChildReaper: reaps children that were sent SIGKILL but have not ended yet, on a thread of its own,
// so that whoever lets go of a child never waits for its end. A killed child normally ends within
// moments; one held in the kernel (an uninterruptible wait) is reaped whenever it ends. The thread
// starts with the first child that has not ended yet and stops with the reaper; children still
// running then stay unreaped until this process exits.
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/concurrency/checked_condition_variable.hpp"

namespace platform {

class ChildReaper {
 public:
  // The one reaper of this process.
  static ChildReaper& shared();

  ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;
  ~ChildReaper();

  // Takes the process descriptor of a child of ours: reaps the child once it has ended, then closes
  // the descriptor.
  void adopt(int pidDescriptor);

  // Waits until every adopted child has been reaped or `timeout` has passed; true when none is left.
  // For tests and an orderly shut-down.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

 private:
  // Under the mutex; false when there is no descriptor or thread to be had.
  bool startThread();
  void run();
  void wake() const;

  int wakeDescriptor_ = -1;
  std::mutex mutex_;
  foundation::CheckedConditionVariable idle_;
  std::vector<int> children_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform
