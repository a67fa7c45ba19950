// Screenshots of a real tab: the PNG's size is the viewport's, the image is kept in the invocation
// context under its reference, and a document that changes during the capture refuses it.
#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_operations/screenshot/page_screenshot.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

class ScreenshotChromium : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("page_scroll.html"); }
  BrowserProgramInvocationContext invocation_{
      "5e5e5e5e-0000-4000-8000-0000000shots",
      BrowserProgramToolCallContext::make({"thread-1", "turn-1", "call-1", 1, "thread-1", "thread-1"}).value()};
};

TEST_F(ScreenshotChromium, ReportsTheViewportSizeAndKeepsTheImage) {
  const auto width = evaluateInPage("Math.round(innerWidth * devicePixelRatio)");
  const auto height = evaluateInPage("Math.round(innerHeight * devicePixelRatio)");
  auto result = captureScreenshot(*chromium_, clock_, target(), invocation_);
  ASSERT_TRUE(result) << result.error().code();
  const auto* image = result->find("image");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(*image->find("width"), width);
  EXPECT_EQ(*image->find("height"), height);
  EXPECT_EQ(*image->find("capture"), Json("viewport"));
  EXPECT_EQ(*result->find("contentTrust"), Json("untrustedBrowserPixels"));
  EXPECT_EQ(*result->find("target"), target().jsonValue());

  const auto& reference = *result->findString("imageRef");
  ASSERT_TRUE(invocation_.screenshots().contains(reference));
  const auto& kept = invocation_.screenshots().at(reference);
  EXPECT_EQ(static_cast<std::int64_t>(kept.data.size()), *image->find("decodedBytes")->ifInteger());
  EXPECT_EQ(invocation_.screenshotBytes(), *image->find("decodedBytes")->ifInteger());
}

TEST_F(ScreenshotChromium, RefusesACaptureDuringWhichTheDocumentChanged) {
  int frameTreeReads = 0;
  auto script = scripted([&](const testing::ScriptedPageCommand& command)
                             -> std::optional<testing::ScriptedPageCommands::Answer> {
    if (command.method != "Page.getFrameTree" || ++frameTreeReads != 2) return std::nullopt;
    return BrowserProgramJSONValue(JsonObject{
        {"frameTree",
         JsonObject{{"frame", JsonObject{{"id", "other"}, {"loaderId", "other"}, {"url", "https://other.test/"}}}}}});
  });
  auto result = captureScreenshot(script, clock_, target(), invocation_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code(), "browserProgram.documentChanged");
  EXPECT_TRUE(invocation_.screenshots().empty());
  EXPECT_EQ(invocation_.screenshotBytes(), 0);
}

}  // namespace
}  // namespace browser_provider
