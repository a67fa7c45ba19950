// The action window inventory and metadata over the simulated desktop's window list.
#include "app/computer_use/observation/inventory/action_window_inventory_executor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <thread>

#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using platform::RecordValue;
namespace inventoryKey = platform::window_record_key;

constexpr std::int32_t kInventoryTarget = 700;
constexpr std::int32_t kInventoryOther = 800;
constexpr std::int64_t kInventoryPopUpLayer = 101;

struct InventoryWorld {
  InventoryWorld() {
    desktop.addWindow({.windowID = 1, .ownerProcessID = kInventoryOther, .bounds = {0, 0, 50, 50}, .spaces = {1}});
    desktop.addWindow({.windowID = 2, .ownerProcessID = kInventoryTarget, .bounds = {0, 0, 50, 50}, .spaces = {1}});
    // A pop-up of the target and one of another application: no managed space holds either.
    desktop.addWindow({.windowID = 3, .ownerProcessID = kInventoryTarget, .bounds = {0, 0, 20, 20}, .layer = kInventoryPopUpLayer});
    desktop.addWindow({.windowID = 4, .ownerProcessID = kInventoryOther, .bounds = {0, 0, 20, 20}, .layer = kInventoryPopUpLayer});
  }
  template <typename T>
  T wait(boost::asio::awaitable<T> call) {
    // The lists are read on the blocking pool.
    return foundation::testing::waitOnIoContext(io, boost::asio::co_spawn(io, std::move(call), boost::asio::use_future),
                                                kWaitLimit, "the inventory");
  }
  std::vector<std::uint32_t> numbers(const ComputerActionWindowInventoryResult& inventory) {
    std::vector<std::uint32_t> found;
    for (const auto& window : inventory.value().windows) found.push_back(window.identity.windowID);
    return found;
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard guard{io.get_executor()};
  foundation::BlockingExecutor blocking{1};
  platform::SimulatedDesktop desktop;
  DesktopActionWindowLists lists{desktop, [](std::int32_t processID) -> std::optional<ComputerActionApplicationFacts> {
                                   if (processID != kInventoryTarget) return std::nullopt;
                                   return ComputerActionApplicationFacts{"Target", "org.example.Target"};
                                 }};
  MacOSComputerActionWindowInventoryExecutor executor{lists, blocking};
};

TEST(ActionWindowInventoryTest, KeepsEveryWindowOfTheTargetAndTheManagedWindowsOfOthers) {
  InventoryWorld world;
  const auto inventory = world.wait(world.executor.inventory(kInventoryTarget));
  ASSERT_TRUE(inventory);
  // Front to back.
  EXPECT_EQ(world.numbers(inventory), (std::vector<std::uint32_t>{3, 2, 1}));
}

TEST(ActionWindowInventoryTest, AMinimisedWindowStaysNotOnScreenAndAnUnreadableSpaceListFails) {
  InventoryWorld world;
  world.desktop.setMinimized(1, true);
  const auto inventory = world.wait(world.executor.inventory(kInventoryTarget));
  ASSERT_TRUE(inventory);
  ASSERT_EQ(world.numbers(inventory), (std::vector<std::uint32_t>{3, 2, 1}));
  EXPECT_FALSE(inventory->windows.back().isOnScreen) << "a minimised window must be seen to hide, not to close";

  world.desktop.failNextCalls(platform::SimulatedDesktopOperation::copyWindowsWithOptionsAndTags, 1);
  const auto unclassified = world.wait(world.executor.inventory(kInventoryTarget));
  ASSERT_FALSE(unclassified);
  ASSERT_TRUE(unclassified.error().enumeration);
  EXPECT_EQ(unclassified.error().enumeration->kind, ComputerListWindowsFailure::Case::windowClassificationUnavailable);
}

TEST(ActionWindowInventoryTest, AMalformedEntryFailsTheWholeList) {
  struct Case {
    std::string name;
    RecordValue record;
    ComputerListWindowsFailure::Case failure;
  };
  const auto entry = [](RecordValue number, RecordValue owner) {
    return RecordValue::dictionary({{std::string(inventoryKey::windowNumber), std::move(number)},
                                    {std::string(inventoryKey::ownerPID), std::move(owner)},
                                    {std::string(inventoryKey::bounds), platform::boundsRecord({0, 0, 10, 10})},
                                    {std::string(inventoryKey::layer), RecordValue::integer(0)}});
  };
  const std::vector<Case> cases = {
      {"a Boolean window number", entry(RecordValue::boolean(true), RecordValue::integer(1)),
       ComputerListWindowsFailure::Case::windowRecordInvalid},
      {"a fractional owner", entry(RecordValue::integer(9), RecordValue::real(1.5)), ComputerListWindowsFailure::Case::windowRecordInvalid},
      {"a window number listed twice", entry(RecordValue::integer(2), RecordValue::integer(kInventoryTarget)),
       ComputerListWindowsFailure::Case::duplicateWindowID},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    InventoryWorld world;
    auto list = *world.desktop.copyWindowListDescriptions(false)->arrayValue();
    list.push_back(testCase.record);
    world.desktop.replaceNextWindowListDescriptions(RecordValue::array(std::move(list)));
    const auto inventory = world.wait(world.executor.inventory(kInventoryTarget));
    ASSERT_FALSE(inventory);
    ASSERT_TRUE(inventory.error().enumeration);
    EXPECT_EQ(inventory.error().enumeration->kind, testCase.failure);
    if (testCase.failure == ComputerListWindowsFailure::Case::windowRecordInvalid) {
      EXPECT_EQ(inventory.error().enumeration->index, 4);
    }
  }
}

TEST(ActionWindowInventoryTest, MetadataOfTheWindowsAskedForThatStillExist) {
  InventoryWorld world;
  const auto metadata = world.wait(world.executor.metadata({{2, kInventoryTarget}, {1, kInventoryOther}, {9, kInventoryTarget}}));
  ASSERT_TRUE(metadata);
  ASSERT_EQ(metadata->size(), 2u);
  EXPECT_EQ((*metadata)[0].identity, (WindowIdentity{2, kInventoryTarget}));
  EXPECT_EQ((*metadata)[0].applicationName, "Target");
  EXPECT_EQ((*metadata)[0].bundleIdentifier, "org.example.Target");
  EXPECT_EQ((*metadata)[1].applicationName, std::nullopt);

  const auto closed = world.wait(world.executor.metadata({{9, kInventoryTarget}}));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->empty());

  const auto lists = world.desktop.callCount(platform::SimulatedDesktopOperation::copyWindowListDescriptions);
  const auto none = world.wait(world.executor.metadata({}));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(world.desktop.callCount(platform::SimulatedDesktopOperation::copyWindowListDescriptions), lists);
}

}  // namespace
}  // namespace wayfern
