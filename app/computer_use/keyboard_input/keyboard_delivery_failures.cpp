#include "app/computer_use/keyboard_input/keyboard_delivery_failures.hpp"

#include <climits>

#include "platform/desktop/record_value.hpp"

namespace wayfern {

namespace {

using Reason = ComputerKeyboardRoutingFailure::Case;
using Failure = ComputerKeyboardRoutingFailure;

// The window's one record; the keyboard's reasons when there is none or more than one.
std::expected<platform::RecordValue, Failure> windowRecord(platform::WindowListQueries& windows, std::uint32_t windowID) {
  auto records = windows.copyWindowRecords(windowID);
  if (!records || records->empty()) return std::unexpected(Failure(Reason::windowUnavailable));
  if (records->size() != 1) return std::unexpected(Failure(Reason::windowBoundsInvalid));
  return std::move(records->front());
}

std::optional<platform::DesktopRect> frameOf(const platform::RecordValue& record) {
  const auto* bounds = record.find(platform::window_record_key::bounds);
  return bounds != nullptr ? platform::rectFromBoundsRecord(*bounds) : std::nullopt;
}

}  // namespace

Failure keyboardCancelled(bool outcomeUnknown) {
  Failure failure(Reason::cancelled);
  failure.outcomeUnknown = outcomeUnknown;
  return failure;
}

Failure wrappedKeyboardFailure(Reason kind, Failure primary, std::optional<Failure> cleanup, std::int64_t events) {
  Failure failure(kind);
  failure.primary = IndirectValue<Failure>(std::move(primary));
  if (cleanup) failure.cleanup = IndirectValue<Failure>(std::move(*cleanup));
  failure.nativeEventsSubmitted = events;
  return failure;
}

Failure keyboardBackgroundRouting(ComputerScrollWindowRoutingFailure routing) {
  Failure failure(Reason::backgroundRouting);
  failure.routing = std::move(routing);
  return failure;
}

std::expected<std::int32_t, Failure> keyboardWindowOwner(platform::WindowListQueries& windows, std::uint32_t windowID) {
  const auto record = windowRecord(windows, windowID);
  if (!record) return std::unexpected(record.error());
  if (!frameOf(*record)) return std::unexpected(Failure(Reason::windowBoundsInvalid));
  const auto* owner = record->find(platform::window_record_key::ownerPID);
  const auto pid = owner != nullptr && owner->isNumber() && !owner->isBoolean() ? owner->integerValue() : std::nullopt;
  if (!pid || *pid < 1 || *pid > INT32_MAX) return std::unexpected(Failure(Reason::windowOwnerInvalid));
  return static_cast<std::int32_t>(*pid);
}

std::expected<platform::DesktopRect, Failure> keyboardWindowFrame(platform::WindowListQueries& windows, std::uint32_t windowID) {
  const auto record = windowRecord(windows, windowID);
  if (!record) return std::unexpected(record.error());
  const auto frame = frameOf(*record);
  if (!frame) return std::unexpected(Failure(Reason::windowBoundsInvalid));
  return *frame;
}

}  // namespace wayfern
