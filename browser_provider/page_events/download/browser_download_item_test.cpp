#include "browser_provider/page_events/download/browser_download_item.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
// Named, so its helpers stay apart from other test files compiled in one batch.
namespace download_item_test {

BrowserDownloadItem completedItem() {
  return {.identifier = 12,
          .url = "https://files.test/report",
          .finalURL = "https://cdn.files.test/report.pdf",
          .filename = "/home/user/Downloads/report.pdf",
          .mime = "application/pdf",
          .state = "complete",
          .danger = "safe",
          .totalBytes = 4096,
          .fileSize = 4096,
          .exists = true};
}

TEST(BrowserDownloadItem, ProgramObjectHoldsTheItemMarkedUntrusted) {
  struct Case {
    BrowserDownloadItem item;
    std::string_view text;
  };
  BrowserDownloadItem bare = completedItem();
  bare.finalURL.reset();
  bare.mime.reset();
  bare.state = "interrupted";
  bare.danger = "DANGEROUS_FILE";
  bare.exists = false;
  const Case cases[] = {
      {completedItem(),
       R"({"availableNextSteps":[],"contentTrust":"untrustedBrowserContent","danger":"safe","decisionRequired":false,)"
       R"("downloadId":12,"exists":true,"fileSize":4096,"filename":"/home/user/Downloads/report.pdf",)"
       R"("finalUrl":"https://cdn.files.test/report.pdf","mime":"application/pdf","state":"complete","totalBytes":4096,)"
       R"("uncertainty":[],"url":"https://files.test/report"})"},
      // Absent values are null, not empty texts; the browser's texts are kept exactly.
      {bare,
       R"({"availableNextSteps":[],"contentTrust":"untrustedBrowserContent","danger":"DANGEROUS_FILE",)"
       R"("decisionRequired":false,"downloadId":12,"exists":false,"fileSize":4096,)"
       R"("filename":"/home/user/Downloads/report.pdf","finalUrl":null,"mime":null,"state":"interrupted",)"
       R"("totalBytes":4096,"uncertainty":[],"url":"https://files.test/report"})"},
  };
  for (const auto& [item, text] : cases) {
    const BrowserProgramJSONValue value = item.jsonValue();
    EXPECT_EQ(encodedData(value), std::optional<std::string>(text));
    EXPECT_EQ(value.ifObject()->size(), 14U);
    // The id and sizes are signed integers, whatever their size.
    EXPECT_EQ(value.find("downloadId")->kind(), foundation::Json::Kind::integer);
    EXPECT_EQ(value.find("totalBytes")->kind(), foundation::Json::Kind::integer);
  }
}

}  // namespace download_item_test
}  // namespace browser_provider
