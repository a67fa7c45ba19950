#include "lifecycle_helper/deliver/hook_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "foundation/json/json_text.hpp"

namespace wayfern::lifecycle {

Outcome<std::string> readHookInput(int descriptor, Deadline deadline) {
  std::string input;
  std::array<char, 4'096> piece{};
  while (true) {
    if (auto readable = waitForEvents(descriptor, POLLIN, deadline); !readable) {
      // The writer hung up: what it wrote is the whole input.
      if (readable.error().code == "disconnectedOutcomeUnknown") return input;
      return std::unexpected(readable.error());
    }
    const ssize_t count = ::read(descriptor, piece.data(), piece.size());
    if (count == 0) return input;
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count < 0) return fail("inputReadFailed");
    input.append(piece.data(), static_cast<std::size_t>(count));
    if (input.size() >= kFrameLimit) return fail("inputLimit");
  }
}

Outcome<HookEvent> decodeHookInput(std::string_view bytes) {
  const auto value = foundation::readJson(bytes, {.allowScalarTopLevel = false});
  if (!value) return fail("invalidOrFailed");
  if (value->ifObject() == nullptr) return fail("hookInputInvalid");
  const std::string* hookName = value->findString("hook_event_name");
  const std::string* sessionId = value->findString("session_id");
  const std::string* turnId = value->findString("turn_id");
  if (hookName == nullptr || *hookName != "Stop" || sessionId == nullptr || turnId == nullptr ||
      !isReportableText(*sessionId) || !isReportableText(*turnId)) {
    return fail("hookInputInvalid");
  }
  return HookEvent{*sessionId, *turnId};
}

}  // namespace wayfern::lifecycle
