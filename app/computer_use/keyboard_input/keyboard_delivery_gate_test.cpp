#include "app/computer_use/keyboard_input/keyboard_delivery_gate.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace wayfern {
namespace {

using Gate = MacOSComputerKeyboardDeliveryGate;
using KeyboardReason = ComputerKeyboardRoutingFailure::Case;
using platform::X11KeyRouting;

constexpr std::int32_t kOwner = 100;
constexpr std::int32_t kOther = 200;
constexpr std::int32_t kInput = 300;

struct DecisionCase {
  const char* name;
  bool open;
  X11KeyRouting routing;
  Gate::Decision expected;
};

TEST(KeyboardDeliveryGateTest, JudgesEachKeyByTheActiveWindowAndTheFocus) {
  const std::set<std::int32_t> recipients{kOwner, kInput};
  const std::vector<DecisionCase> cases{
      {"closed, none active", false, {std::nullopt, kOwner}, {false, 0}},
      {"closed, owner active", false, {kOwner, kInput}, {false, kInput}},
      {"closed, other active", false, {kOther, kOwner}, {false, kOther}},
      {"open, none active", true, {std::nullopt, kOwner}, {false, 0}},
      {"open, other active", true, {kOther, kOwner}, {false, kOther}},
      {"open, owner active and focused", true, {kOwner, kOwner}, {true, std::nullopt}},
      {"open, owner active, input process focused", true, {kOwner, kInput}, {true, std::nullopt}},
      {"open, owner active, other focused", true, {kOwner, kOther}, {false, kOther}},
      {"open, owner active, no focus", true, {kOwner, 0}, {false, 0}},
  };
  for (const auto& row : cases) EXPECT_EQ(Gate::decide(row.open, row.routing, kOwner, recipients), row.expected) << row.name;
}

TEST(KeyboardDeliveryGateTest, AtMostSixteenGatesLiveAtOnce) {
  const auto before = Gate::liveGates();
  const auto receipts = [] { return std::expected<std::vector<X11KeyRouting>, platform::X11DesktopFailure>{}; };
  const auto routing = [] { return std::expected<X11KeyRouting, platform::X11DesktopFailure>(X11KeyRouting{kOwner, kOwner}); };
  std::vector<std::unique_ptr<Gate>> gates;
  while (Gate::liveGates() < Gate::kMaximumGates) {
    gates.push_back(std::make_unique<Gate>(kOwner, kOwner));
    ASSERT_TRUE(gates.back()->start(receipts, routing));
  }
  Gate seventeenth(kOwner, kOwner);
  EXPECT_EQ(seventeenth.start(receipts, routing).error().kind, KeyboardReason::foregroundDeliveryGuardUnavailable);
  EXPECT_EQ(Gate::liveGates(), Gate::kMaximumGates);
  // A closed gate frees its place; a gate serves one delivery and never starts again.
  gates.front()->close();
  EXPECT_EQ(gates.front()->start(receipts, routing).error().kind, KeyboardReason::foregroundDeliveryGuardUnavailable);
  EXPECT_TRUE(seventeenth.start(receipts, routing));
  EXPECT_EQ(Gate::liveGates(), Gate::kMaximumGates);
  seventeenth.close();
  gates.clear();
  EXPECT_EQ(Gate::liveGates(), before);
}

TEST(KeyboardDeliveryGateTest, AGateThatCannotWatchTheKeysRefusesToStart) {
  const auto before = Gate::liveGates();
  Gate gate(kOwner, kOwner);
  EXPECT_EQ(gate.start(nullptr, nullptr).error().kind, KeyboardReason::foregroundDeliveryGuardUnavailable);
  EXPECT_EQ(Gate::liveGates(), before);
  EXPECT_EQ(gate.check().error().kind, KeyboardReason::foregroundDeliveryGuardUnavailable);
}

using Taken = std::expected<std::vector<X11KeyRouting>, platform::X11DesktopFailure>;

struct ReceiptCase {
  const char* name;
  int posted;
  std::vector<Taken> receipts;  // one answer per poll; none once they run out
  std::optional<ComputerKeyboardRoutingFailure> expected;
};

ComputerKeyboardRoutingFailure mismatchWith(std::int32_t processID) {
  ComputerKeyboardRoutingFailure failure(KeyboardReason::foregroundApplicationMismatch);
  failure.actualProcess = processID;
  return failure;
}

TEST(KeyboardDeliveryGateTest, WaitsUntilEveryPostedKeyWasTakenAndJudged) {
  const X11KeyRouting toOwner{kOwner, kOwner};
  const platform::X11DesktopFailure lost{platform::X11DesktopFailure::Kind::connectionLost, "key receipts"};
  const std::vector<ReceiptCase> cases{
      {"all at once", 2, {Taken(std::vector{toOwner, toOwner})}, std::nullopt},
      {"one poll after the other", 2, {Taken(std::vector{toOwner}), Taken{}, Taken(std::vector{toOwner})}, std::nullopt},
      {"another window active", 1, {Taken(std::vector{X11KeyRouting{kOther, kOther}})}, mismatchWith(kOther)},
      {"no window active", 1, {Taken(std::vector{X11KeyRouting{std::nullopt, kOther}})}, mismatchWith(0)},
      {"another process focused", 2, {Taken(std::vector{toOwner, X11KeyRouting{kOwner, kOther}})}, mismatchWith(kOther)},
      {"receipts lost", 1, {Taken(std::unexpected(lost))}, ComputerKeyboardRoutingFailure(KeyboardReason::foregroundDeliveryGuardUnavailable)},
      {"a key never taken", 2, {Taken(std::vector{toOwner})}, ComputerKeyboardRoutingFailure(KeyboardReason::foregroundDeliveryUnconfirmed)},
  };
  const MacOSComputerSteadyPause pause;
  for (const auto& row : cases) {
    std::deque<Taken> script(row.receipts.begin(), row.receipts.end());
    Gate gate(kOwner, kOwner);
    ASSERT_TRUE(gate.start(
        [&script]() -> Taken {
          if (script.empty()) return Taken{};
          auto next = script.front();
          script.pop_front();
          return next;
        },
        [] { return std::expected<X11KeyRouting, platform::X11DesktopFailure>(X11KeyRouting{kOwner, kOwner}); }))
        << row.name;
    for (int key = 0; key < row.posted; ++key) gate.tag();
    const auto started = std::chrono::steady_clock::now();
    const auto received = gate.waitForReceipt(pause);
    if (row.expected) {
      ASSERT_FALSE(received) << row.name;
      EXPECT_EQ(received.error(), *row.expected) << row.name;
    } else {
      EXPECT_TRUE(received) << row.name;
    }
    if (row.expected && row.expected->kind == KeyboardReason::foregroundDeliveryUnconfirmed) {
      EXPECT_GE(std::chrono::steady_clock::now() - started, Gate::kReceiptTimeout) << row.name;
    }
  }
}

TEST(KeyboardDeliveryGateTest, ChecksTheRoutingInForceBeforeAKeyIsPosted) {
  const auto receipts = [] { return Taken{}; };
  struct Row {
    const char* name;
    std::expected<X11KeyRouting, platform::X11DesktopFailure> routing;
    std::optional<ComputerKeyboardRoutingFailure> expected;
  };
  const std::vector<Row> rows{
      {"owner active and focused", X11KeyRouting{kOwner, kOwner}, std::nullopt},
      {"another process focused inside", X11KeyRouting{kOwner, kOther}, mismatchWith(kOther)},
      {"another window active", X11KeyRouting{kOther, kOther}, mismatchWith(kOther)},
      {"routing unreadable", std::unexpected(platform::X11DesktopFailure{platform::X11DesktopFailure::Kind::deadlineExceeded, "focus"}),
       ComputerKeyboardRoutingFailure(KeyboardReason::foregroundDeliveryGuardUnavailable)},
  };
  for (const auto& row : rows) {
    Gate gate(kOwner, kOwner);
    ASSERT_TRUE(gate.start(receipts, [&row] { return row.routing; }));
    const auto checked = gate.check();
    if (row.expected) {
      ASSERT_FALSE(checked) << row.name;
      EXPECT_EQ(checked.error(), *row.expected) << row.name;
    } else {
      EXPECT_TRUE(checked) << row.name;
    }
    gate.close();
    EXPECT_EQ(gate.check().error().kind, KeyboardReason::foregroundDeliveryGuardUnavailable) << row.name << ": closed";
  }
}

}  // namespace
}  // namespace wayfern
