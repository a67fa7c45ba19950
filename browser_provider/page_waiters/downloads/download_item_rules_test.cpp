#include "browser_provider/page_waiters/downloads/download_item_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

JsonObject completeItemObject() {
  return {{"id", 41},
          {"url", "https://docs.test/get"},
          {"filename", "/tmp/get.zip"},
          {"state", "complete"},
          {"danger", "safe"},
          {"totalBytes", 12},
          {"fileSize", 12},
          {"exists", true},
          {"paused", false}};
}

TEST(DownloadItemRules, ItemsDecodeTheirTenMembers) {
  JsonObject object = completeItemObject();
  object.insert_or_assign("finalUrl", "https://other.test/final.zip");
  object.insert_or_assign("mime", "application/zip");
  const auto item = decodeDownloadItem(object, [](std::string_view) { return true; });
  ASSERT_TRUE(item);
  EXPECT_EQ(*item, (BrowserDownloadItem{41, "https://docs.test/get", "https://other.test/final.zip", "/tmp/get.zip",
                                        "application/zip", "complete", "safe", 12, 12, true}));
  const auto plain = decodeDownloadItem(completeItemObject(), [](std::string_view) { return true; });
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->finalURL, std::nullopt);
  EXPECT_EQ(plain->mime, std::nullopt);
}

TEST(DownloadItemRules, EachMemberRuleRefusesWithItsEvidence) {
  const auto changed = [](std::string_view name, Json value) {
    JsonObject object = completeItemObject();
    object.insert_or_assign(std::string(name), std::move(value));
    return Json(std::move(object));
  };
  const auto without = [](std::string_view name) {
    JsonObject object = completeItemObject();
    object.erase(std::string(name));
    return Json(std::move(object));
  };
  const struct {
    std::string_view name;
    Json value;
    std::optional<std::string_view> refusal;
  } cases[] = {
      {"totalBytes -1", changed("totalBytes", -1), std::nullopt},
      {"totalBytes -2", changed("totalBytes", -2), "downloads.DownloadItem-invalid"},
      {"fileSize 1.5", changed("fileSize", 1.5), "downloads.DownloadItem-invalid"},
      {"totalBytes text", changed("totalBytes", "12"), "downloads.DownloadItem-invalid"},
      {"id 0", changed("id", 0), "downloads.DownloadItem-invalid"},
      {"no url", without("url"), "downloads.DownloadItem-invalid"},
      {"data url", changed("url", "data:text/plain,x"), "downloads.DownloadItem-invalid"},
      {"empty filename", changed("filename", ""), std::nullopt},
      {"state paused", changed("state", "paused"), "downloads.DownloadItem-invalid"},
      {"danger too long", changed("danger", std::string(257, 'd')), "downloads.DownloadItem-invalid"},
      {"exists text", changed("exists", "true"), "downloads.DownloadItem-invalid"},
      {"finalUrl null", changed("finalUrl", nullptr), "downloads.DownloadItem-finalUrl-invalid"},
      {"finalUrl file", changed("finalUrl", "file:///etc/passwd"), "downloads.DownloadItem-finalUrl-invalid"},
      {"mime null", changed("mime", nullptr), "downloads.DownloadItem-mime-invalid"},
      {"mime too long", changed("mime", std::string(1'025, 'm')), "downloads.DownloadItem-mime-invalid"},
      {"empty object", JsonObject{}, "downloads.DownloadItem-invalid"},
      {"no object", Json("item"), "downloads.DownloadItem-invalid"},
  };
  const auto webURLOnly = [](std::string_view url) { return isAcceptableDownloadURL(url, std::nullopt, std::nullopt); };
  for (const auto& rule : cases) {
    const auto item = decodeDownloadItem(rule.value, webURLOnly);
    if (rule.refusal) {
      EXPECT_EQ(item, std::unexpected(*rule.refusal)) << rule.name;
    } else {
      EXPECT_TRUE(item) << rule.name;
    }
  }
}

TEST(DownloadItemRules, DataURLsAreAcceptedOnlyForTheBoundInlineDownload) {
  const std::string dataURL = "data:image/png;base64,AAAA";
  EXPECT_TRUE(isAcceptableDownloadURL("https://docs.test/a", std::nullopt, std::nullopt));
  EXPECT_TRUE(isAcceptableDownloadURL(dataURL, 41, dataURL));
  EXPECT_FALSE(isAcceptableDownloadURL(dataURL, std::nullopt, dataURL));
  EXPECT_FALSE(isAcceptableDownloadURL(dataURL, 41, std::string("data:image/png;base64,BBBB")));
  const std::string longest = "data:" + std::string(kDownloadURLMaximumBytes - 5, 'a');
  EXPECT_TRUE(isAcceptableDownloadURL(longest, 41, longest));
  EXPECT_FALSE(isAcceptableDownloadURL(longest + "a", 41, longest + "a"));
  EXPECT_FALSE(isInlineMediaDownloadURL("https://docs.test/a"));
}

}  // namespace
}  // namespace browser_provider
