#include "app/windows/accessibility_source/elements/ax_observation_emitter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityError;
using platform::AccessibilityValue;
using EmitterCaseFailure = AccessibilityObservationFailure;
using EmitterCode = AccessibilityFailureCode::Case;

constexpr WindowIdentity kEmitted{812, 4410};

// One window element with a frame and a minimised flag, not tied to any desktop window.
struct EmitterWorld {
  EmitterWorld() {
    accessibility.addApplication(kEmitted.processID);
    window = accessibility.addElement(kEmitted.processID, "AXWindow");
    accessibility.setWindowNumber(window, kEmitted.windowID);
    setFrame(100, 200, 800, 600);
    accessibility.setAttribute(window, "AXMinimized", AccessibilityValue::boolean(false));
  }
  void setFrame(double x, double y, double width, double height) {
    accessibility.setAttribute(window, "AXPosition", AccessibilityValue::point({x, y}));
    accessibility.setAttribute(window, "AXSize", AccessibilityValue::size({width, height}));
  }

  platform::SimulatedAccessibility accessibility;
  platform::AccessibilityElement window;
};

// The simulated client with a hook after every attribute read, so that a test can change the world
// in the middle of an emitter operation, between its identity checks.
class ReadHookedAccessibility final : public platform::AccessibilityClient {
 public:
  explicit ReadHookedAccessibility(platform::SimulatedAccessibility& inner) : inner_(inner) {}
  std::function<void(std::string_view)> afterRead;

  bool isProcessTrusted() override { return inner_.isProcessTrusted(); }
  platform::SandboxProbe probeSandbox() override { return inner_.probeSandbox(); }
  platform::AccessibilityElement applicationElement(std::int32_t processID) override {
    return inner_.applicationElement(processID);
  }
  platform::AccessibilityResult<AccessibilityValue> copyAttributeValue(const platform::AccessibilityElement& element,
                                                                       std::string_view attribute) override {
    auto value = inner_.copyAttributeValue(element, attribute);
    if (afterRead) afterRead(attribute);
    return value;
  }
  platform::AccessibilityResult<std::vector<AccessibilityValue>> copyMultipleAttributeValues(
      const platform::AccessibilityElement& element, std::span<const std::string> attributes) override {
    return inner_.copyMultipleAttributeValues(element, attributes);
  }
  platform::AccessibilityResult<std::int64_t> getAttributeValueCount(const platform::AccessibilityElement& element,
                                                                     std::string_view attribute) override {
    return inner_.getAttributeValueCount(element, attribute);
  }
  platform::AccessibilityResult<std::vector<AccessibilityValue>> copyAttributeValues(
      const platform::AccessibilityElement& element, std::string_view attribute, std::int64_t index,
      std::int64_t maximumCount) override {
    return inner_.copyAttributeValues(element, attribute, index, maximumCount);
  }
  platform::AccessibilityResult<bool> isAttributeSettable(const platform::AccessibilityElement& element,
                                                          std::string_view attribute) override {
    return inner_.isAttributeSettable(element, attribute);
  }
  platform::AccessibilityResult<std::vector<std::string>> copyAttributeNames(
      const platform::AccessibilityElement& element) override {
    return inner_.copyAttributeNames(element);
  }
  platform::AccessibilityResult<std::vector<std::string>> copyActionNames(
      const platform::AccessibilityElement& element) override {
    return inner_.copyActionNames(element);
  }
  platform::AccessibilityResult<void> setAttributeValue(const platform::AccessibilityElement& element,
                                                        std::string_view attribute,
                                                        const AccessibilityValue& value) override {
    return inner_.setAttributeValue(element, attribute, value);
  }
  platform::AccessibilityResult<void> performAction(const platform::AccessibilityElement& element,
                                                    std::string_view action) override {
    return inner_.performAction(element, action);
  }
  platform::AccessibilityResult<void> setMessagingTimeout(const platform::AccessibilityElement& element,
                                                          double seconds) override {
    return inner_.setMessagingTimeout(element, seconds);
  }
  platform::AccessibilityResult<std::int32_t> getPid(const platform::AccessibilityElement& element) override {
    return inner_.getPid(element);
  }
  platform::AccessibilityResult<std::uint32_t> windowNumber(const platform::AccessibilityElement& element) override {
    return inner_.windowNumber(element);
  }
  platform::AccessibilityResult<platform::AccessibilityObserverToken> createObserver(
      std::int32_t processID, platform::AccessibilityNotificationHandler handler) override {
    return inner_.createObserver(processID, std::move(handler));
  }
  platform::AccessibilityResult<void> addNotification(platform::AccessibilityObserverToken observer,
                                                      const platform::AccessibilityElement& element,
                                                      std::string_view notification) override {
    return inner_.addNotification(observer, element, notification);
  }
  platform::AccessibilityResult<void> removeNotification(platform::AccessibilityObserverToken observer,
                                                         const platform::AccessibilityElement& element,
                                                         std::string_view notification) override {
    return inner_.removeNotification(observer, element, notification);
  }
  void destroyObserver(platform::AccessibilityObserverToken observer) override { inner_.destroyObserver(observer); }

 private:
  platform::SimulatedAccessibility& inner_;
};

WindowObservationSourceError emitterFailure(EmitterCaseFailure failure) {
  return WindowObservationSourceError::accessibility{std::move(failure)};
}

TEST(AXObservationEmitter, GeometryIsTheElementFrameInBottomLeftCoordinatesOnItsDisplay) {
  const auto topology = testing::singleDisplayTopology();
  const auto onDisplay = [](GeometryRect frame) {
    return RawWindowFrame{frame, WindowCoordinateSpace::accessibilityGlobalTopLeft};
  };
  struct GeometryCase {
    const char* name;
    std::function<void(EmitterWorld&)> arrange;
    DesktopTopology topology;
    // The frame when the observation is made, else the failure.
    std::expected<AppKitGlobalRect, WindowObservationSourceError> expected;
  };
  const GeometryCase cases[] = {
      {"on the display", [](EmitterWorld&) {}, topology, testing::globalRect(100, 280, 800, 600)},
      {"zero width", [](EmitterWorld& w) { w.setFrame(100, 200, 0, 600); }, topology,
       std::unexpected(emitterFailure(EmitterCaseFailure::geometry{
           WindowGeometryNormalizationError::nonPositiveFrameSize{onDisplay({100, 200, 0, 600})}}))},
      {"not finite", [](EmitterWorld& w) { w.setFrame(std::numeric_limits<double>::infinity(), 200, 10, 10); }, topology,
       std::unexpected(emitterFailure(EmitterCaseFailure::geometry{WindowGeometryNormalizationError::nonFiniteFrame{
           onDisplay({std::numeric_limits<double>::infinity(), 200, 10, 10})}}))},
      {"on no display", [](EmitterWorld& w) { w.setFrame(5000, 200, 800, 600); }, topology,
       std::unexpected(emitterFailure(EmitterCaseFailure::geometry{WindowGeometryNormalizationError::displaySelectionFailed{
           DisplaySelectionError::frameOutsideDisplays{testing::globalRect(5000, 280, 800, 600)}}}))},
      {"reference not finite", [](EmitterWorld&) {}, DesktopTopology{{1, std::nan("")}, topology.displays},
       std::unexpected(emitterFailure(
           EmitterCaseFailure::geometry{WindowGeometryNormalizationError::invalidCoordinateReference{std::nan("")}}))},
      {"position of another kind",
       [](EmitterWorld& w) { w.accessibility.setAttribute(w.window, "AXPosition", AccessibilityValue::size({1, 2})); },
       topology, std::unexpected(emitterFailure(EmitterCaseFailure::attributeValueInvalid{kEmitted, AccessibilityAttribute::position}))},
      {"position without a value",
       [](EmitterWorld& w) { w.accessibility.setAttributeError(w.window, "AXPosition", AccessibilityError::noValue); },
       topology,
       std::unexpected(emitterFailure(
           EmitterCaseFailure::attributeRead{kEmitted, AccessibilityAttribute::position, EmitterCode::noValue}))},
      {"size unreadable",
       [](EmitterWorld& w) { w.accessibility.setAttributeError(w.window, "AXSize", AccessibilityError::cannotComplete); },
       topology,
       std::unexpected(emitterFailure(
           EmitterCaseFailure::attributeRead{kEmitted, AccessibilityAttribute::size, EmitterCode::cannotComplete}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterWorld world;
    c.arrange(world);
    auto observation = AXObservationEmitter(world.accessibility).geometryObservation(world.window, kEmitted, c.topology);
    if (!c.expected) {
      ASSERT_FALSE(observation);
      // NaN never equals itself: compare the case and the text form where the reference is not a number.
      if (std::string_view(c.name) == "reference not finite") {
        const auto& failure = std::get<WindowObservationSourceError::accessibility>(observation.error().value).failure;
        const auto& geometry = std::get<EmitterCaseFailure::geometry>(failure.value).error;
        EXPECT_TRUE(std::isnan(
            std::get<WindowGeometryNormalizationError::invalidCoordinateReference>(geometry.value).reference));
      } else {
        EXPECT_EQ(observation.error(), c.expected.error());
      }
      continue;
    }
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->identity, kEmitted);
    const auto& geometry = std::get<WindowObservedFact::geometry>(observation->fact.value).value;
    EXPECT_EQ(geometry.frame, *c.expected);
    EXPECT_EQ(geometry.displayID, 1u);
    EXPECT_EQ(observation->evidence.primary().source, WindowEvidenceSource::accessibility);
    EXPECT_EQ(observation->evidence.primary().reliability, WindowEvidenceReliability::authoritative);
  }
}

TEST(AXObservationEmitter, ATopRightCornerOffEveryDisplayStillGivesTheGeometry) {
  EmitterWorld world;
  world.setFrame(1500, 200, 800, 600);
  auto observation =
      AXObservationEmitter(world.accessibility).geometryObservation(world.window, kEmitted, testing::singleDisplayTopology());
  ASSERT_TRUE(observation);
  const auto& geometry = std::get<WindowObservedFact::geometry>(observation->fact.value).value;
  EXPECT_EQ(geometry.displayID, 1u);
  EXPECT_TRUE(std::holds_alternative<WindowTopRightDisplayGeometry::unavailable>(geometry.topRightDisplay.value));
}

TEST(AXObservationEmitter, NothingIsReturnedUnlessTheElementStillStandsForTheWindow) {
  struct IdentityCase {
    const char* name;
    std::function<void(EmitterWorld&)> arrange;
    EmitterCaseFailure expected;
  };
  const IdentityCase cases[] = {
      {"another window now", [](EmitterWorld& w) { w.accessibility.setWindowNumber(w.window, 999); },
       EmitterCaseFailure::elementIdentityChanged{kEmitted, {999, kEmitted.processID}}},
      {"window number zero", [](EmitterWorld& w) { w.accessibility.setWindowNumber(w.window, 0); },
       EmitterCaseFailure::elementIdentityInvalid{kEmitted, AccessibilityElementIdentityInvalidReason::zeroWindowIdentifier{}}},
      {"window number unreadable",
       [](EmitterWorld& w) {
         w.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::windowNumber, AccessibilityError::cannotComplete,
                                       platform::kEverySimulatedCall);
       },
       EmitterCaseFailure::elementIdentityRead{kEmitted, AccessibilityElementIdentityField::windowIdentifier,
                                               EmitterCode::cannotComplete}},
      {"element gone", [](EmitterWorld& w) { w.accessibility.destroyElement(w.window); },
       EmitterCaseFailure::elementIdentityRead{kEmitted, AccessibilityElementIdentityField::processID,
                                               EmitterCode::invalidUIElement}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterWorld world;
    c.arrange(world);
    const AXObservationEmitter emitter(world.accessibility);
    const auto expected = emitterFailure(c.expected);
    EXPECT_EQ(emitter.geometryObservation(world.window, kEmitted, testing::singleDisplayTopology()).error(), expected);
    EXPECT_EQ(emitter.initialObservations(world.window, kEmitted, testing::singleDisplayTopology()).error(), expected);
    EXPECT_EQ(world.accessibility.attributeReadCount(world.window, "AXPosition"), 0u);
  }
}

TEST(AXObservationEmitter, AnElementThatChangesWindowDuringTheReadsGivesNoObservation) {
  const auto changed = emitterFailure(EmitterCaseFailure::elementIdentityChanged{kEmitted, {999, kEmitted.processID}});
  struct ChangeCase {
    const char* name;
    // Made once the reads are under way.
    std::function<std::expected<void, WindowObservationSourceError>(const AXObservationEmitter&, const EmitterWorld&)> run;
  };
  const ChangeCase cases[] = {
      {"geometry",
       [](const AXObservationEmitter& emitter, const EmitterWorld& w) -> std::expected<void, WindowObservationSourceError> {
         auto made = emitter.geometryObservation(w.window, kEmitted, testing::singleDisplayTopology());
         if (!made) return std::unexpected(made.error());
         return {};
       }},
      {"initial",
       [](const AXObservationEmitter& emitter, const EmitterWorld& w) -> std::expected<void, WindowObservationSourceError> {
         auto made = emitter.initialObservations(w.window, kEmitted, testing::singleDisplayTopology());
         if (!made) return std::unexpected(made.error());
         return {};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterWorld world;
    ReadHookedAccessibility hooked(world.accessibility);
    // The first attribute read of the operation is after its first identity check.
    hooked.afterRead = [&world](std::string_view) { world.accessibility.setWindowNumber(world.window, 999); };
    EXPECT_EQ(c.run(AXObservationEmitter(hooked), world), std::unexpected(changed));
  }
}

// The minimised flag is the window manager's state, which the window-server source reads: the element
// offers its geometry alone, minimised or not, and its flag is not read.
TEST(AXObservationEmitter, InitialObservationsAreTheGeometryAloneWhateverTheMinimisedFlag) {
  for (const bool minimized : {false, true}) {
    SCOPED_TRACE(minimized);
    EmitterWorld world;
    world.accessibility.setAttribute(world.window, "AXMinimized", AccessibilityValue::boolean(minimized));
    auto observations =
        AXObservationEmitter(world.accessibility).initialObservations(world.window, kEmitted, testing::singleDisplayTopology());
    ASSERT_TRUE(observations);
    ASSERT_EQ(observations->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<WindowObservedFact::geometry>(observations->front().fact.value));
    EXPECT_EQ(world.accessibility.attributeReadCount(world.window, "AXMinimized"), 0u);
  }
}

}  // namespace
}  // namespace wayfern
