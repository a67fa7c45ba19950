// The workspace sources end to end on the X11 desktop against the desktop target program.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/windows/workspace_sources/ns_workspace_application_activation_source.hpp"
#include "app/windows/workspace_sources/ns_workspace_desktop_space_change_source.hpp"
#include "app/windows/observation_sources/testing/observation_stream_reader.hpp"
#include "app/windows/workspace_sources/testing/x11_source_fixture.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace wayfern {
namespace {

using X11ActivationReader = testing::ObservationStreamReader<ApplicationActivationEvent>;
using X11SpaceReader = testing::ObservationStreamReader<DesktopSpaceChangeEvent>;

class X11WorkspaceSourcesTest : public testing::X11SourceFixture {
 protected:
  void TearDown() override {
    activationReaders.clear();
    spaceReaders.clear();
    activation.reset();
    spaces.reset();
    X11SourceFixture::TearDown();
  }

  void SetUp() override {
    X11SourceFixture::SetUp();
    if (HasFatalFailure()) return;
    activation = NSWorkspaceApplicationActivationSource::make(io.get_executor(), clock, desktop_,
                                                              blockingAccessibilityCallLanes(pool)());
    spaces = NSWorkspaceDesktopSpaceChangeSource::make(io.get_executor(), desktop_);
  }

  X11ActivationReader& openActivations() {
    auto stream = settle(activation->observeActivations());
    EXPECT_TRUE(stream.has_value());
    activationReaders.push_back(std::make_unique<X11ActivationReader>(io.get_executor(), std::move(*stream), &clock));
    return *activationReaders.back();
  }

  // (activated or terminated, process) of each event so far.
  std::vector<std::pair<std::string, std::int32_t>> activationsOf(const X11ActivationReader& reader) const {
    std::vector<std::pair<std::string, std::int32_t>> found;
    for (const auto& arrival : reader.arrivals()) {
      std::visit(CaseVisitor{[&](const ApplicationActivationEvent::activated& event) {
                               found.emplace_back("activated", event.processID);
                             },
                             [&](const ApplicationActivationEvent::terminated& event) {
                               found.emplace_back("terminated", event.processID);
                             },
                             [&](const ApplicationActivationEvent::sourceFailed&) { found.emplace_back("failed", 0); }},
                 arrival.event.value);
    }
    return found;
  }

  foundation::SystemClock clock;
  // The frontmost application's reads; they end before the desktop goes.
  foundation::BlockingExecutor pool;
  std::shared_ptr<NSWorkspaceApplicationActivationSource> activation;
  std::shared_ptr<NSWorkspaceDesktopSpaceChangeSource> spaces;
  std::vector<std::unique_ptr<X11ActivationReader>> activationReaders;
  std::vector<std::unique_ptr<X11SpaceReader>> spaceReaders;
};

TEST_F(X11WorkspaceSourcesTest, ActivationsFollowTheActiveWindowAndATerminationEndsTheProcess) {
  auto& first = startTarget();
  openActive(first, "one");
  ASSERT_TRUE(runUntil([&] { return activation->frontmostApplicationProcessID() == first.processID(); }));
  auto& reader = openActivations();
  using Seen = std::vector<std::pair<std::string, std::int32_t>>;
  // The first window's activation may still have been on its way when the stream opened, which then
  // announces it twice (as the current state and as the event): a repeat says nothing new.
  const auto withoutRepeats = [&] {
    Seen seen = activationsOf(reader);
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    return seen;
  };
  auto& second = startTarget();
  openActive(second, "two");
  const pid_t secondProcess = second.processID();
  ASSERT_TRUE(first.expectOk("raise one"));
  ASSERT_TRUE(runUntil([&] { return withoutRepeats().size() >= 3; }));
  second.kill();
  const Seen expected = {{"activated", first.processID()},
                         {"activated", secondProcess},
                         {"activated", first.processID()},
                         {"terminated", secondProcess}};
  EXPECT_TRUE(runUntil([&] { return withoutRepeats() == expected; })) << ::testing::PrintToString(activationsOf(reader));
}

TEST_F(X11WorkspaceSourcesTest, WithoutAnActiveWindowTheLastFrontmostApplicationStaysFrontmost) {
  // Before any window was active there is no frontmost application at all.
  const auto before = settle(activation->observeActivations());
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error(), ApplicationActivationFailure(ApplicationActivationFailure::frontmostApplicationUnavailable{}));

  auto& target = startTarget();
  const auto window = openActive(target, "only");
  ASSERT_TRUE(target.expectOk("close only"));
  // Once the window is gone, nothing is active.
  ASSERT_TRUE(runUntil([&] {
    const auto records = desktop_->copyWindowRecords(window);
    return records && records->empty();
  }));
  EXPECT_EQ(activation->frontmostApplicationProcessID(), target.processID());
  auto& reader = openActivations();
  ASSERT_TRUE(runUntil([&] { return !reader.arrivals().empty(); }));
  EXPECT_EQ(activationsOf(reader).front(), (std::pair<std::string, std::int32_t>{"activated", target.processID()}));
}

TEST_F(X11WorkspaceSourcesTest, AWakeAnnouncedByTheLoginManagerReannouncesTheFrontmostApplication) {
  auto& target = startTarget();
  openActive(target, "main");
  auto& reader = openActivations();
  // The activation of the target may still be on its way: let it arrive before the wake.
  runUntil([] { return false; }, std::chrono::milliseconds(500));
  const auto announced = clock.now();
  announceWake();
  const auto firstAfterWake = [&]() -> const X11ActivationReader::Arrival* {
    for (const auto& arrival : reader.arrivals()) {
      if (arrival.at >= announced) return &arrival;
    }
    return nullptr;
  };
  ASSERT_TRUE(runUntil([&] { return firstAfterWake() != nullptr; }));
  const auto& reannounced = std::get<ApplicationActivationEvent::activated>(firstAfterWake()->event.value);
  EXPECT_EQ(reannounced.processID, target.processID());
  EXPECT_GE(firstAfterWake()->at - announced, std::chrono::milliseconds(250));
  EXPECT_LT(firstAfterWake()->at - announced, std::chrono::milliseconds(1250));
}

TEST_F(X11WorkspaceSourcesTest, SwitchingTheDesktopIsASpaceChangeWithTheFrontmostApplication) {
  auto& target = startTarget();
  openActive(target, "main");
  auto stream = settle(spaces->observeSpaceChanges());
  spaceReaders.push_back(std::make_unique<X11SpaceReader>(io.get_executor(), std::move(stream), &clock));
  auto& reader = *spaceReaders.back();
  xdotool({"set_desktop", "1"});
  ASSERT_TRUE(runUntil([&] { return !reader.arrivals().empty(); }));
  const auto& changed = std::get<DesktopSpaceChangeEvent::changed>(reader.arrivals().front().event.value);
  const auto* available = std::get_if<DesktopSpaceFrontmostApplicationReading::available>(&changed.frontmostApplication.value);
  ASSERT_NE(available, nullptr);
  // The window stays behind on the first desktop, but its application is still the last frontmost.
  EXPECT_EQ(available->processID, target.processID());
}

}  // namespace
}  // namespace wayfern
