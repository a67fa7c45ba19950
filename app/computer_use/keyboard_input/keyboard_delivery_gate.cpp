#include "app/computer_use/keyboard_input/keyboard_delivery_gate.hpp"

#include <atomic>

namespace wayfern {

namespace {

using Reason = ComputerKeyboardRoutingFailure::Case;

std::atomic<int> liveGateCount{0};

ComputerKeyboardRoutingFailure mismatch(std::int32_t processID) {
  ComputerKeyboardRoutingFailure failure(Reason::foregroundApplicationMismatch);
  failure.actualProcess = processID;
  return failure;
}

}  // namespace

MacOSComputerKeyboardDeliveryGate::MacOSComputerKeyboardDeliveryGate(std::int32_t owner, std::int32_t inputProcessID)
    : owner_(owner), recipients_{owner, inputProcessID} {}

MacOSComputerKeyboardDeliveryGate::~MacOSComputerKeyboardDeliveryGate() { teardown(); }

int MacOSComputerKeyboardDeliveryGate::liveGates() { return liveGateCount.load(); }

std::expected<void, ComputerKeyboardRoutingFailure> MacOSComputerKeyboardDeliveryGate::start(Receipts receipts, Routing routing) {
  if (counted_ || closing_) return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
  int live = liveGateCount.load();
  do {
    if (live >= kMaximumGates) return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
  } while (!liveGateCount.compare_exchange_weak(live, live + 1));
  counted_ = true;
  if (!receipts || !routing) {
    teardown();
    return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
  }
  receipts_ = std::move(receipts);
  routing_ = std::move(routing);
  return {};
}

void MacOSComputerKeyboardDeliveryGate::tag() { ++posted_; }

MacOSComputerKeyboardDeliveryGate::Decision MacOSComputerKeyboardDeliveryGate::decide(
    bool open, const platform::X11KeyRouting& routing, std::int32_t owner, const std::set<std::int32_t>& recipients) {
  const auto& frontmost = routing.frontmostProcessID;
  if (!frontmost) return {false, 0};
  if (!open) return {false, *frontmost == owner ? routing.focusedProcessID : *frontmost};
  if (*frontmost != owner) return {false, *frontmost};
  if (recipients.contains(routing.focusedProcessID)) return {true, std::nullopt};
  return {false, routing.focusedProcessID};
}

void MacOSComputerKeyboardDeliveryGate::observe(const platform::X11KeyRouting& routing) {
  ++observed_;
  const auto decision = decide(!closing_ && !disabled_, routing, owner_, recipients_);
  if (decision.blockedProcessID) blockedProcessID_ = decision.blockedProcessID;
}

void MacOSComputerKeyboardDeliveryGate::pullReceipts() {
  if (!counted_ || disabled_) return;
  auto taken = receipts_();
  if (!taken) {
    disabled_ = true;
    return;
  }
  for (const auto& routing : *taken) observe(routing);
}

std::expected<void, ComputerKeyboardRoutingFailure> MacOSComputerKeyboardDeliveryGate::check() {
  if (!counted_ || disabled_ || closing_) return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
  const auto now = routing_();
  if (!now) return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
  const auto decision = decide(true, *now, owner_, recipients_);
  if (!decision.passes) return std::unexpected(mismatch(decision.blockedProcessID.value_or(0)));
  return {};
}

std::expected<void, ComputerKeyboardRoutingFailure> MacOSComputerKeyboardDeliveryGate::waitForReceipt(
    const MacOSComputerActionPause& pause) {
  if (!counted_) return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
  const auto deadline = std::chrono::steady_clock::now() + kReceiptTimeout;
  while (true) {
    pullReceipts();
    if (blockedProcessID_) return std::unexpected(mismatch(*blockedProcessID_));
    if (disabled_) return std::unexpected(Failure(Reason::foregroundDeliveryGuardUnavailable));
    if (observed_ >= posted_) return {};
    if (std::chrono::steady_clock::now() >= deadline) return std::unexpected(Failure(Reason::foregroundDeliveryUnconfirmed));
    // Not cut short by cancellation: the wait is bounded, and the caller looks at cancellation next.
    pause.pause(kReceiptPoll, {});
  }
}

void MacOSComputerKeyboardDeliveryGate::close() {
  closing_ = true;
  teardown();
}

void MacOSComputerKeyboardDeliveryGate::teardown() {
  if (!counted_) return;
  counted_ = false;
  --liveGateCount;
}

}  // namespace wayfern
