#pragma once
// Writes each record as one whole line and flushes it at once.
#include <cstdio>
#include <expected>
#include <mutex>

#include "libs/signin_status/status_record.hpp"

namespace corvane_talvo_vodidud_login {

class OutputLines {
 public:
  explicit OutputLines(std::FILE* stream) : stream_(stream) {}

  // "outputFailed" when a write or the flush fails; what was written stays written.
  std::expected<void, FailureCode> emit(const StatusRecord& record);

 private:
  std::FILE* stream_;
  std::mutex lock_;  // one line at a time
};

}  // namespace corvane_talvo_vodidud_login
