// The three listings and the window filter over the simulated desktop and accessibility trees, driven
// on a virtual clock.
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include <map>

#include "app/computer_use/accessibility_enablement/testing/enablement_driving.hpp"
#include "app/computer_use/observation/listing/list_applications_executor.hpp"
#include "app/computer_use/observation/listing/list_related_windows_executor.hpp"
#include "app/computer_use/observation/listing/list_windows_executor.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern::listing_test {
namespace {

using foundation::testing::kWaitLimit;
using Policy = ComputerApplicationActivationPolicy;
using WindowsFailureCase = ComputerListWindowsFailure::Case;

constexpr std::int32_t kEditor = 500;
constexpr std::int32_t kViewer = 501;
constexpr std::int32_t kHelper = 502;  // may not be activated
constexpr std::int32_t kNameless = 503;
constexpr std::int32_t kOwnProcess = 504;

// The workspace as a table: no process boundary lies behind this lookup.
class TableApplications final : public ComputerRunningApplicationLookup {
 public:
  std::optional<ComputerRunningApplicationFacts> runningApplication(std::int32_t processID,
                                                                    const platform::ApplicationWindowHints&) override {
    return runningApplication(processID);
  }
  std::optional<ComputerRunningApplicationFacts> runningApplication(std::int32_t processID) override {
    ++lookups[processID];
    const auto found = facts.find(processID);
    if (found == facts.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::int32_t, ComputerRunningApplicationFacts> facts{
      {kEditor, {Policy::regular, "org.example.Editor", "Editor"}},
      {kViewer, {Policy::regular, "org.example.Viewer", "Viewer"}},
      {kHelper, {Policy::prohibited, "org.example.Helper", "Helper"}},
      {kNameless, {Policy::regular, std::nullopt, std::nullopt}},
      {kOwnProcess, {Policy::regular, "org.example.Self", "Self"}},
  };
  std::map<std::int32_t, int> lookups;
};

platform::SimulatedWindow window(std::uint32_t windowID, std::int32_t owner, platform::DesktopRect bounds = {10, 20, 300, 200}) {
  platform::SimulatedWindow made;
  made.windowID = windowID;
  made.ownerProcessID = owner;
  made.bounds = bounds;
  made.title = "window " + std::to_string(windowID);
  made.spaces = {1};
  return made;
}

class ListingTest : public ::testing::Test {
 protected:
  ComputerApplicationWindowFilterContext context() { return {desktop_, accessibility_, applications_, kOwnProcess}; }

  std::expected<ComputerListWindowsResult, ComputerListWindowsFailure> listWindows(std::optional<std::string> bundle,
                                                                                   std::optional<std::int32_t> processID,
                                                                                   bool auxiliary) {
    MacOSComputerListWindowsExecutor executor(driving_.io.get_executor(), blocking_, context());
    return driving_.runToEnd(executor.execute(std::move(bundle), processID, auxiliary));
  }

  std::vector<std::uint32_t> numbers(const std::vector<ComputerListedWindow>& windows) {
    std::vector<std::uint32_t> listed;
    for (const auto& window : windows) listed.push_back(window.windowID);
    return listed;
  }

  // Before the desktop and the trees, which its sleepers and calls use.
  testing::EnablementDriving driving_;
  platform::SimulatedDesktop desktop_{&driving_.clock};
  platform::SimulatedAccessibility accessibility_{&driving_.clock, &desktop_};
  TableApplications applications_;
  foundation::BlockingExecutor blocking_{1};
};

class WindowFilterTest : public ListingTest {
 protected:
  // Front to back: 1 editor, 2 editor's sheet (unmanaged), 3 editor's menu (unmanaged), 4 viewer,
  // 5 helper, 6 nameless, 7 this process's panel (unmanaged), 8 this process's window.
  void SetUp() override {
    for (const auto& [number, owner, managed] : std::vector<std::tuple<std::uint32_t, std::int32_t, bool>>{
             {8, kOwnProcess, true}, {7, kOwnProcess, false}, {6, kNameless, true}, {5, kHelper, true},
             {4, kViewer, true}, {3, kEditor, false}, {2, kEditor, false}, {1, kEditor, true}}) {
      auto made = window(number, owner);
      if (!managed) made.spaces = {};
      desktop_.addWindow(made);
    }
    const auto application = accessibility_.addApplication(kEditor);
    const auto main = accessibility_.addWindowElement(kEditor, 1);
    const auto sheet = accessibility_.addElement(kEditor, "AXSheet");
    accessibility_.setWindowNumber(sheet, 2);
    accessibility_.setAttribute(main, "AXChildren", platform::AccessibilityValue::elements({sheet}));
    accessibility_.setAttribute(application, "AXWindows", platform::AccessibilityValue::elements({main}));
  }
};

TEST_F(WindowFilterTest, WhatEachListingKeeps) {
  struct Case {
    std::string name;
    std::optional<std::string> bundle;
    std::optional<std::int32_t> processID;
    bool auxiliary;
    std::vector<std::uint32_t> windows;
  };
  const std::vector<Case> cases = {
      {"managed windows and other applications' sheets", std::nullopt, std::nullopt, false, {1, 2, 4, 8}},
      {"every window of usable applications", std::nullopt, std::nullopt, true, {1, 2, 3, 4, 7, 8}},
      {"one application", "org.example.Editor", std::nullopt, false, {1, 2}},
      {"one process", std::nullopt, kViewer, false, {4}},
      {"a process of the application asked", "org.example.Editor", kEditor, true, {1, 2, 3}},
      {"an application nobody runs", "org.example.Absent", std::nullopt, false, {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto listed = listWindows(testCase.bundle, testCase.processID, testCase.auxiliary);
    ASSERT_TRUE(listed) << ::testing::PrintToString(listed.error().jsonValue());
    EXPECT_EQ(numbers(listed->windows), testCase.windows);
    EXPECT_FALSE(listed->truncated);
  }
}

TEST_F(WindowFilterTest, AListedWindowCarriesItsRecord) {
  const auto listed = listWindows("org.example.Viewer", std::nullopt, false);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->windows.size(), 1u);
  EXPECT_EQ(listed->windows.front(),
            (ComputerListedWindow{4, "org.example.Viewer", kViewer, "window 4", {10, 20, 300, 200}, true}));
}

TEST_F(WindowFilterTest, EachProcessIsLookedUpOnceAndTheSpacesOnlyWithoutAuxiliaryWindows) {
  ASSERT_TRUE(listWindows(std::nullopt, std::nullopt, true));
  for (const auto& [processID, count] : applications_.lookups) EXPECT_EQ(count, 1) << processID;
  EXPECT_EQ(desktop_.callCount(platform::SimulatedDesktopOperation::copyWindowsWithOptionsAndTags), 0u);
  EXPECT_EQ(accessibility_.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);
}

TEST_F(WindowFilterTest, TheListingsFailures) {
  using Operation = platform::SimulatedDesktopOperation;
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::optional<std::string> bundle;
    std::optional<std::int32_t> processID;
    ComputerListWindowsFailure failure;
  };
  const std::vector<Case> cases = {
      {"a process that does not run", [] {}, std::nullopt, 999,
       {.kind = WindowsFailureCase::applicationUnavailable, .processID = 999}},
      {"a process that may not be activated", [] {}, std::nullopt, kHelper,
       {.kind = WindowsFailureCase::applicationUnavailable, .processID = kHelper}},
      {"a process without an identity", [] {}, std::nullopt, kNameless,
       {.kind = WindowsFailureCase::applicationMetadataUnavailable, .processID = kNameless}},
      {"a process of another application", [] {}, "org.example.Editor", kViewer,
       {.kind = WindowsFailureCase::applicationIdentityMismatch, .processID = kViewer}},
      {"no window list", [&] { desktop_.failNextCalls(Operation::copyWindowListDescriptions, 1); }, std::nullopt, std::nullopt,
       {.kind = WindowsFailureCase::windowEnumerationUnavailable}},
      {"no managed windows", [&] { desktop_.failNextCalls(Operation::copyWindowsWithOptionsAndTags, 1); }, std::nullopt,
       std::nullopt, {.kind = WindowsFailureCase::windowClassificationUnavailable}},
      {"a window listed twice", [&] {
         desktop_.replaceNextWindowListDescriptions(platform::RecordValue::array({(*desktop_.copyWindowRecords(1))[0],
                                                                                  (*desktop_.copyWindowRecords(4))[0],
                                                                                  (*desktop_.copyWindowRecords(1))[0]}));
       },
       std::nullopt, std::nullopt,
       {.kind = WindowsFailureCase::duplicateWindowID, .index = 0, .duplicateIndex = 2, .windowID = 1}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    testCase.prepare();
    const auto listed = listWindows(testCase.bundle, testCase.processID, false);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error(), testCase.failure) << ::testing::PrintToString(listed.error().jsonValue());
  }
}

TEST_F(ListingTest, ListingsStopAtTwoHundredFiftySixEntries) {
  for (std::uint32_t number = 1; number <= 257; ++number) desktop_.addWindow(window(number, kEditor));
  const auto capped = listWindows(std::nullopt, std::nullopt, false);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->windows.size(), 256u);
  EXPECT_TRUE(capped->truncated);
  EXPECT_EQ(capped->windows.front().windowID, 257u);
  desktop_.closeWindow(1);
  const auto whole = listWindows(std::nullopt, std::nullopt, false);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->windows.size(), 256u);
  EXPECT_FALSE(whole->truncated);

  applications_.facts.clear();
  for (std::int32_t processID = 1000; processID < 1257; ++processID) {
    applications_.facts[processID] = {Policy::regular, "org.example.App" + std::to_string(processID), "App"};
    desktop_.addWindow(window(static_cast<std::uint32_t>(processID), processID));
  }
  MacOSComputerListApplicationsExecutor executor(driving_.io.get_executor(), blocking_,
                                                 MacOSComputerApplicationWindowProcessScanner(desktop_), applications_, desktop_);
  const auto applications = driving_.runToEnd(executor.execute());
  ASSERT_TRUE(applications);
  EXPECT_EQ(applications->applications.size(), 256u);
  EXPECT_TRUE(applications->truncated);
  EXPECT_EQ(applications->applications.front(), (ComputerRunningApplication{"App", "org.example.App1256", 1256}));
}

TEST_F(ListingTest, ApplicationsAreTheOwnersOfOrdinaryWindowsFrontmostFirst) {
  auto menu = window(1, kViewer);
  menu.layer = 101;
  desktop_.addWindow(menu);                                    // not an ordinary window
  desktop_.addWindow(window(2, kHelper));                      // may not be activated
  desktop_.addWindow(window(3, kEditor, {0, 0, 0, 100}));      // no area
  desktop_.addWindow(window(4, kViewer));
  desktop_.addWindow(window(5, kEditor));
  desktop_.addWindow(window(6, kEditor));
  constexpr std::int32_t kMinimised = 505;  // its only window is off screen, and it still counts
  applications_.facts[kMinimised] = {Policy::regular, "org.example.Minimised", "Minimised"};
  auto minimised = window(8, kMinimised);
  minimised.onScreen = false;
  desktop_.addWindow(minimised);
  MacOSComputerListApplicationsExecutor executor(driving_.io.get_executor(), blocking_,
                                                 MacOSComputerApplicationWindowProcessScanner(desktop_), applications_, desktop_);
  const auto listed = driving_.runToEnd(executor.execute());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->applications,
            (std::vector<ComputerRunningApplication>{{"Minimised", "org.example.Minimised", kMinimised},
                                                     {"Editor", "org.example.Editor", kEditor},
                                                     {"Viewer", "org.example.Viewer", kViewer}}));

  desktop_.addWindow(window(7, kNameless));
  const auto nameless = driving_.runToEnd(executor.execute());
  ASSERT_FALSE(nameless);
  EXPECT_EQ(nameless.error(), (ComputerListApplicationsFailure{
                                  .kind = ComputerListApplicationsFailure::Case::applicationMetadataUnavailable,
                                  .processID = kNameless}));
  desktop_.failNextCalls(platform::SimulatedDesktopOperation::copyWindowListDescriptions, 1);
  EXPECT_EQ(driving_.runToEnd(executor.execute()).error().kind,
            ComputerListApplicationsFailure::Case::windowEnumerationUnavailable);
}

class RelatedListingTest : public ListingTest {
 protected:
  // The editor's window 1 with its dialog 2 (transient for it) and a menu 3 in front of both.
  void SetUp() override {
    desktop_.addWindow(window(1, kEditor, {100, 100, 400, 300}));
    auto dialog = window(2, kEditor, {150, 150, 200, 100});
    dialog.transientFor = 1;
    desktop_.addWindow(dialog);
    auto menu = window(3, kEditor, {120, 120, 80, 120});
    menu.layer = 101;
    menu.spaces = {};
    desktop_.addWindow(menu);
    application_ = accessibility_.addApplication(kEditor);
    const auto main = accessibility_.addWindowElement(kEditor, 1);
    const auto dialogElement = accessibility_.addWindowElement(kEditor, 2);
    accessibility_.setAttribute(dialogElement, "AXSubrole", platform::AccessibilityValue::string("AXDialog"));
    accessibility_.setAttribute(dialogElement, "AXTitle", platform::AccessibilityValue::string("Confirm"));
    accessibility_.setAttribute(application_, "AXWindows", platform::AccessibilityValue::elements({main, dialogElement}));
  }

  MacOSComputerListRelatedWindowsExecutor executor() {
    return MacOSComputerListRelatedWindowsExecutor(driving_.io.get_executor(), blocking_, desktop_, accessibility_);
  }

  platform::AccessibilityElement application_;
};

TEST_F(RelatedListingTest, TheDialogIsRelatedAndTheMenuACandidate) {
  auto listing = executor();
  const auto listed = driving_.runToEnd(listing.execute(1));
  ASSERT_TRUE(listed) << ::testing::PrintToString(listed.error().jsonValue());
  EXPECT_EQ(listed->related, (std::vector<ComputerRelatedWindow>{
                                 {2, {150, 150, 200, 100}, ComputerRelatedWindowKind::dialog, "Confirm"}}));
  // The tree does not describe the menu: its layer does, and it has no label.
  EXPECT_EQ(listed->candidates, (std::vector<ComputerRelatedWindow>{
                                    {3, {120, 120, 80, 120}, ComputerRelatedWindowKind::menu, std::nullopt}}));
}

TEST_F(RelatedListingTest, AWindowAloneAnswersTwoEmptyListsWithoutReadingTheTree) {
  desktop_.closeWindow(2);
  desktop_.closeWindow(3);
  auto listing = executor();
  const auto listed = driving_.runToEnd(listing.execute(1));
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, ComputerListRelatedWindowsResult{});
  EXPECT_EQ(accessibility_.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);
}

TEST_F(RelatedListingTest, ASurfaceThatMovesWhileTheTreeIsReadIsReportedChanged) {
  // The one blocking thread is held while the listing submits its first reading; the menu then moves
  // right after that reading, before the tree is read and the second reading taken.
  std::promise<void> release;
  blocking_.post([held = release.get_future()] { held.wait_for(kWaitLimit); });
  auto listing = executor();
  auto future = driving_.start(listing.execute(1));
  driving_.io.poll();
  blocking_.post([this] { desktop_.moveWindow(3, {130, 130}); });
  release.set_value();
  const auto listed = driving_.finish(future);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error(), (ComputerListRelatedWindowsFailure{
                                .kind = ComputerListRelatedWindowsFailure::Case::surfaceChanged, .windowID = 1}));
}

TEST_F(RelatedListingTest, AClassificationInACancelledTaskSaysSo) {
  using Classified = std::expected<std::map<std::uint32_t, ComputerRelatedWindow>, ComputerListRelatedWindowsFailure>;
  auto listing = executor();
  // The task is cancelled while it waits for something else, then classifies; it takes cancellation as
  // a value, not as an exception at its next await.
  const auto task = [&]() -> boost::asio::awaitable<Classified> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    try {
      co_await driving_.clock.sleepFor(std::chrono::hours(1));
    } catch (const boost::system::system_error&) {
    }
    std::vector<MacOSComputerRelatedWindowListRecord> records{{3, kEditor, 101, {0, 0, 5, 5}, true}};
    auto classifying = listing.classify(std::move(records), 1);
    co_return co_await std::move(classifying);
  };
  boost::asio::cancellation_signal cancel;
  auto future = boost::asio::co_spawn(driving_.strand, task(), boost::asio::bind_cancellation_slot(cancel.slot(), boost::asio::use_future));
  driving_.io.poll();
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto classified = driving_.finish(future);
  ASSERT_FALSE(classified);
  EXPECT_EQ(classified.error(), (ComputerListRelatedWindowsFailure{
                                    .kind = ComputerListRelatedWindowsFailure::Case::cancelled, .windowID = 1}));
  EXPECT_EQ(accessibility_.callCount(platform::SimulatedAccessibilityCall::copyAttributeValue), 0u);
}

TEST_F(RelatedListingTest, ALaterRecordOfTheSameWindowWins) {
  auto listing = executor();
  const auto classified = driving_.runToEnd(listing.classify(
      std::vector<MacOSComputerRelatedWindowListRecord>{MacOSComputerRelatedWindowListRecord{3, kEditor, 101, {0, 0, 5, 5}, true},
                                                        MacOSComputerRelatedWindowListRecord{3, kEditor, 3, {1, 1, 6, 6}, true}},
      1));
  ASSERT_TRUE(classified);
  ASSERT_EQ(classified->size(), 1u);
  EXPECT_EQ(classified->at(3), (ComputerRelatedWindow{3, {1, 1, 6, 6}, ComputerRelatedWindowKind::floatingWindow, std::nullopt}));
}

}  // namespace
}  // namespace wayfern::listing_test
