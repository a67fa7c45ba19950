#include "browser_provider/page_session/clipboard/clipboard_items.hpp"

#include <gtest/gtest.h>

#include "browser_provider/page_session/clipboard/browser_virtual_clipboard.hpp"
#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

TEST(ClipboardItemRules, ItemsAreNormalisedToTheirKnownMembers) {
  struct Case {
    std::string_view given;
    std::string_view normalised;
  } const cases[] = {
      {R"([{"entries":[{"mime_type":"text/plain","text":"hi","extra":1}],"presentation_style":null,"x":2}])",
       R"([{"entries":[{"mime_type":"text/plain","text":"hi"}]}])"},
      {R"([{"entries":[{"mime_type":"image/png","base64":"QQ"}],"presentation_style":"inline"},{"entries":[{"mime_type":"text/html","text":""}],"presentation_style":"attachment"}])",
       R"([{"entries":[{"base64":"QQ","mime_type":"image/png"}],"presentation_style":"inline"},{"entries":[{"mime_type":"text/html","text":""}],"presentation_style":"attachment"}])"},
      // A text that is no string does not count: the entry is base64.
      {R"([{"entries":[{"mime_type":"a/b","text":5,"base64":"QUJD"}]}])",
       R"([{"entries":[{"base64":"QUJD","mime_type":"a/b"}]}])"},
      {R"([{"entries":[{"mime_type":"a/b","text":"x"},{"mime_type":"c/d","base64":""}],"presentation_style":"unspecified"}])",
       R"([{"entries":[{"mime_type":"a/b","text":"x"},{"base64":"","mime_type":"c/d"}],"presentation_style":"unspecified"}])"},
  };
  for (const auto& c : cases) {
    const auto normalised = validateClipboardItems(testJSON(c.given));
    ASSERT_TRUE(normalised.has_value()) << c.given;
    EXPECT_EQ(encodedData(*normalised), c.normalised);
  }
}

TEST(ClipboardItemRules, TheFirstFaultFoundNamesTheRefusal) {
  struct Case {
    std::string_view given;
    std::string_view refusal;
  } const cases[] = {
      {"[]", clipboard_refusal::itemsRequired},
      {R"({"entries":[]})", clipboard_refusal::itemsRequired},
      {"null", clipboard_refusal::itemsRequired},
      {R"([{"entries":[]}])", clipboard_refusal::entriesRequired},
      {R"([{"entries":{}}])", clipboard_refusal::entriesRequired},
      {R"(["text"])", clipboard_refusal::entriesRequired},
      // The style is checked before any entry.
      {R"([{"entries":[{}],"presentation_style":"INLINE"}])", clipboard_refusal::presentationStyleInvalid},
      {R"([{"entries":[{"mime_type":"a/b","text":"x"}],"presentation_style":1}])", clipboard_refusal::presentationStyleInvalid},
      {R"([{"entries":[{"mime_type":"","text":"x"}]}])", clipboard_refusal::mimeTypeRequired},
      {R"([{"entries":[{"text":"x"}]}])", clipboard_refusal::mimeTypeRequired},
      {R"([{"entries":[7]}])", clipboard_refusal::mimeTypeRequired},
      {R"([{"entries":[{"mime_type":"a/b","text":"x","base64":"QQ=="}]}])", clipboard_refusal::oneRepresentationRequired},
      {R"([{"entries":[{"mime_type":"a/b"}]}])", clipboard_refusal::oneRepresentationRequired},
      {R"([{"entries":[{"mime_type":"a/b","text":null,"base64":1}]}])", clipboard_refusal::oneRepresentationRequired},
      {R"([{"entries":[{"mime_type":"a/b","base64":"Q"}]}])", clipboard_refusal::base64Invalid},
      {R"([{"entries":[{"mime_type":"a/b","text":"ok"}]},{"entries":[]}])", clipboard_refusal::entriesRequired},
  };
  for (const auto& c : cases) {
    const auto normalised = validateClipboardItems(testJSON(c.given));
    ASSERT_FALSE(normalised.has_value()) << c.given;
    EXPECT_EQ(normalised.error(), BrowserProgramFailure::workerProtocolViolation(std::string(c.refusal))) << c.given;
  }
}

TEST(ClipboardItemRules, Base64MayCarryWhiteSpaceAndLackItsPadding) {
  struct Case {
    std::string_view text;
    bool accepted;
  } const cases[] = {
      {"", true},           {"QQ", true},         {"QQ==", true},       {"QQ==\n", true},    {"QUI", true},
      {"QUI=", true},       {"QUJD", true},       {" Q U\tJ\rD\f\n", true}, {"QUJDRA", true},  {"+/+/", true},
      {"Q", false},         {"====", false},      {"QQ===", false},     {"Q=Q=", false},     {"QUJD=", false},
      {"QQ-_", false},      {"QUJDR", false},     {"=QQ=", false},      {"QQ=", false},      {"\xC3\xA9QQ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isClipboardBase64(c.text), c.accepted) << '"' << c.text << '"';
}

TEST(ClipboardItemRules, TheClipboardKeepsItsValueWhenAWriteIsRefused) {
  BrowserVirtualClipboard clipboard;
  EXPECT_EQ(clipboard.read(), testJSON("[]"));
  ASSERT_TRUE(clipboard.write(testJSON(R"([{"entries":[{"mime_type":"text/plain","base64":"QQ\n","x":1}]}])")));
  const auto written = testJSON(R"([{"entries":[{"mime_type":"text/plain","base64":"QQ\n"}]}])");
  EXPECT_EQ(clipboard.read(), written);
  EXPECT_EQ(clipboard.write(testJSON("[]")),
            std::unexpected(BrowserProgramFailure::workerProtocolViolation("clipboard items required")));
  EXPECT_EQ(clipboard.read(), written);
  clipboard.clear();
  EXPECT_EQ(clipboard.read(), testJSON("[]"));
}

}  // namespace
}  // namespace browser_provider
