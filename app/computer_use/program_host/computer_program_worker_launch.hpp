#pragma once
// Where the computer-program worker is, what checks it before it runs, and where the check reads it. The
// program runtime's connection (libs/program_runtime/host) starts it under the identifier below.
#include <filesystem>
#include <memory>
#include <string_view>

#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

class ExecutableIdentityCheck;

inline constexpr std::string_view kComputerProgramWorkerPackagePath =
    "Contents/Helpers/corvane-talvo-computer-program-worker";
inline constexpr std::string_view kComputerProgramWorkerSigningIdentifier = "ai.corvane.talvo.computer-program-worker";

struct ComputerProgramWorkerLaunch {
  std::filesystem::path executable;
  std::shared_ptr<const ExecutableIdentityCheck> signatureValidator;
  // Where the executable is read and hashed, off the caller's strand.
  foundation::BlockingExecutor* blocking = nullptr;
};

}  // namespace wayfern
