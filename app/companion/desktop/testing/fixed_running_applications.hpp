#pragma once
// For tests: running applications by process ID, as the test sets them.
#include <map>

#include "app/companion/desktop/companion_running_application.hpp"

namespace wayfern::testing {

class FixedRunningApplications final : public CompanionRunningApplicationReading {
 public:
  void set(std::int32_t processID, CompanionRunningApplication application) { applications_[processID] = application; }
  std::optional<CompanionRunningApplication> runningApplication(std::int32_t processID) override {
    const auto found = applications_.find(processID);
    if (found == applications_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::map<std::int32_t, CompanionRunningApplication> applications_;
};

}  // namespace wayfern::testing
