#include "app/windows/accessibility_source/ax_retained_window_metadata_sampler.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"

namespace wayfern {
namespace {

using platform::AccessibilityError;
using platform::AccessibilityValue;
using MetadataReason = RetainedAXMetadataReason;
using SampleFailure = MacOSRetainedAXWindowMetadataFailure;
using SampledText = MacOSRetainedAXMetadataField<std::string>;
using SampledFrame = MacOSRetainedAXMetadataField<RawWindowFrame>;

constexpr WindowIdentity kSampled{812, 4410};
const foundation::Uuid kRegistration = foundation::Uuid::random();

std::int32_t sampledStatus(AccessibilityError error) { return platform::accessibilityStatus(error); }

// A window element with a title, a frame and a document URL, read through the registration's access
// over the simulated client, with hooks that see every time-out set and every read made.
struct SamplerWorld {
  SamplerWorld() {
    accessibility.addApplication(kSampled.processID);
    window = accessibility.addElement(kSampled.processID, "AXWindow");
    accessibility.setWindowNumber(window, kSampled.windowID);
    accessibility.setAttribute(window, "AXTitle", AccessibilityValue::string("Inbox"));
    accessibility.setAttribute(window, "AXPosition", AccessibilityValue::point({100, 200}));
    accessibility.setAttribute(window, "AXSize", AccessibilityValue::size({800, 600}));
    accessibility.setAttributeError(window, "AXURL", AccessibilityError::noValue);
    accessibility.setAttribute(window, "AXDocument", AccessibilityValue::url("file:///home/a/report.txt"));
  }

  MacOSRetainedAXWindowMetadataResolution sample(std::chrono::milliseconds budget = std::chrono::seconds(1)) {
    auto access = retainedMetadataAccessOver(accessibility, window, kSampled);
    access.setTimeout = [this, set = access.setTimeout](float timeout) {
      timeouts.push_back(timeout);
      return set(timeout);
    };
    access.readAttribute = [this, read = access.readAttribute](std::string_view name) {
      auto reading = read(name);
      if (afterRead) afterRead(name);
      return reading;
    };
    return AXRetainedWindowMetadataSampler(std::move(access), clock.continuousNow() + budget, clock,
                                           [this] { return cancelled; })
        .sample(kRegistration, kSampled);
  }

  foundation::VirtualClock clock;
  platform::SimulatedAccessibility accessibility{&clock};
  platform::AccessibilityElement window;
  std::vector<float> timeouts;
  std::function<void(std::string_view)> afterRead;
  bool cancelled = false;
};

TEST(AXRetainedWindowMetadataSampler, AStableWindowGivesItsFirstPass) {
  SamplerWorld world;
  const auto resolution = world.sample();
  ASSERT_TRUE(resolution.metadata());
  const auto& metadata = *resolution.metadata();
  EXPECT_EQ(metadata.registrationID, kRegistration);
  EXPECT_EQ(metadata.identity, kSampled);
  EXPECT_EQ(metadata.title, SampledText::ofValue("Inbox"));
  EXPECT_EQ(metadata.frame,
            SampledFrame::ofValue({{100, 200, 800, 600}, WindowCoordinateSpace::accessibilityGlobalTopLeft}));
  EXPECT_EQ(metadata.url, SampledText::ofValue("file:///home/a/report.txt"));
  EXPECT_EQ(world.accessibility.attributeReadCount(world.window, "AXTitle"), 2u);
  for (const float timeout : world.timeouts) EXPECT_FLOAT_EQ(timeout, 0.2f);
}

TEST(AXRetainedWindowMetadataSampler, TextFieldsKeepTheirOwnProblems) {
  struct TitleCase {
    const char* name;
    std::function<void(SamplerWorld&)> arrange;
    SampledText expected;
  };
  const std::string longest(4096, 'a');
  // 4,095 ASCII bytes and one two-byte character: 4,097 bytes in 4,096 characters.
  const std::string oneByteTooMany = std::string(4095, 'a') + "\xc3\xa9";
  const TitleCase cases[] = {
      {"4,096 bytes", [&](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::string(longest)); },
       SampledText::ofValue(longest)},
      {"4,097 bytes",
       [&](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::string(oneByteTooMany)); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueTooLarge, "AXTitle"))},
      {"empty", [](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::string("")); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueEmpty, "AXTitle"))},
      {"not a text", [](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::integer(3)); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueInvalid, "AXTitle"))},
      {"attributed text is not plain text",
       [](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXTitle", AccessibilityValue::attributedString("x")); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueInvalid, "AXTitle"))},
      {"unreadable", [](SamplerWorld& w) { w.accessibility.setAttributeError(w.window, "AXTitle", AccessibilityError::noValue); },
       SampledText::ofFailure(
           SampleFailure::ofAttribute(MetadataReason::attributeReadFailed, "AXTitle", sampledStatus(AccessibilityError::noValue)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SamplerWorld world;
    c.arrange(world);
    const auto resolution = world.sample();
    ASSERT_TRUE(resolution.metadata());
    EXPECT_EQ(resolution.metadata()->title, c.expected);
  }
}

TEST(AXRetainedWindowMetadataSampler, TheURLComesFromTheURLThenTheDocument) {
  struct URLCase {
    const char* name;
    std::function<void(SamplerWorld&)> arrange;
    SampledText expected;
  };
  const auto setURL = [](SamplerWorld& w, AccessibilityValue value) { w.accessibility.setAttribute(w.window, "AXURL", value); };
  const auto failURL = [](SamplerWorld& w, const char* name, AccessibilityError code) {
    w.accessibility.setAttributeError(w.window, name, code);
  };
  const URLCase cases[] = {
      {"no URL, the document's URL", [](SamplerWorld&) {}, SampledText::ofValue("file:///home/a/report.txt")},
      {"a URL", [&](SamplerWorld& w) { setURL(w, AccessibilityValue::url("https://a.test/page")); },
       SampledText::ofValue("https://a.test/page")},
      {"a URL as text", [&](SamplerWorld& w) { setURL(w, AccessibilityValue::string("https://a.test/text")); },
       SampledText::ofValue("https://a.test/text")},
      {"URL unsupported, document as text",
       [&](SamplerWorld& w) {
         failURL(w, "AXURL", AccessibilityError::attributeUnsupported);
         w.accessibility.setAttribute(w.window, "AXDocument", AccessibilityValue::string("/home/a/notes"));
       },
       SampledText::ofValue("/home/a/notes")},
      {"neither answers",
       [&](SamplerWorld& w) { failURL(w, "AXDocument", AccessibilityError::attributeUnsupported); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeReadFailed, "AXDocument",
                                                       sampledStatus(AccessibilityError::attributeUnsupported)))},
      {"URL read fails otherwise: the document is not tried",
       [&](SamplerWorld& w) { failURL(w, "AXURL", AccessibilityError::cannotComplete); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeReadFailed, "AXURL",
                                                       sampledStatus(AccessibilityError::cannotComplete)))},
      {"empty URL, no document",
       [&](SamplerWorld& w) {
         setURL(w, AccessibilityValue::string(""));
         failURL(w, "AXDocument", AccessibilityError::noValue);
       },
       SampledText::ofFailure(
           SampleFailure::ofAttribute(MetadataReason::attributeReadFailed, "AXDocument", sampledStatus(AccessibilityError::noValue)))},
      {"both empty",
       [&](SamplerWorld& w) {
         setURL(w, AccessibilityValue::url(""));
         w.accessibility.setAttribute(w.window, "AXDocument", AccessibilityValue::string(""));
       },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueEmpty, "AXDocument"))},
      {"URL of another kind", [&](SamplerWorld& w) { setURL(w, AccessibilityValue::boolean(true)); },
       SampledText::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueInvalid, "AXURL"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SamplerWorld world;
    c.arrange(world);
    const auto resolution = world.sample();
    ASSERT_TRUE(resolution.metadata());
    EXPECT_EQ(resolution.metadata()->url, c.expected);
  }
}

TEST(AXRetainedWindowMetadataSampler, TheFrameNeedsAFinitePositionAndAPositiveSize) {
  struct FrameCase {
    const char* name;
    std::function<void(SamplerWorld&)> arrange;
    SampledFrame expected;
  };
  const FrameCase cases[] = {
      {"zero height", [](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXSize", AccessibilityValue::size({800, 0})); },
       SampledFrame::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueInvalid, "AXSize"))},
      {"position not finite",
       [](SamplerWorld& w) {
         w.accessibility.setAttribute(w.window, "AXPosition", AccessibilityValue::point({std::nan(""), 0}));
       },
       SampledFrame::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueInvalid, "AXPosition"))},
      {"position unreadable",
       [](SamplerWorld& w) { w.accessibility.setAttributeError(w.window, "AXPosition", AccessibilityError::cannotComplete); },
       SampledFrame::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeReadFailed, "AXPosition",
                                                        sampledStatus(AccessibilityError::cannotComplete)))},
      {"size of another kind",
       [](SamplerWorld& w) { w.accessibility.setAttribute(w.window, "AXSize", AccessibilityValue::point({1, 1})); },
       SampledFrame::ofFailure(SampleFailure::ofAttribute(MetadataReason::attributeValueInvalid, "AXSize"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SamplerWorld world;
    c.arrange(world);
    const auto resolution = world.sample();
    ASSERT_TRUE(resolution.metadata());
    EXPECT_EQ(resolution.metadata()->frame, c.expected);
  }
}

TEST(AXRetainedWindowMetadataSampler, InstabilityIdentityBudgetAndCancellationEndTheWholeRead) {
  struct WholeCase {
    const char* name;
    std::function<void(SamplerWorld&)> arrange;
    std::chrono::milliseconds budget;
    SampleFailure expected;
  };
  const auto changeAfterFirstRead = [](const char* attribute, AccessibilityValue changed) {
    return [attribute, changed](SamplerWorld& w) {
      w.afterRead = [&w, attribute, changed, done = false](std::string_view name) mutable {
        if (done || name != attribute) return;
        done = true;
        w.accessibility.setAttribute(w.window, attribute, changed);
      };
    };
  };
  const std::chrono::seconds second(1);
  const WholeCase cases[] = {
      {"title changed between the passes", changeAfterFirstRead("AXTitle", AccessibilityValue::string("Sent")), second,
       SampleFailure::of(MetadataReason::retainedWindowMetadataChanged)},
      {"window moved between the passes", changeAfterFirstRead("AXSize", AccessibilityValue::size({640, 480})), second,
       SampleFailure::of(MetadataReason::retainedWindowMetadataChanged)},
      {"URL changed between the passes",
       changeAfterFirstRead("AXDocument", AccessibilityValue::url("file:///home/a/other.txt")), second,
       SampleFailure::of(MetadataReason::retainedWindowMetadataChanged)},
      {"the element stands for another window", [](SamplerWorld& w) { w.accessibility.setWindowNumber(w.window, 999); },
       second,
       SampleFailure{MetadataReason::retainedWindowIdentityUnavailable, {}, {},
                     AccessibilityObservationFailure::elementIdentityChanged{kSampled, {999, kSampled.processID}}}},
      {"the element changes window between the passes",
       [](SamplerWorld& w) {
         w.afterRead = [&w](std::string_view name) {
           if (name == "AXDocument") w.accessibility.setWindowNumber(w.window, 999);
         };
       },
       second,
       SampleFailure{MetadataReason::retainedWindowIdentityUnavailable, {}, {},
                     AccessibilityObservationFailure::elementIdentityChanged{kSampled, {999, kSampled.processID}}}},
      {"time-out refused",
       [](SamplerWorld& w) {
         w.accessibility.failNextCalls(platform::SimulatedAccessibilityCall::setMessagingTimeout,
                                       AccessibilityError::illegalArgument);
       },
       second,
       SampleFailure{MetadataReason::retainedMetadataTimeoutConfigurationFailed, {}, sampledStatus(AccessibilityError::illegalArgument), {}}},
      {"cancelled", [](SamplerWorld& w) { w.cancelled = true; }, second, SampleFailure::of(MetadataReason::retainedMetadataReadCancelled)},
      {"no budget left", [](SamplerWorld&) {}, std::chrono::milliseconds(0), SampleFailure::of(MetadataReason::retainedMetadataReadTimedOut)},
      {"budget spent by a slow target",
       [](SamplerWorld& w) { w.accessibility.setCallLatency(kSampled.processID, std::chrono::milliseconds(50)); },
       std::chrono::milliseconds(100), SampleFailure::of(MetadataReason::retainedMetadataReadTimedOut)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SamplerWorld world;
    c.arrange(world);
    const auto resolution = world.sample(c.budget);
    ASSERT_TRUE(resolution.failure());
    EXPECT_EQ(foundation::caseName(resolution.failure()->reason), foundation::caseName(c.expected.reason));
    EXPECT_EQ(*resolution.failure(), c.expected);
  }
}

TEST(AXRetainedWindowMetadataSampler, EveryReadWaitsAtMostTheSmallerOfTheTimeLeftAndAFifthOfASecond) {
  SamplerWorld world;
  world.accessibility.setCallLatency(kSampled.processID, std::chrono::milliseconds(10));
  const auto start = world.clock.continuousNow();
  const auto resolution = world.sample(std::chrono::milliseconds(300));
  ASSERT_TRUE(resolution.metadata());
  ASSERT_FALSE(world.timeouts.empty());
  float previous = 1;
  for (const float timeout : world.timeouts) {
    EXPECT_LE(timeout, 0.2f);
    EXPECT_LE(timeout, previous);
    previous = timeout;
  }
  // The last reads ran with less than a fifth of a second left.
  const std::chrono::duration<float> spent = world.clock.continuousNow() - start;
  EXPECT_GT(spent.count(), 0.1f);
  EXPECT_LT(world.timeouts.back(), 0.2f);

  SamplerWorld silent;
  silent.accessibility.setNeverAnswers(kSampled.processID, true);
  const auto silentStart = silent.clock.continuousNow();
  EXPECT_FALSE(silent.sample().metadata());
  EXPECT_LE(silent.clock.continuousNow() - silentStart, std::chrono::seconds(1));
  EXPECT_NEAR(std::chrono::duration<double>(silent.accessibility.messagingTimeout(silent.window)).count(), 0.2, 1e-6);
}

}  // namespace
}  // namespace wayfern
