#include "signin/program/output_lines.hpp"

namespace corvane_talvo_vodidud_login {

std::expected<void, FailureCode> OutputLines::emit(const StatusRecord& record) {
  const std::string line = status_line(record);
  std::lock_guard guard(lock_);
  if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size() || std::fflush(stream_) != 0) {
    std::clearerr(stream_);
    return std::unexpected(FailureCode::outputFailed);
  }
  return {};
}

}  // namespace corvane_talvo_vodidud_login
