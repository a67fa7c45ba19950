#pragma once
// A system log for tests: keeps the lines written to it, escaped as the real log writes them. Safe to
// write from the thread a component works on while the test reads.
#include "platform/system_log.hpp"

#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

class CapturedSystemLog final : public SystemLog {
 public:
  std::vector<std::string> lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 protected:
  void writeEscapedLine(const std::string& line) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(line);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace platform::testing
