#pragma once
// TargetProcess: a running process standing in for a target application, so that the identities the
// enablement checks (process id and kernel start time) are real ones.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "platform/child_process.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/process_instance_identity.hpp"

namespace wayfern::testing {

class TargetProcess {
 public:
  TargetProcess() : child_(start()), identity_(*platform::readProcessInstanceIdentity(child_.processID())) {}
  const platform::ProcessInstanceIdentity& identity() const { return identity_; }
  std::int32_t processID() const { return identity_.processID; }
  void quit() {
    child_.closeStandardInput();
    ASSERT_TRUE(child_.waitForExit(foundation::testing::kWaitLimit).value_or(std::nullopt).has_value());
  }

 private:
  static platform::ChildProcess start() {
    auto child = platform::ChildProcess::spawn(platform::ExecutableFile("/bin/cat"), {}, {});
    if (!child) throw std::runtime_error(child.error().describe());
    return std::move(*child);
  }
  platform::ChildProcess child_;
  platform::ProcessInstanceIdentity identity_;
};

}  // namespace wayfern::testing
