// End to end on a display of the test's own (Xvfb + openbox + the accessibility bus): the occlusion of an
// overlay on the desktop target's window by zenity's window, a Debian program's, read by the window
// model's own order query and classified through the AT-SPI client.
#include "app/companion/mascot_presentation/mascot_overlay_occlusion_policy.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>

#include "app/companion/mascot_presentation/testing/mascot_surface_test_values.hpp"
#include "app/companion/mascot_target_resolution/eligibility/testing/scripted_owned_window_source.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "app/windows/observation_sources/testing/desktop_accessibility_session.hpp"
#include "app/windows/on_screen_order/cg_window_order_query.hpp"
#include "app/windows/window_classification/ax_window_occlusion_classification_source.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/child_process.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using Decision = MascotOverlayOcclusionDecision;
using Evaluation = std::expected<MascotOverlayOcclusionDecision, MascotOverlayOcclusionFailure>;

// None of this process's windows is on the display.
class NoOwnWindows final : public platform::OwnWindows {
 public:
  std::optional<platform::OwnWindowDescription> windowWithNumber(std::uint32_t) override { return std::nullopt; }
};

class MascotOverlayOcclusionPolicyX11Test : public ::testing::Test, public testing::DesktopAccessibilitySession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(start());
    // The session keeps the desktop for the whole test.
    screens_ = std::shared_ptr<platform::DisplayScreens>(std::shared_ptr<void>(), &desktop());
    topologies_.emplace(screens_);
    orderQuery_.emplace(io.get_executor(), lanes()(), sharedDesktop(), clock_);
    const WindowClassificationDependencies dependencies{io.get_executor(), io.get_executor(), accessibility(),
                                                        ownWindows_, lanes()(), ::getpid()};
    classifier_ = std::make_shared<AXWindowOcclusionClassificationSource>(dependencies, clock_);
    policy_.emplace(0, ::getpid(),
                    MascotOverlayOcclusionPolicy::Sources{
                        std::make_shared<testing::ScriptedOwnedWindowSource>(::getpid()), classifier_, clock_});
  }
  void TearDown() override {
    zenity_.reset();  // killed
    policy_.reset();
    classifier_.reset();
    if (HasFailure()) std::cerr << logs();
  }

  OnScreenWindowOrderSnapshot order() {
    auto snapshot = answered(orderQuery_->queryOnScreenOrder(std::chrono::nanoseconds(1), true));
    EXPECT_TRUE(snapshot.has_value());
    return snapshot.value_or(OnScreenWindowOrderSnapshot{});
  }
  // The frame of a window of `processID` in the bottom-left space, once it is on screen.
  std::optional<std::pair<WindowIdentity, GeometryRect>> windowOf(std::int32_t processID) {
    const DesktopTopology topology = *topologies_->currentTopology();
    for (const OnScreenWindowCandidate& candidate : order().candidates) {
      if (candidate.identity.processID != processID || !candidate.isOnScreen) continue;
      const auto frame = toAppKitGlobalRect(candidate.frame, topology.coordinateSystem.topLeftReferenceMaxY);
      if (frame) return std::pair(candidate.identity, frame->rawValue);
    }
    return std::nullopt;
  }

  // The mascot on `target` with its overlay at `overlay`, as the desktop is now.
  Evaluation evaluate(WindowIdentity target, const GeometryRect& overlay) {
    testing::TargetedMascotSurface surface;
    MascotOverlayOcclusionProposal proposal{foundation::Uuid::random(), surface.target, {}};
    proposal.target.snapshotToken.identity = target;
    proposal.layoutOutput.layout.frame = {overlay};
    return answered(policy_->evaluate(proposal, order(), *topologies_->currentTopology()));
  }

  void startZenity() {
    auto child = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/zenity"),
                                               {"--info", "--text=Another application's window"},
                                               session().clientEnvironment(), platform::ProcessGroup::own);
    ASSERT_TRUE(child) << child.error().describe();
    child->closeStandardError();
    zenity_.emplace(std::move(*child));
  }

  foundation::SystemClock clock_;
  NoOwnWindows ownWindows_;
  std::shared_ptr<platform::DisplayScreens> screens_;
  std::optional<ScreenDesktopTopologyProvider> topologies_;
  std::optional<CGWindowOrderQuery> orderQuery_;
  std::shared_ptr<AXWindowOcclusionClassificationSource> classifier_;
  std::optional<MascotOverlayOcclusionPolicy> policy_;
  std::optional<platform::ChildProcess> zenity_;
};

TEST_F(MascotOverlayOcclusionPolicyX11Test, ADebianDialogInFrontOfTheFigureOccludesItAndOneBehindTheTargetDoesNot) {
  auto& target = startTarget();
  ASSERT_TRUE(target->openWindow("main", "Mascot target"));
  startZenity();
  ASSERT_FALSE(HasFatalFailure());
  std::optional<std::pair<WindowIdentity, GeometryRect>> dialog;
  ASSERT_TRUE(runUntil([&] { return (dialog = windowOf(zenity_->processID())).has_value(); }, kWaitLimit))
      << "zenity's window never showed";
  const auto main = windowOf(target->processID());
  ASSERT_TRUE(main);
  const auto shared = main->second.intersection(dialog->second);
  ASSERT_TRUE(shared && shared->width >= 44 && shared->height >= 44) << "zenity's window is not over the target's";
  const GeometryRect overTheDialog{shared->x + shared->width / 2 - 22, shared->y + shared->height / 2 - 22, 44, 44};

  // The dialog shows in the accessibility tree a little after it maps; until then it is unconfirmed.
  std::optional<Evaluation> evaluation;
  ASSERT_TRUE(runUntil(
      [&] {
        evaluation = evaluate(main->first, overTheDialog);
        return *evaluation && std::holds_alternative<Decision::occluded>((*evaluation)->value);
      },
      std::chrono::seconds(15)))
      << "never occluded";
  const MascotOverlayOcclusion& occlusion = std::get<Decision::occluded>((*evaluation)->value).occlusion;
  EXPECT_EQ(occlusion.occludingIdentity, dialog->first);
  EXPECT_EQ(occlusion.targetIdentity, main->first);
  EXPECT_LT(occlusion.occludingOrderIndex, occlusion.targetOrderIndex);
  EXPECT_EQ(occlusion.intersection, (AppKitGlobalRect{overTheDialog}));

  // The same place with the target raised above the dialog: nothing in front of it covers the figure.
  ASSERT_TRUE(target->expectOk("raise main"));
  ASSERT_TRUE(runUntil([&] { return evaluate(main->first, overTheDialog) == Evaluation(Decision::clear{}); },
                       std::chrono::seconds(15)))
      << "still occluded with the target in front";
}

}  // namespace
}  // namespace wayfern
