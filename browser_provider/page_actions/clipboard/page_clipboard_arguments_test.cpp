#include <gtest/gtest.h>

#include "browser_provider/page_actions/clipboard/page_clipboard_call.hpp"
#include "browser_provider/page_actions/paste/paste_call.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

const Json kClipboardTarget =
    JsonObject{{"browserInstanceId", "instance"}, {"connectionId", "connection"}, {"tabId", 7}};
const Json kClipboardItems =
    JsonArray{JsonObject{{"entries", JsonArray{JsonObject{{"mime_type", "text/plain"}, {"text", "hello"}}}}}};

TEST(PageClipboardArguments, EachOperationHasItsExactKeySet) {
  const auto fieldsInvalid = Failure::workerProtocolViolation("page.clipboard fields invalid");
  const struct {
    std::string_view name;
    Json arguments;
    std::optional<Failure> failure;
  } cases[] = {
      {"read", JsonObject{{"operation", "read"}, {"target", kClipboardTarget}}, std::nullopt},
      {"write", JsonObject{{"operation", "write"}, {"target", kClipboardTarget}, {"items", kClipboardItems}},
       std::nullopt},
      {"read with items", JsonObject{{"operation", "read"}, {"target", kClipboardTarget}, {"items", JsonArray{}}},
       fieldsInvalid},
      {"write without items", JsonObject{{"operation", "write"}, {"target", kClipboardTarget}}, fieldsInvalid},
      {"operation in another case", JsonObject{{"operation", "Read"}, {"target", kClipboardTarget}}, fieldsInvalid},
      {"no operation", JsonObject{{"target", kClipboardTarget}}, fieldsInvalid},
      {"not an object", JsonArray{}, fieldsInvalid},
      {"items invalid", JsonObject{{"operation", "write"}, {"target", kClipboardTarget}, {"items", JsonArray{}}},
       Failure::workerProtocolViolation("clipboard items required")},
      {"target invalid", JsonObject{{"operation", "read"}, {"target", JsonObject{}}},
       Failure::workerProtocolViolation("page.clipboard target arguments invalid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodePageClipboardArguments(BrowserProgramJSONValue(c.arguments));
    if (c.failure) {
      EXPECT_EQ(decoded, std::unexpected(*c.failure));
    } else {
      EXPECT_TRUE(decoded) << decoded.error().code();
    }
  }
}

TEST(PageClipboardArguments, APasteTakesATargetItemsAndABooleanRichTextFallback) {
  const auto fieldsInvalid = Failure::workerProtocolViolation("paste fields invalid");
  const struct {
    std::string_view name;
    Json arguments;
    std::optional<Failure> failure;
  } cases[] = {
      {"valid",
       JsonObject{{"target", kClipboardTarget}, {"clipboardItems", kClipboardItems}, {"richTextFallback", true}},
       std::nullopt},
      {"extra key",
       JsonObject{{"target", kClipboardTarget},
                  {"clipboardItems", kClipboardItems},
                  {"richTextFallback", true},
                  {"mode", "x"}},
       fieldsInvalid},
      {"no rich text flag",
       JsonObject{{"target", kClipboardTarget}, {"clipboardItems", kClipboardItems}, {"mode", true}}, fieldsInvalid},
      {"rich text not boolean",
       JsonObject{{"target", kClipboardTarget}, {"clipboardItems", kClipboardItems}, {"richTextFallback", 1}},
       fieldsInvalid},
      {"target invalid", JsonObject{{"target", 1}, {"clipboardItems", kClipboardItems}, {"richTextFallback", false}},
       Failure::workerProtocolViolation("page.paste target arguments invalid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decodePasteArguments(BrowserProgramJSONValue(c.arguments));
    if (c.failure) {
      EXPECT_EQ(decoded, std::unexpected(*c.failure));
    } else {
      ASSERT_TRUE(decoded) << decoded.error().code();
      EXPECT_TRUE(decoded->richTextFallback);
    }
  }
  // The digest names these arguments exactly: another key order is the same call, another value is not.
  const Json first =
      JsonObject{{"target", kClipboardTarget}, {"clipboardItems", kClipboardItems}, {"richTextFallback", true}};
  const Json reordered =
      JsonObject{{"richTextFallback", true}, {"clipboardItems", kClipboardItems}, {"target", kClipboardTarget}};
  const Json other =
      JsonObject{{"target", kClipboardTarget}, {"clipboardItems", kClipboardItems}, {"richTextFallback", false}};
  EXPECT_EQ(pasteOperationDigest(BrowserProgramJSONValue(first)).size(), 64U);
  EXPECT_EQ(pasteOperationDigest(BrowserProgramJSONValue(first)),
            pasteOperationDigest(BrowserProgramJSONValue(reordered)));
  EXPECT_NE(pasteOperationDigest(BrowserProgramJSONValue(first)), pasteOperationDigest(BrowserProgramJSONValue(other)));
}

}  // namespace
}  // namespace browser_provider
