#pragma once
// The sanitizer settings of this process as environment entries for a worker started with an environment
// of its own, so that the worker reads the same options and suppressions. Only sanitized builds pass them;
// other builds give a worker nothing of ours. A worker's resident limit, too, is that of the build it runs in.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/environment.hpp"

namespace platform {

// The workers are held to a resident-memory limit (the computer-program worker's 256 MiB, the owned-browser
// worker's 512 MiB). AddressSanitizer keeps up to 256 MiB of freed memory resident by default, to catch late
// uses of it, which alone would take a worker past its limit: theirs is bounded to this.
inline constexpr int kWorkerSanitizerQuarantineMebibytes = 64;

// What AddressSanitizer adds to a process beside the process's own memory (the shadow, the quarantine, the
// redzones around each allocation, the larger instrumented code) is on average about twice the process's own.
inline constexpr std::uint64_t kSanitizedResidentScale = 3;

// A limit on the resident memory of a worker of this build, given the limit on the worker's own memory: the
// same in other builds, kSanitizedResidentScale times it in sanitized ones.
std::uint64_t residentLimitOfThisBuild(std::uint64_t ownLimit);

// LeakSanitizer checks a worker's whole heap as the worker exits, which on a loaded machine takes
// seconds: a sanitized worker is given this many times its own time to end by itself.
inline constexpr int kSanitizedExitGraceScale = 5;

// The time a worker of this build is given to end, given the time the worker itself needs: the same in
// other builds, kSanitizedExitGraceScale times it in sanitized ones.
std::chrono::milliseconds exitGraceOfThisBuild(std::chrono::milliseconds ownGrace);

// `environment` ("NAME=value" entries) with, in sanitized builds, the worker's sanitizer entries for this process.
std::vector<std::string> withSanitizerEnvironment(std::vector<std::string> environment);

// Each sanitizer variable `process` has, as an entry, and AddressSanitizer's quarantine bounded to
// kWorkerSanitizerQuarantineMebibytes unless `process` sets its size itself.
std::vector<std::string> workerSanitizerEntries(const Environment& process);

}  // namespace platform
