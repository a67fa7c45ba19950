// A paste on the paste targets page in chromium: where the focus is decides what receives the text, the page
// may cancel, a frame of another site is refused before anything is sent, and a document replaced around the
// paste is caught on the side of the paste it happened.
#include <gtest/gtest.h>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/page_actions/paste/paste_page_work.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Session = CorvaneZurireviDebuggerPageSession;

Json textItems(std::string text, std::optional<std::string> html = std::nullopt) {
  JsonArray entries{JsonObject{{"mime_type", "text/plain"}, {"text", std::move(text)}}};
  if (html) entries.push_back(JsonObject{{"mime_type", "text/html"}, {"text", std::move(*html)}});
  return JsonArray{JsonObject{{"entries", std::move(entries)}}};
}

class PasteChromium : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("paste_targets.html"); }

  BrowserPagePasteRequest request(Json items, bool richText = false) const {
    return {BrowserPageTarget{"instance", "connection", tabID_}, std::move(items), richText};
  }

  std::expected<BrowserProgramJSONValue, Failure> paste(const BrowserPagePasteRequest& wanted,
                                                        PageSessionConnection* connection = nullptr) {
    dispatched_ = false;
    auto prepared = session(connection != nullptr ? *connection : *chromium_, CorvaneZurireviPageOperation::select);
    return runPrepared(prepared, [&](Session& s) {
      return pasteIntoFocusedElement(s, wanted, dispatched_, *invocation_, std::string(64, 'e'));
    });
  }

  void focus(const std::string& statements) { (void)evaluateInPage("(() => { " + statements + "; return true; })()"); }

  std::string pageText(const std::string& expression) {
    const auto value = evaluateInPage(expression);
    return value.ifString() != nullptr ? *value.ifString() : foundation::writeJson(value).value_or("?");
  }

  std::unique_ptr<BrowserProgramInvocationContext> invocation_ = page_state_testing::newInvocationContext();
  bool dispatched_ = false;
};

TEST_F(PasteChromium, TheFocusedElementReceivesThePasteAsAUsersPasteWouldGiveIt) {
  const struct {
    std::string_view name;
    std::string focus;  // run in the page before the paste
    Json items;
    bool richText;
    std::string observe;  // read in the page after it
    std::string expected;
  } cases[] = {
      {"textarea selection replaced, caret after",
       "const t = document.getElementById('notes'); t.focus(); t.setSelectionRange(1, 2);", textItems("XY"), false,
       "notes.value + '|' + notes.selectionStart + '|' + inputEvents", "aXY|3|1"},
      {"input without a selection appends", "document.getElementById('number').focus();", textItems("42"), false,
       "number.value", "42"},
      {"read-only input left as it was", "document.getElementById('locked').focus();", textItems("new"), false,
       "locked.value + '|' + pasteLog.length + '|' + inputEvents", "kept|1|0"},
      {"cancelled paste inserts nothing", "document.getElementById('refusing').focus();", textItems("no"), false,
       "refusing.value + '|' + pasteLog.length", "untouched|1"},
      {"editable gets plain text without rich text", "document.getElementById('editor').focus();",
       textItems("plain", "<b>bold</b>"), false, "editor.innerHTML.includes('<b>') + '|' + editor.textContent",
       "false|plainstart"},
      {"editable gets the HTML with rich text", "document.getElementById('editor').focus();",
       textItems("plain", "<b>bold</b>"), true,
       "editor.querySelector('b') ? editor.querySelector('b').textContent : ''", "bold"},
      {"input in an open shadow root", "host.shadowRoot.getElementById('shadowed').focus();", textItems("deep"), false,
       "host.shadowRoot.getElementById('shadowed').value + '|' + pasteLog[0].target", "deep|shadowed"},
      {"textarea of a same-site frame",
       "const f = document.getElementById('same-site'); f.focus(); f.contentDocument.getElementById('inner').focus();",
       textItems("framed"), false, "document.getElementById('same-site').contentDocument.getElementById('inner').value",
       "framed"},
      {"nothing focused: the body hears it, nothing changes", "document.activeElement.blur();", textItems("lost"),
       false, "pasteLog[0].target + '|' + notes.value + '|' + editor.textContent", "body|ab|start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("paste_targets.html");
    focus(c.focus);
    const auto pasted = paste(request(c.items, c.richText));
    ASSERT_TRUE(pasted) << pasted.error().code();
    EXPECT_EQ(*pasted, Json(JsonObject{{"status", "succeeded"},
                                       {"operation", "paste"},
                                       {"decisionRequired", false},
                                       {"operationDigest", std::string(64, 'e')}}));
    EXPECT_TRUE(dispatched_);
    EXPECT_EQ(pageText(c.observe), c.expected);
  }
}

TEST_F(PasteChromium, EveryEntryTravelsInTheEventAndBytesAsNamedFiles) {
  focus("document.getElementById('notes').focus()");
  const Json items =
      JsonArray{JsonObject{{"entries", JsonArray{JsonObject{{"mime_type", "text/plain"}, {"text", "hi"}},
                                                 JsonObject{{"mime_type", "image/png"}, {"base64", "aGk"}}}}},
                JsonObject{{"entries", JsonArray{JsonObject{{"mime_type", "text/plain"}, {"text", "second"}}}}}};
  ASSERT_TRUE(paste(request(items)));
  // The event's data holds one text per type, the last one set; the insertion takes the first item's text.
  EXPECT_EQ(pageText("JSON.stringify(pasteLog[0].files) + '|' + pasteLog[0].text + '|' + notes.value"),
            "[\"clipboard.png:image/png:2\"]|second|hiab");
}

TEST_F(PasteChromium, FocusInAnotherSitesFrameIsRefusedBeforeAnythingIsSent) {
  focus("document.getElementById('other-site').focus()");
  const auto pasted = paste(request(textItems("secret")));
  ASSERT_FALSE(pasted);
  EXPECT_EQ(pasted.error(), Failure::workerProtocolViolation("paste-focused-frame-context-unsupported"));
  EXPECT_FALSE(dispatched_);
  EXPECT_EQ(pageText("String(pasteLog.length)"), "0");
  // The document's object was given back all the same.
  EXPECT_EQ(sentCount("Runtime.releaseObject"), 1U);
}

TEST_F(PasteChromium, APageWithoutNativeGettersMakesThePasteFailWithItsExceptionText) {
  (void)evaluateInPage("delete Element.prototype.localName; document.getElementById('notes').focus(); true");
  const auto pasted = paste(request(textItems("x")));
  ASSERT_FALSE(pasted);
  ASSERT_EQ(pasted.error().kind(), Failure::Case::pageSnapshotInvalid);
  EXPECT_TRUE(pasted.error().payloadAs<SnapshotInvalidPayload>().evidence.starts_with(
      "Error: Corvane Talvo virtual clipboard requires native DOM getters"))
      << pasted.error().payloadAs<SnapshotInvalidPayload>().evidence;
  EXPECT_TRUE(dispatched_);
}

TEST_F(PasteChromium, AnswersNoPageGivesAreMappedOnTheirSideOfThePaste) {
  const Json otherDocument = JsonObject{
      {"frameTree", JsonObject{{"frame", JsonObject{{"id", "main"}, {"loaderId", "other"}, {"url", "http://x/"}}}}}};
  const JsonObject longException{{"exception", JsonObject{{"description", std::string(5'000, 'x')}}}};
  const struct {
    std::string_view name;
    std::string method;  // answered on its `call`-th command
    int call;
    Json answer;
    bool dispatched;
    std::string failure;  // a snapshot failure's evidence, or the code
  } cases[] = {
      {"document replaced before the paste", "Page.getFrameTree", 2, otherDocument, false,
       "browserProgram.documentChanged"},
      {"document replaced after the paste", "Page.getFrameTree", 3, otherDocument, true,
       "browserProgram.documentChanged"},
      {"no document node", "DOM.getDocument", 1, JsonObject{{"root", JsonObject{{"nodeType", 9}}}}, false,
       "main-document-unavailable"},
      {"document without an object", "DOM.resolveNode", 1, JsonObject{{"object", JsonObject{}}}, false,
       "main-document-context-unavailable"},
      {"focus discovery unbound", "Runtime.callFunctionOn", 1,
       JsonObject{{"result", JsonObject{{"value", JsonObject{{"bound", false}}}}}}, false, "document-context-changed"},
      {"paste answers a value", "Runtime.callFunctionOn", 2, JsonObject{{"result", JsonObject{{"value", 1}}}}, true,
       "paste-page-exception-or-invalid-result"},
      {"long exception cut", "Runtime.callFunctionOn", 2, JsonObject{{"exceptionDetails", longException}}, true,
       std::string(kPasteExceptionMaximumCharacters, 'x')},
      {"exception without text", "Runtime.callFunctionOn", 2,
       JsonObject{{"exceptionDetails", JsonObject{{"lineNumber", 1}}}}, true, "paste-page-exception"},
      {"document disconnected after the paste", "Runtime.callFunctionOn", 3,
       JsonObject{{"result", JsonObject{{"value", false}}}}, true, "browserProgram.documentChanged"},
      {"release unacknowledged", "Runtime.releaseObject", 1, JsonObject{{"released", true}}, true,
       "release-object-acknowledgement-invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openPage("paste_targets.html");
    focus("document.getElementById('notes').focus()");
    int seen = 0;
    auto connection = scripted(
        [&](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
          if (command.method != c.method || ++seen != c.call) return std::nullopt;
          return BrowserProgramJSONValue(c.answer);
        });
    const auto pasted = paste(request(textItems("x")), &connection);
    ASSERT_FALSE(pasted);
    const auto& failure = pasted.error();
    EXPECT_EQ(failure.kind() == Failure::Case::pageSnapshotInvalid
                  ? failure.payloadAs<SnapshotInvalidPayload>().evidence
                  : failure.code(),
              c.failure);
    EXPECT_EQ(dispatched_, c.dispatched);
  }
}

TEST_F(PasteChromium, AReleaseThatFailsAfterAnEarlierFailureIsJoinedToIt) {
  focus("document.getElementById('other-site').focus()");
  auto connection =
      scripted([](const testing::ScriptedPageCommand& command) -> std::optional<testing::ScriptedPageCommands::Answer> {
        if (command.method != "Runtime.releaseObject") return std::nullopt;
        return BrowserProgramJSONValue(JsonObject{{"kept", true}});
      });
  const auto pasted = paste(request(textItems("x")), &connection);
  ASSERT_FALSE(pasted);
  ASSERT_EQ(pasted.error().kind(), Failure::Case::pageSnapshotInvalid);
  EXPECT_EQ(pasted.error().payloadAs<SnapshotInvalidPayload>().evidence,
            "browserProgram.workerProtocolViolation; cleanup: release-object-acknowledgement-invalid");
}

}  // namespace
}  // namespace browser_provider
