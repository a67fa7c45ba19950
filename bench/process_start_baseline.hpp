#pragma once
// The baseline of a helper program's start: /bin/true started as the workers are started (no arguments,
// LANG alone in the environment, three pipes) and waited for, in microseconds.
#include <chrono>

#include "platform/child_process.hpp"

namespace wayfern::bench {

inline double binTrueStartMicroseconds() {
  const auto start = std::chrono::steady_clock::now();
  auto child = platform::ChildProcess::spawn("/bin/true", {}, {"LANG=en_US.UTF-8"});
  if (child) (void)child->waitForExit(std::chrono::seconds(10));
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace wayfern::bench
