#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/concurrency/virtual_clock.hpp"
#include "platform/accessibility/simulated/simulated_accessibility.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using platform::AccessibilityElement;
using platform::AccessibilityValue;

constexpr std::int32_t kBrowserProcess = 4242;
constexpr std::uint32_t kSourceWindow = 4194307;
const BrowserTurnSource kMappedSource{"6f1c2a34-9b7e-4d10-8c55-0a1b2c3d4e5f", kSourceWindow, kBrowserProcess, "Chromium",
                                "com.google.Chrome"};

// A browser process on the simulated desktop, its windows and their accessibility elements.
struct SimulatedChrome {
  AccessibilityElement addWindow(std::uint32_t windowID, platform::DesktopRect bounds, const std::string& title,
                                 const std::string& url) {
    desktop_->addWindow(platform::SimulatedWindow{.windowID = windowID, .ownerProcessID = kBrowserProcess, .bounds = bounds,
                                                  .title = title + " - Chromium"});
    const auto element = accessibility_->addWindowElement(kBrowserProcess, windowID);
    accessibility_->setAttribute(element, "AXTitle", AccessibilityValue::string(title));
    accessibility_->setAttribute(element, "AXURL", AccessibilityValue::url(url));
    publish(element);
    return element;
  }
  // An element that stands for no desktop window, with the given number (none: its read fails).
  AccessibilityElement addLooseElement(std::optional<std::uint32_t> windowNumber) {
    const auto element = accessibility_->addElement(kBrowserProcess, "AXWindow");
    if (windowNumber) accessibility_->setWindowNumber(element, *windowNumber);
    publish(element);
    return element;
  }
  void publish(const AccessibilityElement& element) {
    elements_.push_back(element);
    accessibility_->setAttribute(application_, "AXWindows", AccessibilityValue::elements(elements_));
  }

  JsonObject map() { return ChromeWindowMapping(accessibility_, desktop_, clock_).mapChromeWindow(kMappedSource); }
  static const JsonObject& diagnosticOf(const JsonObject& evidence) {
    return *evidence.at("mappingDiagnostic").ifObject();
  }

  static constexpr platform::DesktopRect kPlace{100, 50, 800, 600};
  foundation::VirtualClock clock_;
  std::shared_ptr<platform::SimulatedDesktop> desktop_ = std::make_shared<platform::SimulatedDesktop>(&clock_);
  std::shared_ptr<platform::SimulatedAccessibility> accessibility_ =
      std::make_shared<platform::SimulatedAccessibility>(&clock_, desktop_.get());
  AccessibilityElement application_ = accessibility_->addApplication(kBrowserProcess);
  std::vector<AccessibilityElement> elements_;
};

class ChromeWindowMappingTest : public ::testing::Test, public SimulatedChrome {};

TEST_F(ChromeWindowMappingTest, ALoneWindowIsObservedWithAUniqueURL) {
  addWindow(kSourceWindow, kPlace, "Inbox", "https://mail.example.test/inbox");
  const auto evidence = map();
  EXPECT_EQ(evidence.at("status"), Json("observed"));
  EXPECT_EQ(evidence.at("title"), Json("Inbox"));
  EXPECT_EQ(evidence.at("url"), Json("https://mail.example.test/inbox"));
  EXPECT_EQ(evidence.at("geometryGroup"), Json("4194307:100.0:50.0:800.0:600.0"));
  EXPECT_EQ(evidence.at("urlUniqueInGeometryGroup"), Json(true));
  EXPECT_EQ(evidence.at("urlUniqueInProcess"), Json(false));
  const auto& diagnostic = diagnosticOf(evidence);
  EXPECT_EQ(diagnostic.at("reasons"), Json(JsonArray{}));
  EXPECT_EQ(diagnostic.at("enumerationComplete"), Json(true));
  EXPECT_EQ(diagnostic.at("geometryGroupWindowCount"), Json(1));
  EXPECT_EQ(diagnostic.at("matchingURLWindowIDs"), Json(JsonArray{kSourceWindow}));
  EXPECT_EQ(diagnostic.at("windowIdentifierReads"), Json(JsonArray{JsonObject{{"index", 0}, {"nativeWindowID", kSourceWindow}}}));
  EXPECT_EQ(evidence.at("nativeWindow").find("title")->ifString() != nullptr, true);
}

TEST_F(ChromeWindowMappingTest, StackedWindowsShowingTheSameURLAreNotUnique) {
  addWindow(kSourceWindow, kPlace, "Inbox", "https://mail.example.test/inbox");
  addWindow(kSourceWindow + 5, {101.5, 49, 799, 602}, "Inbox", "https://mail.example.test/inbox");
  addWindow(kSourceWindow + 9, {400, 50, 800, 600}, "Elsewhere", "https://mail.example.test/inbox");
  const auto evidence = map();
  ASSERT_EQ(evidence.at("status"), Json("observed"));
  EXPECT_EQ(evidence.at("geometryGroup"), Json("4194307:100.0:50.0:800.0:600.0;4194312:101.5:49.0:799.0:602.0"));
  EXPECT_EQ(evidence.at("urlUniqueInGeometryGroup"), Json(false));
  const auto& diagnostic = diagnosticOf(evidence);
  EXPECT_EQ(diagnostic.at("reasons"), Json(JsonArray{"duplicateWindowURL"}));
  EXPECT_EQ(diagnostic.at("matchingURLWindowIDs"), Json(JsonArray{kSourceWindow, kSourceWindow + 5}));
  EXPECT_EQ(diagnostic.at("urlAttributeReads").ifArray()->size(), 2U);
}

TEST_F(ChromeWindowMappingTest, TheInventoryTellsWhyTheSourceWindowWasNotFound) {
  struct Case {
    const char* name;
    std::function<void(SimulatedChrome&)> build;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"two elements with its number",
       [](SimulatedChrome& test) {
         test.addWindow(kSourceWindow, kPlace, "Inbox", "https://a.test/");
         test.addLooseElement(kSourceWindow);
       },
       "sourceWindowAccessibilityAmbiguous"},
      {"a complete inventory without it",
       [](SimulatedChrome& test) { test.addLooseElement(kSourceWindow + 1); }, "sourceWindowNotInAccessibilityInventory"},
      {"an element whose number cannot be read",
       [](SimulatedChrome& test) {
         test.addLooseElement(kSourceWindow + 1);
         test.addLooseElement(std::nullopt);
       },
       "accessibilityWindowEnumerationIncomplete"},
      {"an element numbered 0",
       [](SimulatedChrome& test) { test.addLooseElement(0); }, "accessibilityWindowEnumerationIncomplete"},
  };
  for (const auto& [name, build, status] : cases) {
    SCOPED_TRACE(name);
    SimulatedChrome test;
    build(test);
    const auto evidence = test.map();
    EXPECT_EQ(evidence.at("status"), Json(status));
    EXPECT_EQ(evidence.size(), 3U);
  }
}

TEST_F(ChromeWindowMappingTest, AWindowNumberedZeroIsRecordedButNotIdentified) {
  addLooseElement(0);
  const auto evidence = map();
  const auto& diagnostic = diagnosticOf(evidence);
  EXPECT_EQ(diagnostic.at("windowIdentifierReads"), Json(JsonArray{JsonObject{{"index", 0}, {"nativeWindowID", 0}}}));
  EXPECT_EQ(diagnostic.at("identifiedAXWindowCount"), Json(0));
  EXPECT_EQ(diagnostic.at("enumerationComplete"), Json(false));
}

TEST_F(ChromeWindowMappingTest, MoreThan128WindowsAreNotInventoried) {
  for (const auto& [count, limited] : {std::pair{128, false}, std::pair{129, true}}) {
    SCOPED_TRACE(count);
    SimulatedChrome test;
    for (int index = 0; index < count; ++index) test.addLooseElement(kSourceWindow + 100 + index);
    const auto evidence = test.map();
    EXPECT_EQ(evidence.at("status") == Json("accessibilityWindowResourceLimit"), limited);
    EXPECT_EQ(diagnosticOf(evidence).at("axWindowCount"), Json(count));
  }
}

TEST_F(ChromeWindowMappingTest, TheDocumentAttributeGivesTheURLWhenTheURLAttributeFails) {
  const auto element = addWindow(kSourceWindow, kPlace, "Inbox", "https://a.test/");
  accessibility_->setAttributeError(element, "AXURL", platform::AccessibilityError::noValue);
  accessibility_->setAttribute(element, "AXDocument", AccessibilityValue::string("https://b.test/"));
  const auto evidence = map();
  EXPECT_EQ(evidence.at("url"), Json("https://b.test/"));
  const auto& reads = *diagnosticOf(evidence).at("urlAttributeReads").ifArray();
  ASSERT_EQ(reads.size(), 1U);
  EXPECT_EQ(*reads[0].find("reads"),
            Json(JsonArray{JsonObject{{"attribute", "AXURL"}, {"errorCode", -25212}, {"empty", true}},
                           JsonObject{{"attribute", "AXDocument"}, {"errorCode", 0}, {"empty", false}}}));
}

TEST_F(ChromeWindowMappingTest, ATitleOfMoreThan4096BytesIsNotCarried) {
  for (const auto& [bytes, status] : {std::pair{4096, "observed"}, std::pair{4097, "windowMetadataTooLarge"}}) {
    SCOPED_TRACE(bytes);
    SimulatedChrome test;
    test.addWindow(kSourceWindow, kPlace, std::string(bytes, 't'), "https://a.test/");
    EXPECT_EQ(test.map().at("status"), Json(status));
  }
}

TEST_F(ChromeWindowMappingTest, ASourceWindowWithoutWidthHasNoGeometryGroup) {
  addWindow(kSourceWindow, {100, 50, 0, 600}, "Inbox", "https://a.test/");
  const auto evidence = map();
  ASSERT_EQ(evidence.at("status"), Json("observed"));
  EXPECT_EQ(*evidence.at("nativeWindow").find("geometryUnavailableReason"), Json("sourceWindowGeometryInvalid"));
  EXPECT_EQ(evidence.at("geometryGroup"), Json(""));
  EXPECT_EQ(diagnosticOf(evidence).at("geometryGroupWindowCount"), Json(0));
  EXPECT_EQ(diagnosticOf(evidence).at("reasons"),
            Json(JsonArray{"nativeGeometryInventoryUnavailable", "geometryGroupObservationIncomplete"}));
  EXPECT_EQ(evidence.at("urlUniqueInGeometryGroup"), Json(false));
}

TEST_F(ChromeWindowMappingTest, AStopRequestEndsThePassesAsTheirDeadlineWould) {
  addWindow(kSourceWindow, kPlace, "Inbox", "https://a.test/");
  std::stop_source stop;
  stop.request_stop();
  const auto evidence = ChromeWindowMapping(accessibility_, desktop_, clock_).mapChromeWindow(kMappedSource, stop.get_token());
  EXPECT_EQ(evidence.at("status"), Json("accessibilityWindowEnumerationIncomplete"));
  EXPECT_EQ(diagnosticOf(evidence).at("windowIdentifierReads"), Json(JsonArray{}));
  EXPECT_EQ(accessibility_->callCount(platform::SimulatedAccessibilityCall::windowNumber), 0U);
}

TEST_F(ChromeWindowMappingTest, APassLongerThanASecondStopsWhereItIs) {
  // Each window's reads take 0.3 s of the test's clock: the first pass reads about three, not ten.
  for (std::uint32_t index = 0; index < 10; ++index) addLooseElement(kSourceWindow + 100 + index);
  accessibility_->setCallLatency(kBrowserProcess, std::chrono::milliseconds(150));
  const auto evidence = map();
  EXPECT_EQ(evidence.at("status"), Json("accessibilityWindowEnumerationIncomplete"));
  const auto reads = diagnosticOf(evidence).at("windowIdentifierReads").ifArray()->size();
  EXPECT_GT(reads, 0U);
  EXPECT_LT(reads, 10U);
}

TEST_F(ChromeWindowMappingTest, AnApplicationWithoutAccessibilityIsUnavailable) {
  accessibility_->setAttributeError(application_, "AXWindows", platform::AccessibilityError::cannotComplete);
  const auto evidence = map();
  EXPECT_EQ(evidence.at("status"), Json("accessibilityUnavailable"));
  EXPECT_EQ(diagnosticOf(evidence).at("windowsAttributeErrorCode"), Json(-25204));
}

TEST(NativeWindowEvidenceTest, TheWindowServersRecordIsJudgedFieldByField) {
  const auto record = [](std::int64_t owner, platform::RecordValue name, double width) {
    return platform::RecordValue::dictionary({{"windowNumber", platform::RecordValue::integer(kSourceWindow)},
                                              {"ownerPID", platform::RecordValue::integer(owner)},
                                              {"layer", platform::RecordValue::integer(0)},
                                              {"name", std::move(name)},
                                              {"bounds", platform::boundsRecord({1, 2, width, 4})}});
  };
  const auto list = [](platform::RecordValue only) { return platform::RecordValue::array({std::move(only)}); };
  const auto text = [](std::size_t bytes) { return platform::RecordValue::text(std::string(bytes, 'n')); };
  struct Case {
    const char* name;
    std::optional<platform::RecordValue> windows;
    std::string status;
    std::string titleMember;
  };
  const std::vector<Case> cases = {
      {"no list", std::nullopt, "sourceWindowUnavailable", ""},
      {"another owner", list(record(kBrowserProcess + 1, text(5), 3)), "sourceWindowOwnerMismatch", ""},
      {"a title of the limit", list(record(kBrowserProcess, text(4096), 3)), "observed", "title"},
      {"a title over the limit", list(record(kBrowserProcess, text(4097), 3)), "observed", "windowTitleTooLarge"},
      {"no title", list(record(kBrowserProcess, platform::RecordValue::integer(1), 3)), "observed", "windowTitleNotObserved"},
  };
  for (const auto& [name, windows, status, titleMember] : cases) {
    SCOPED_TRACE(name);
    const auto evidence = nativeWindowEvidence(kMappedSource, windows, 1.5);
    EXPECT_EQ(evidence.at("status"), Json(status));
    if (status != "observed") {
      EXPECT_EQ(evidence.size(), 1U);
    } else if (titleMember == "title") {
      EXPECT_EQ(evidence.at("title"), Json(std::string(4096, 'n')));
    } else {
      EXPECT_EQ(evidence.at("titleUnavailableReason"), Json(titleMember));
    }
  }
}

TEST(GeometryGroupTextTest, NumbersAreShortestWithAtLeastOneDecimal) {
  EXPECT_EQ(geometryGroupText(std::vector<GeometryGroupMember>{{7, 0.1, -3, 1e6, 2.25}, {9, 10, 20, 30, 40}}),
            "7:0.1:-3.0:1000000.0:2.25;9:10.0:20.0:30.0:40.0");
  EXPECT_EQ(geometryGroupText(std::nullopt), "");
}

}  // namespace
}  // namespace wayfern
