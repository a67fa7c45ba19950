#include "lifecycle_helper/deliver/hook_input.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "libs/lifecycle_protocol/frame_reading.hpp"
#include "libs/lifecycle_protocol/lifecycle_texts.hpp"

namespace lifecycle_helper {

lifecycle_protocol::Result<std::string> readHookInput(int descriptor, lifecycle_protocol::MonotonicDeadline deadline) {
  std::string input;
  std::array<char, 4'096> piece{};
  while (true) {
    if (auto readable =
            lifecycle_protocol::waitForEvents(descriptor, lifecycle_protocol::DescriptorEvent::readable, deadline);
        !readable) {
      // The writer hung up: what it wrote is the whole input.
      if (readable.error().code == "disconnectedOutcomeUnknown") return input;
      return std::unexpected(readable.error());
    }
    const ssize_t count = ::read(descriptor, piece.data(), piece.size());
    if (count == 0) return input;
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count < 0) return lifecycle_protocol::failed("inputReadFailed");
    input.append(piece.data(), static_cast<std::size_t>(count));
    if (input.size() >= lifecycle_protocol::kFrameLimit) return lifecycle_protocol::failed("inputLimit");
  }
}

lifecycle_protocol::Decoded<lifecycle_protocol::Event> decodeHookInput(std::string_view bytes) {
  auto value = lifecycle_protocol::parseLifecycleFrame(bytes);
  if (!value) return std::unexpected(std::move(value).error());
  const std::string* hookName = value->findString("hook_event_name");
  const std::string* sessionId = value->findString("session_id");
  const std::string* turnId = value->findString("turn_id");
  if (hookName == nullptr || *hookName != "Stop" || sessionId == nullptr || turnId == nullptr ||
      !lifecycle_protocol::isReportableText(*sessionId) || !lifecycle_protocol::isReportableText(*turnId)) {
    return std::unexpected(lifecycle_protocol::LifecycleError(lifecycle_protocol::Failure{"hookInputInvalid"}));
  }
  return lifecycle_protocol::Event{.sessionId = *sessionId, .turnId = *turnId};
}

}  // namespace lifecycle_helper
