#include "app/computer_use/scan_scroll/observation/scan_scroll_page_observer.hpp"

#include <gtest/gtest.h>

#include "platform/image_codec/captured_image_decoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "app/computer_use/scan_scroll/observation/scan_scroll_observation_fixture.hpp"

namespace wayfern {
namespace {

using Observed = std::expected<MacOSComputerScanScrollPage, ComputerScanScrollFailure>;

platform::TextObservation recognisedObservation(std::string text, double minX, double minY, double width, double height, float confidence) {
  return {{{std::move(text), confidence}}, {minX, minY, width, height}};
}

std::string observedCode(const Observed& observed) {
  if (observed) return "page";
  const auto& failure = observed.error();
  if (failure.capture) return std::string(foundation::caseName(failure.capture->kind));
  if (failure.inspection) return std::string(foundation::caseName(failure.inspection->kind));
  return failure.code;
}

class ScanScrollPageObserverTest : public ScanScrollObservationFixture {
 protected:
  Observed observe(const ComputerScanScrollRequest& request, bool includeRecognizedText,
                   std::shared_ptr<MacOSComputerScanScrollMetrics> metrics = nullptr) {
    return run(observer.observe(request, includeRecognizedText), std::move(metrics));
  }
};

TEST_F(ScanScrollPageObserverTest, AnAccessibilityPageHoldsTheRegionsLinesImageAndFingerprints) {
  setWindowChildren({text("Second row", 50, 120), text("First row", 50, 80), text("Outside the region", 50, 500)});
  const auto page = observe(pointerRequest("accessibility"), true);
  ASSERT_TRUE(page) << observedCode(page);
  EXPECT_EQ(page->lineTexts(), (std::vector<std::string>{"First row", "Second row"}));
  EXPECT_EQ(page->locatedLines[0].frame, (ComputerWindowLocalBounds{50, 80, 200, 20}));
  EXPECT_EQ(page->locatedLines[0].source, "accessibility");
  EXPECT_FALSE(page->locatedLines[0].contentUnit);
  EXPECT_EQ(page->accessibilityFingerprint,
            "AXStaticText|Second row|50.0,120.0,200.0,20.0\nAXStaticText|First row|50.0,80.0,200.0,20.0");
  EXPECT_EQ(page->windowFrame, (ComputerQuartzGlobalBounds{100, 200, 800, 600}));
  EXPECT_EQ(page->identity, (MacOSComputerProgramWindowBinding{kWindow, ownerIdentity}));
  EXPECT_EQ(page->bounds, (ComputerWindowLocalBounds{40, 60, 400, 300}));
  EXPECT_FALSE(page->position);
  ASSERT_TRUE(page->capture);
  EXPECT_TRUE(recognizer.calls().empty()) << "the source \"accessibility\" never recognises text";

  // The region cut from the window image: the simulated image's red is y and green x of the window.
  ASSERT_TRUE(page->regionPNG);
  const auto region = testing::decodePng(*page->regionPNG);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->width, 400u);
  EXPECT_EQ(region->height, 300u);
  EXPECT_EQ(region->rgba[0], 60);
  EXPECT_EQ(region->rgba[1], 40);
  const auto* lastPixel = region->rgba.data() + (299 * 400 + 399) * 4;
  EXPECT_EQ(lastPixel[0], (60 + 299) % 256);
  EXPECT_EQ(lastPixel[1], (40 + 399) % 256);
  ASSERT_TRUE(page->visualFingerprint);
  const auto whole = decodeCapturedImage(page->capture->target.pngData);
  ASSERT_TRUE(whole);
  EXPECT_EQ(page->visualFingerprint, MacOSComputerScanScrollVisualFingerprint::reduced(*whole, page->bounds, 800, 600));
}

TEST_F(ScanScrollPageObserverTest, AnAccessibilityRegionIsTheScrollAreaItsElementResolvesTo) {
  // 30 rows, 10 on screen, at (120, 250, 300, 200) of the screen: the window's (20, 50).
  const auto list = pagedList(30, 10, true);
  setWindowChildren({list->list});
  list->first = 10;
  showPage(*list);
  auto request = pointerRequest("accessibility");
  request.region = *ComputerAccessibilityElementID::parse("0/0");
  const auto page = observe(request, true);
  ASSERT_TRUE(page) << observedCode(page);
  EXPECT_EQ(page->bounds, (ComputerWindowLocalBounds{20, 50, 300, 200}));
  EXPECT_EQ(page->position, (MacOSComputerScrollPosition{10, 0, 20}));
  std::vector<std::string> rows;
  for (int row = 11; row <= 20; ++row) rows.push_back("Row " + std::to_string(row));
  EXPECT_EQ(page->lineTexts(), rows);
  EXPECT_EQ(page->locatedLines[0].frame, (ComputerWindowLocalBounds{20, 50, 300, 20}));

  // An element that is no scroll area is no region.
  request.region = *ComputerAccessibilityElementID::parse("0/0/0");
  EXPECT_EQ(observedCode(observe(request, true)), "scrollScopeInvalid");
}

TEST_F(ScanScrollPageObserverTest, ARecognisedPageHasTheRecognisersLinesInWindowPoints) {
  setWindowChildren({text("Accessibility only", 50, 80)});
  // Normalised boxes, origin bottom-left, of the 400 × 300 region image.
  recognizer.addAnswer(std::vector{recognisedObservation("Lower line", 0.25, 0.5, 0.5, 0.1, 0.75f), recognisedObservation("Upper line", 0.25, 0.8, 0.5, 0.1, 0.5f)});
  const auto page = observe(pointerRequest("ocr"), true);
  ASSERT_TRUE(page) << observedCode(page);
  EXPECT_EQ(page->lineTexts(), (std::vector<std::string>{"Upper line", "Lower line"}));
  EXPECT_EQ(page->locatedLines[0].frame, (ComputerWindowLocalBounds{140, 90, 200, 30}));
  EXPECT_EQ(page->locatedLines[0].source, "ocr");
  EXPECT_DOUBLE_EQ(page->locatedLines[0].confidence.value_or(0), 0.5);
  EXPECT_EQ(page->accessibilityFingerprint, "");
  EXPECT_FALSE(page->accessibilityTruncated);
  ASSERT_EQ(recognizer.calls().size(), 1u);
  // The recogniser reads the region enlarged by half again; its lines come back in the region's points.
  EXPECT_EQ(recognizer.calls()[0].width, 600u);
  EXPECT_EQ(recognizer.calls()[0].height, 450u);
  EXPECT_FLOAT_EQ(recognizer.calls()[0].settings.minimumTextHeight, 0.003f);

  // Without recognition asked for, an "ocr" page has no lines at all.
  const auto quiet = observe(pointerRequest("ocr"), false);
  ASSERT_TRUE(quiet) << observedCode(quiet);
  EXPECT_TRUE(quiet->locatedLines.empty());
  EXPECT_EQ(recognizer.calls().size(), 1u);
}

TEST_F(ScanScrollPageObserverTest, ACombinedPageDropsTheRecognisedRepeatOfAnAccessibilityLine) {
  setWindowChildren({text("Total  Amount", 50, 80)});
  // "total amount" over the accessibility line (window-local 50, 80 → region pixels 10, 20), and one more.
  recognizer.addAnswer(std::vector{recognisedObservation("TOTAL AMOUNT", 10.0 / 400, 1 - 40.0 / 300, 200.0 / 400, 20.0 / 300, 0.9f),
                                   recognisedObservation("Footnote", 10.0 / 400, 1 - 140.0 / 300, 200.0 / 400, 20.0 / 300, 0.9f)});
  const auto page = observe(pointerRequest("combined"), true);
  ASSERT_TRUE(page) << observedCode(page);
  EXPECT_EQ(page->lineTexts(), (std::vector<std::string>{"Total Amount", "Footnote"}));
  EXPECT_NE(page->accessibilityFingerprint, "");
}

TEST_F(ScanScrollPageObserverTest, WithoutCapturePermission) {
  access.setAllowed(false);
  setWindowChildren({text("First row", 50, 80)});
  for (const auto* source : {"accessibility", "combined"}) {
    SCOPED_TRACE(source);
    const auto page = observe(pointerRequest(source), true);
    ASSERT_TRUE(page) << observedCode(page);
    EXPECT_FALSE(page->regionPNG);
    EXPECT_FALSE(page->visualFingerprint);
    EXPECT_FALSE(page->capture);
    EXPECT_TRUE(page->scrollBarFrames.empty());
    EXPECT_EQ(page->lineTexts(), (std::vector<std::string>{"First row"}));
  }
  EXPECT_EQ(observedCode(observe(pointerRequest("ocr"), true)), "screenCapturePermissionDenied");
}

TEST_F(ScanScrollPageObserverTest, SurfaceFailures) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    ComputerWindowLocalBounds region{40, 60, 400, 300};
  };
  const std::vector<Case> cases{
      {"a region reaching past the image", [] {}, {500, 400, 400, 300}},
      {"another process instance behind the window at the end",
       [this] { screenshots.setBeforeAnswer([this] { ownerIdentity.startMicroseconds += 1; }); }},
      {"a window resized between the tree read and the capture",
       [this] { screenshots.setBeforeAnswer([this] { desktop.resizeWindow(kWindow, 700, 600); }); }},
      // Last: the window stays closed.
      {"a window the server no longer lists", [this] { desktop.closeWindow(kWindow); }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    desktop.resizeWindow(kWindow, 800, 600);
    entry.arrange();
    const auto page = observe(pointerRequest("accessibility", entry.region), false);
    EXPECT_EQ(observedCode(page), "surfaceChanged");
    screenshots.setBeforeAnswer({});
  }
}

TEST_F(ScanScrollPageObserverTest, OneCaptureRecoveryInsideAScanWithTimeLeft) {
  auto metrics = scanMetrics();
  screenshots.failNextCapture();
  const auto recovered = observe(pointerRequest("accessibility"), false, metrics);
  ASSERT_TRUE(recovered) << observedCode(recovered);
  EXPECT_TRUE(recovered->capture);
  EXPECT_EQ(metrics->state().counts.at("captureRecoveryMs"), 1);
  EXPECT_EQ(metrics->state().milliseconds.at("captureRecoveryMs"), 0);
  EXPECT_EQ(metrics->state().counts.at("captureMs"), 1);
  EXPECT_EQ(metrics->state().counts.at("observationMs"), 1);

  // Outside a scan the same failure fails at once.
  screenshots.failNextCapture();
  EXPECT_EQ(observedCode(observe(pointerRequest("accessibility"), false)), "imageCaptureFailed");

  // A scan past its deadline does not retry either (the source "ocr" reads no tree, which would stop
  // at the deadline first).
  auto late = scanMetrics(250);
  clock.advance(std::chrono::milliseconds(250));
  screenshots.failNextCapture();
  EXPECT_EQ(observedCode(observe(pointerRequest("ocr"), false, late)), "imageCaptureFailed");
  EXPECT_FALSE(late->state().counts.contains("captureRecoveryMs"));
  EXPECT_EQ(late->state().counts.at("observationMs"), 1);
}

TEST_F(ScanScrollPageObserverTest, ACaptureFailingAgainAfterItsRecoveryFails) {
  auto metrics = scanMetrics();
  // The first capture gives no image; while the second is taken the window changes size.
  screenshots.failNextCapture();
  screenshots.setBeforeAnswer([this] { desktop.resizeWindow(kWindow, 700, 600); });
  const auto page = observe(pointerRequest("accessibility"), false, metrics);
  EXPECT_EQ(observedCode(page), "surfaceChanged");
  EXPECT_EQ(metrics->state().counts.at("captureRecoveryMs"), 1);
}

TEST_F(ScanScrollPageObserverTest, OneRecognitionRecovery) {
  struct Case {
    std::string name;
    bool insideScan;
    std::vector<bool> answersFail;
    std::string outcome;
    std::int64_t recoveries;
  };
  for (const auto& entry : {Case{"inside a scan the second attempt reads the text", true, {true, false}, "page", 1},
                            Case{"inside a scan a second failure fails", true, {true, true}, "regionOCRFailed", 1},
                            // Last: its unused answer stays queued.
                            Case{"outside a scan the first failure fails", false, {true, false}, "regionOCRFailed", 0}}) {
    SCOPED_TRACE(entry.name);
    for (const bool fails : entry.answersFail) {
      if (fails) {
        recognizer.addAnswer(std::unexpected(std::string("engine stopped")));
      } else {
        recognizer.addAnswer(std::vector{recognisedObservation("Read again", 0.1, 0.5, 0.5, 0.1, 0.8f)});
      }
    }
    const auto metrics = entry.insideScan ? scanMetrics() : nullptr;
    const auto page = observe(pointerRequest("ocr"), true, metrics);
    EXPECT_EQ(observedCode(page), entry.outcome);
    if (page) {
      EXPECT_EQ(page->lineTexts(), (std::vector<std::string>{"Read again"}));
    }
    if (metrics) {
      EXPECT_EQ(metrics->state().counts.contains("ocrRecoveryMs") ? metrics->state().counts.at("ocrRecoveryMs") : 0, entry.recoveries);
      EXPECT_EQ(metrics->state().counts.at("ocrMs"), 1);
    }
  }
}

}  // namespace
}  // namespace wayfern
