#include "browser_provider/approvals/action_approval/approval_operation_digest.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/bindings/browser_page_fill_binding.hpp"

namespace browser_provider {
namespace {

using namespace approval_testing;

// `pattern` repeated up to exactly `size` bytes.
std::string repeatedTo(std::string_view pattern, std::size_t size) {
  std::string text;
  while (text.size() < size) text += pattern;
  text.resize(size);
  return text;
}

// Every byte JSON writes escaped, the slash it writes raw, DEL and multi-byte UTF-8; 29 bytes, so that in a
// long value the escapes fall at every offset of whatever pieces the text is written or hashed in.
const std::string kDigestEscapeClasses =
    std::string("\x00\x01\x08\x09\x0A\x0C\x0D\x1B\x1F", 9) + "\"\\/\x7F" + "a" + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";

foundation::Json digestFillArguments(const std::string& value) {
  return targetArguments({{"elementRef", "e12"}, {"snapshotId", "snapshot-1"}, {"value", value}});
}

BrowserPageFillBinding digestFill(std::string value) {
  return {.element = testElement("textbox", "Message"),
          .control = {.kind = BrowserPageFillControlKind::textarea,
                      .nodeName = "TEXTAREA",
                      .inputType = std::nullopt,
                      .maximumLength = std::nullopt,
                      .sensitive = false},
          .value = std::move(value),
          .mode = BrowserPageFillMode::replace};
}

// The digests the writer gave when the whole text was built before it was hashed: however the text is
// produced, every byte of it must stay the same.
TEST(ApprovalOperationDigest, FillDigestsStayByteForByte) {
  struct Case {
    const char* name;
    std::string value;
    const char* digest;
  };
  const Case cases[] = {
      {"empty", "", "b77a046cd44ce141e68dbf3b59ee9d5dc535adeb5b28f8bb503d3205e768275f"},
      {"short", "Dear team", "57b8b7b33dc2b3fb721251fb5085599c54da6218f66f8ce6819d328f2f361cb3"},
      {"every escape class", kDigestEscapeClasses, "212a4a7714c1d48285ea2e89337d94cdce7d5db9fe44f159d250e91251d0ddaa"},
      {"64 KiB of form text",
       repeatedTo("Dear team, the order #4411 ships on 3 March \xE2\x80\x94 see \"notes\"/attached.\n", 65536),
       "efb39f42d621cd00223b48ba31f54babe9cf07e32a65c82cb294431294f4c1cb"},
      {"200,000 bytes, escapes at every offset", repeatedTo(kDigestEscapeClasses, 200000),
       "1f5e38dd4dcfba82f9e9c42df30bc232674447daed0a4d9e8f5afa9b6bbd01fe"},
      {"100,000 bytes with nothing to escape", repeatedTo("x", 100000),
       "9fbb619adf25cece191c440c36910db0ee15df0f02021537f218ac6f0486cc04"},
      {"a 70,000-byte plain run between escapes", "\n" + repeatedTo("plain ", 70000) + "\"",
       "930641ce1654b93de0f39b55201d80214e7a1ba2455c1363e395efc470ab1406"},
  };
  const foundation::Json call("call-1");
  for (const auto& c : cases) {
    const auto digest =
        approvalOperationDigest("browser.page.fill", digestFillArguments(c.value),
                                {{"fill", digestFill(c.value).jsonValue()}, {"programSubcallId", call}});
    ASSERT_TRUE(digest.has_value()) << c.name;
    EXPECT_EQ(*digest, c.digest) << c.name;
  }
}

TEST(ApprovalOperationDigest, MembersAreHashedInNameOrderWhateverOrderTheyAreGivenIn) {
  const foundation::Json call("call-1");
  const foundation::Json rendering = digestFill("a").jsonValue();
  const auto arguments = digestFillArguments("a");
  EXPECT_EQ(approvalOperationDigest("browser.page.fill", arguments, {{"programSubcallId", call}, {"fill", rendering}}),
            approvalOperationDigest("browser.page.fill", arguments, {{"fill", rendering}, {"programSubcallId", call}}));
  // "a" before "arguments", "n" between "method" and "programSubcallId".
  EXPECT_EQ(approvalOperationDigest("m", foundation::JsonObject{}, {{"n", call}, {"a", call}}).value(),
            "86e3075c530c7dae28dbd0bbe1b7329b45ef39d3f9dfbb2b34b921b4e7c998ad");
}

TEST(ApprovalOperationDigest, ANumberJSONCannotWriteFailsTheDigestEvenAfterALargeValue) {
  using Limits = std::numeric_limits<double>;
  for (const double number : {Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity()}) {
    const auto arguments = targetArguments({{"value", repeatedTo(kDigestEscapeClasses, 200000)}, {"z", number}});
    const auto digest = approvalOperationDigest("browser.page.fill", arguments, {});
    EXPECT_EQ(digest, std::unexpected(BrowserProgramFailure::workerProtocolViolation(
                          "approval digest input holds a number that JSON cannot write")))
        << number;
  }
}

}  // namespace
}  // namespace browser_provider
