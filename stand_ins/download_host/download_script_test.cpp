// The steps a person gives the download host program, read from their text and then served over HTTPS.
#include "stand_ins/download_host/download_script.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "foundation/testing/eventually.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace stand_ins {
namespace {

using namespace std::chrono_literals;

TEST(DownloadScriptTest, ReadsStatusAndSlowStepsAndSaysWhatIsWrongWithOthers) {
  const auto steps = parseDownloadScript("slow:64:500,status:503");
  ASSERT_TRUE(steps) << steps.error();
  ASSERT_EQ(steps->size(), 2u);
  EXPECT_EQ((*steps)[0].kind, DownloadStep::Kind::paced);
  EXPECT_EQ((*steps)[0].bytes, 64u);
  EXPECT_EQ((*steps)[0].pause, 500ms);
  EXPECT_EQ((*steps)[1].kind, DownloadStep::Kind::status);
  EXPECT_EQ((*steps)[1].status, 503);

  const struct {
    const char* text;
    const char* named;
  } wrong[] = {{"", "\"\""},
               {"status", "\"status\""},
               {"status:99", "100 to 599"},
               {"status:503x", "100 to 599"},
               {"slow:0:10", "positive numbers"},
               {"slow:64:-1", "positive numbers"},
               {"slow:64", "use status"},
               {"drop:5", "\"drop:5\""},
               {"status:503,", "\"\""}};
  for (const auto& [text, named] : wrong) {
    SCOPED_TRACE(text);
    const auto parsed = parseDownloadScript(text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(named), std::string::npos) << parsed.error();
  }
}

TEST(DownloadScriptTest, EachRequestTakesTheNextStepThenTheFileIsServedAtOnce) {
  DownloadHost host;
  const std::string content(1000, 'x');
  host.publish("/archive", content, "\"tag\"");
  host.script("/archive", parseDownloadScript("status:503,slow:100:40").value());
  platform::http::HttpTransferRequest request{.url = host.url("/archive")};
  request.profile.connectTo = host.connectTo();
  request.profile.trust.certificateAuthorityFile = testCaCertificate();
  platform::http::HttpTransferThread thread;
  const auto fetch = [&] {
    platform::http::HttpBlockingExchange exchange(thread.multi(), request,
                                                  platform::http::HttpBodyLimit{.bytes = 1 << 20});
    return exchange.wait(std::chrono::steady_clock::now() + foundation::testing::kWaitLimit);
  };

  const auto failed = fetch();
  ASSERT_EQ(failed.outcome.code, CURLE_OK) << failed.outcome.errorText;
  EXPECT_EQ(failed.response.status, 503);

  // Ten pieces with a pause before each of the last nine.
  const auto slowStart = std::chrono::steady_clock::now();
  const auto slow = fetch();
  const auto slowTook = std::chrono::steady_clock::now() - slowStart;
  ASSERT_EQ(slow.outcome.code, CURLE_OK) << slow.outcome.errorText;
  EXPECT_EQ(slow.response.status, 200);
  EXPECT_EQ(slow.response.body, content);
  EXPECT_GE(slowTook, 9 * 40ms);

  const auto quickStart = std::chrono::steady_clock::now();
  const auto quick = fetch();
  EXPECT_EQ(quick.response.status, 200);
  EXPECT_EQ(quick.response.body, content);
  EXPECT_LT(std::chrono::steady_clock::now() - quickStart, 9 * 40ms);
}

}  // namespace
}  // namespace stand_ins
