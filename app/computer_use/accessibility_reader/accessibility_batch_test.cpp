#include "app/computer_use/accessibility_reader/accessibility_batch.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/accessibility_reader/reader_fixture.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using Request = MacOSComputerAccessibilityBatchRequest;

class AccessibilityBatchTest : public ReaderFixture {
 protected:
  const std::vector<Request> requests{{"AXTitle", Attribute::title, false, false},
                                      {"AXValue", Attribute::value, true, false},
                                      {"AXHelp", Attribute::help, false, true}};
  Element button = element("AXButton");
  void SetUp() override {
    accessibility.setAttribute(button, "AXTitle", Value::string("OK"));
    accessibility.setAttribute(button, "AXValue", Value::integer(3));
    accessibility.setAttributeError(button, "AXHelp", Error::noValue);
  }
  std::size_t readCalls() {
    return accessibility.callCount(Call::copyAttributeValue) + accessibility.callCount(Call::copyMultipleAttributeValues);
  }
};

TEST_F(AccessibilityBatchTest, OneMultipleCallFillsTheSlotsInRequestOrder) {
  const auto batch = MacOSComputerAccessibilityBatch::readValues(button, Attribute::inspectSemantics, requests, plainReader());
  ASSERT_TRUE(batch);
  EXPECT_EQ(accessibility.callCount(Call::copyMultipleAttributeValues), 1u);
  EXPECT_EQ(accessibility.callCount(Call::copyAttributeValue), 0u);
  EXPECT_EQ(batch->slots, (std::vector<MacOSComputerAXObservedValue>{
                              MacOSComputerAXObservedValue::of(Value::string("OK")),
                              MacOSComputerAXObservedValue::of(Value::integer(3)),
                              MacOSComputerAXObservedValue::failed(-25212)}));
  EXPECT_EQ(batch->value(Attribute::help).value(), std::nullopt);
  EXPECT_EQ(batch->value(Attribute::role).error(), valueInvalid(Attribute::role)) << "never requested";
}

TEST_F(AccessibilityBatchTest, ACachedBatchAsksTheTargetNothingUntilTheTargetChanges) {
  const auto reader = observingReader();
  ASSERT_TRUE(MacOSComputerAccessibilityBatch::readValues(button, Attribute::inspectSemantics, requests, reader));
  const auto before = readCalls();
  const auto again = MacOSComputerAccessibilityBatch::readValues(button, Attribute::inspectSemantics, requests, reader);
  ASSERT_TRUE(again);
  EXPECT_EQ(readCalls(), before);
  EXPECT_EQ(again->slots.front(), MacOSComputerAXObservedValue::of(Value::string("OK")));
  EXPECT_EQ(again->slots.back(), MacOSComputerAXObservedValue::failed(-25212)) << "a failure is cached as the failure";
  EXPECT_EQ(again->load({{"AXTitle", Attribute::title, false, false}}, Attribute::inspectSemantics).value().slots.size(),
            3u);
  EXPECT_EQ(readCalls(), before) << "load of names held asks nothing";

  accessibility.setAttribute(button, "AXTitle", Value::string("Cancel"));
  announceChange();
  const auto fresh = MacOSComputerAccessibilityBatch::readValues(button, Attribute::inspectSemantics, requests, reader);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(readCalls(), before + 1);
  EXPECT_EQ(fresh->slots.front(), MacOSComputerAXObservedValue::of(Value::string("Cancel")));
  EXPECT_EQ(diagnostics->invalidationCount(), 1);
}

struct MultipleCallCase {
  std::string name;
  platform::AccessibilityError code;
  bool observing;
  std::optional<ComputerInspectFailure> failure;  // else read one by one
};

TEST_F(AccessibilityBatchTest, ARefusedMultipleCallFallsBackOrFailsByCodeAndMode) {
  const auto cannotComplete = AccessibilityFailureCode::Case::cannotComplete;
  const std::vector<MultipleCallCase> cases{
      {"not implemented, plain", Error::notImplemented, false, std::nullopt},
      {"not implemented, observing", Error::notImplemented, true, std::nullopt},
      {"cannot complete, observing", Error::cannotComplete, true, std::nullopt},
      {"cannot complete, plain", Error::cannotComplete, false, readFailed(Attribute::inspectSemantics, cannotComplete)},
      {"api disabled, observing", Error::apiDisabled, true,
       readFailed(Attribute::inspectSemantics, AccessibilityFailureCode::Case::apiDisabled)},
  };
  for (const auto& testCase : cases) {
    const auto target = element("AXButton");
    accessibility.setAttribute(target, "AXTitle", Value::string("OK"));
    accessibility.setAttributeError(target, "AXValue", Error::failure);
    accessibility.setAttributeError(target, "AXHelp", Error::illegalArgument);
    accessibility.failNextCalls(Call::copyMultipleAttributeValues, testCase.code);
    const auto singles = accessibility.callCount(Call::copyAttributeValue);
    const auto batch = MacOSComputerAccessibilityBatch::readValues(
        target, Attribute::inspectSemantics, requests, testCase.observing ? observingReader() : plainReader());
    if (testCase.failure) {
      EXPECT_EQ(batch.error(), *testCase.failure) << testCase.name;
      continue;
    }
    ASSERT_TRUE(batch) << testCase.name;
    EXPECT_EQ(accessibility.callCount(Call::copyAttributeValue) - singles, 3u) << testCase.name;
    EXPECT_EQ(batch->slots[1], MacOSComputerAXObservedValue::failed(-25200)) << testCase.name;
    EXPECT_EQ(batch->value(Attribute::value).value(), std::nullopt) << testCase.name << ": generic failure is absent";
    EXPECT_EQ(batch->value(Attribute::help).value(), std::nullopt) << testCase.name << ": illegal argument is absent";
  }
}

TEST_F(AccessibilityBatchTest, AGenericFailureCountsAsAbsentOnlyWhereTheRequestSaysSo) {
  accessibility.setAttributeError(button, "AXTitle", Error::failure);
  const auto plain = MacOSComputerAccessibilityBatch::readValues(button, Attribute::inspectSemantics, requests, plainReader());
  EXPECT_EQ(plain->value(Attribute::title).error(), readFailed(Attribute::title, AccessibilityFailureCode::Case::failure));
  const auto observed =
      MacOSComputerAccessibilityBatch::readValues(button, Attribute::inspectSemantics, requests, observingReader());
  EXPECT_EQ(observed->value(Attribute::title).value(), std::nullopt);
  EXPECT_EQ(diagnostics->unavailableAttributes().at("title"), 1);
}

TEST_F(AccessibilityBatchTest, StatusJSONTellsHowEachReadEnded) {
  struct StatusCase {
    std::string name;
    std::optional<Value> value;
    Error error;
    std::optional<std::string> json;
  };
  const std::vector<StatusCase> cases{
      {"string", Value::string("x"), Error::success, std::nullopt},
      {"attributed", Value::attributedString("x"), Error::success,
       R"({"nativeType":"attributedString","projection":"plainTextOnly","status":"available"})"},
      {"range", Value::range({1, 2}), Error::success,
       R"({"nativeType":"range","status":"available","value":{"length":2,"location":1}})"},
      {"element", Value::element({kTarget, "p", "/e"}), Error::success,
       R"({"nativeType":"element","projection":"notImplemented","status":"available"})"},
      {"no value", std::nullopt, Error::noValue, std::nullopt},
      {"unsupported", std::nullopt, Error::attributeUnsupported, std::nullopt},
      {"cannot complete", std::nullopt, Error::cannotComplete, R"({"nativeCode":-25204,"status":"readFailed"})"},
      {"generic failure, absent at lookup", std::nullopt, Error::failure, R"({"nativeCode":-25200,"status":"readFailed"})"},
  };
  for (const auto& testCase : cases) {
    const auto target = element("AXButton");
    if (testCase.value) {
      accessibility.setAttribute(target, "AXValue", *testCase.value);
    } else {
      accessibility.setAttributeError(target, "AXValue", testCase.error);
    }
    const auto batch = MacOSComputerAccessibilityBatch::readValues(target, Attribute::inspectSemantics,
                                                                   {{"AXValue", Attribute::value, true, true}}, plainReader());
    ASSERT_TRUE(batch) << testCase.name;
    const auto json = batch->statusJSON(Attribute::value);
    EXPECT_EQ(json ? std::optional(foundation::writeJson(*json).value()) : std::nullopt, testCase.json) << testCase.name;
  }
}

TEST_F(AccessibilityBatchTest, TheAttributeCacheStopsAtItsBound) {
  const auto reader = observingReader();
  // Fill the cache to its bound with one attribute of many elements.
  std::vector<Element> elements;
  for (std::int64_t i = 0; i < kObservationCacheLimit; ++i) elements.push_back(element("AXCell"));
  for (const auto& cell : elements) {
    diagnostics->storeCachedAttributeValue(MacOSComputerAXObservedValue::none(), cell, "AXTitle", std::nullopt);
  }
  EXPECT_EQ(diagnostics->cachedValueCount(), kObservationCacheLimit);
  const auto extra = element("AXCell");
  diagnostics->storeCachedAttributeValue(MacOSComputerAXObservedValue::none(), extra, "AXTitle", std::nullopt);
  EXPECT_EQ(diagnostics->cachedAttributeValue(extra, "AXTitle"), std::nullopt);
  diagnostics->storeCachedAttributeValue(MacOSComputerAXObservedValue::failed(-25204), elements.front(), "AXTitle",
                                         std::nullopt);
  EXPECT_EQ(diagnostics->cachedAttributeValue(elements.front(), "AXTitle"), MacOSComputerAXObservedValue::failed(-25204))
      << "replacing a cached value still works at the bound";
  EXPECT_EQ(diagnostics->cachedValueCount(), kObservationCacheLimit);
}

}  // namespace
}  // namespace wayfern
