#pragma once
// MacOSComputerKeyboardDeliveryGate: the proof, for one foreground delivery, that its keys went to the
// target. It counts the keys the deliverer posts, counts the keys the server took from the XTest
// keyboards (X11 events carry no field a client could tag, so a receipt is the raw event of the
// XTest keyboard; another client's XTest keys at the same moment are counted too), and judges where
// each went: passed when the target's owner holds the active window and a recipient holds the input
// focus. X11 lets no client drop or re-route another client's keys, so where a filter would drop a key
// the gate only records who got it and the deliverer stops the batch there; before each key-down the
// deliverer asks the same question of the routing in force, so a key is not posted into a window the
// gate would refuse. Another client's keyboard grab is seen only when it freezes the keyboard (no key is
// taken, so the receipt never comes). At most 16 gates exist at once in the process; one thread at a
// time uses a gate.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "app/computer_use/action_pause/action_pause.hpp"
#include "app/computer_use/request_model/computer_keyboard_failure.hpp"
#include "platform/desktop/x11/x11_key_receipts.hpp"

namespace wayfern {

class MacOSComputerKeyboardDeliveryGate {
 public:
  using Failure = ComputerKeyboardRoutingFailure;
  // The routing of each key the server took since the last call; an error once they cannot be read
  // any more, which disables the gate.
  using Receipts = std::function<std::expected<std::vector<platform::X11KeyRouting>, platform::X11DesktopFailure>()>;
  // Where keys would go now, for the check before a key is posted.
  using Routing = std::function<std::expected<platform::X11KeyRouting, platform::X11DesktopFailure>()>;

  static constexpr int kMaximumGates = 16;
  static constexpr std::chrono::seconds kReceiptTimeout{1};
  static constexpr std::chrono::milliseconds kReceiptPoll{1};

  // The recipients are the window's owner and the process that takes its input (the same one on X11).
  MacOSComputerKeyboardDeliveryGate(std::int32_t owner, std::int32_t inputProcessID);
  ~MacOSComputerKeyboardDeliveryGate();
  MacOSComputerKeyboardDeliveryGate(const MacOSComputerKeyboardDeliveryGate&) = delete;
  MacOSComputerKeyboardDeliveryGate& operator=(const MacOSComputerKeyboardDeliveryGate&) = delete;

  // Fails `foregroundDeliveryGuardUnavailable` when 16 gates exist already or the keys cannot be watched
  // (no receipts or no routing to read).
  std::expected<void, Failure> start(Receipts receipts, Routing routing);
  // One more key posted.
  void tag();
  // Fails `foregroundApplicationMismatch` when a key posted now would reach the wrong process, and
  // `foregroundDeliveryGuardUnavailable` when the routing cannot be read.
  std::expected<void, Failure> check();
  // Waits at most 1 s, polling every 1 ms, until every posted key was taken; fails
  // `foregroundApplicationMismatch` (the process that got a key, 0 when no window was active),
  // `foregroundDeliveryGuardUnavailable` once the receipts cannot be read, `foregroundDeliveryUnconfirmed`
  // when keys are still missing at the deadline.
  std::expected<void, Failure> waitForReceipt(const MacOSComputerActionPause& pause);
  // Ends the delivery: no key passes any more. The keys still on their way cannot be held back on X11,
  // so the gate ends at once instead of waiting for them.
  void close();

  // One key's judgement; a dropped key names the process that caused it (0: none was active).
  struct Decision {
    bool passes = false;
    std::optional<std::int32_t> blockedProcessID;
    friend bool operator==(const Decision&, const Decision&) = default;
  };
  static Decision decide(bool open, const platform::X11KeyRouting& routing, std::int32_t owner,
                         const std::set<std::int32_t>& recipients);
  // Gates started and not yet ended in this process.
  static int liveGates();

 private:
  void observe(const platform::X11KeyRouting& routing);
  void pullReceipts();
  void teardown();

  const std::int32_t owner_;
  const std::set<std::int32_t> recipients_;
  Receipts receipts_;
  Routing routing_;
  bool counted_ = false;
  std::int64_t posted_ = 0;
  std::int64_t observed_ = 0;
  std::optional<std::int32_t> blockedProcessID_;
  bool disabled_ = false;
  bool closing_ = false;
};

}  // namespace wayfern
