// The state text of page.domState, and the read around a capture: numbering, the eight keys, and what a
// failed capture leaves of earlier ids.
#include "browser_provider/page_state/dom_state/dom_state_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser_provider/page_state/dom_state/dom_state_read.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

TEST(DOMStateText, RendersEachElementAsOneTagWithItsIdFirst) {
  struct Row {
    const char* name;
    Json element;
    std::optional<std::string> line;
  };
  const Row rows[] = {
      {"a button",
       JsonObject{
           {"tagName", "button"}, {"node_id", "3"}, {"attributes", JsonObject{{"type", "submit"}}}, {"text", "Send"}},
       "<button node_id=3 type=\"submit\">Send</button>"},
      {"an empty value is left out",
       JsonObject{{"tagName", "input"},
                  {"node_id", "12"},
                  {"attributes", JsonObject{{"placeholder", "Search"}, {"value", ""}}},
                  {"text", ""}},
       "<input node_id=12 placeholder=\"Search\" />"},
      {"control runs become one blank, a non-breaking space stays",
       JsonObject{{"tagName", "a"},
                  {"node_id", "1"},
                  {"attributes", JsonObject{{"title", "a\n\tb\u00a0c"}}},
                  {"text", "x\r\ny"}},
       "<a node_id=1 title=\"a b\u00a0c\">x y</a>"},
      {"markup is escaped",
       JsonObject{{"tagName", "a"},
                  {"node_id", "1"},
                  {"attributes", JsonObject{{"aria-label", "say \"<hi>\" & go"}}},
                  {"text", "1 < 2"}},
       "<a node_id=1 aria-label=\"say &quot;&lt;hi&gt;&quot; &amp; go\">1 &lt; 2</a>"},
      {"attributes in the fixed order, booleans as true",
       JsonObject{{"tagName", "input"},
                  {"node_id", "4"},
                  {"attributes", JsonObject{{"type", "checkbox"},
                                            {"checked", true},
                                            {"name", "n"},
                                            {"disabled", false},
                                            {"aria-label", "A"},
                                            {"data-x", "ignored"}}}},
       "<input node_id=4 aria-label=\"A\" name=\"n\" type=\"checkbox\" checked=\"true\" />"},
      {"attributes that are no object", JsonObject{{"tagName", "b"}, {"node_id", "5"}, {"attributes", "x"}},
       "<b node_id=5 />"},
      {"no node id", JsonObject{{"tagName", "button"}, {"text", "x"}}, std::nullopt},
      {"no tag name", JsonObject{{"node_id", "1"}}, std::nullopt},
      {"no object", Json("button"), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(domStateLine(row.element), row.line);
  }
  EXPECT_EQ(domStateText(JsonArray{rows[0].element, rows[6].element, rows[5].element}),
            "<button node_id=3 type=\"submit\">Send</button>\n<b node_id=5 />");
  EXPECT_EQ(domStateText(JsonArray{}), "");
}

const BrowserPageTarget kStateTab{"instance-1", "connection-1", 3};

BrowserDOMCUAFrameCapture stateCapture(std::vector<std::string> localRefs,
                                       std::vector<BrowserVisibleTextTruncationReason> reasons = {}) {
  BrowserDOMCUAFrameCapture capture;
  capture.projection.frame = {"main", "loader-1", "http://site-a.test/page", true};
  capture.projection.documentTitle = "Page";
  capture.projection.truncationReasons = std::move(reasons);
  for (const auto& localRef : localRefs) {
    capture.projection.candidates.push_back(
        {"main\x1floader-1\x1f" + localRef,
         {"main", "loader-1", localRef},
         JsonObject{{"tagName", "button"}, {"text", localRef}, {"interactive", true}, {"attributes", JsonObject{}}}});
  }
  capture.path = {{"main", "loader-1", std::nullopt, std::nullopt, std::nullopt}};
  return capture;
}

TEST(DOMStateRead, NumbersTheCaptureAndKeepsTruncationAsASucceededRead) {
  BrowserDOMCUAReferenceStore store;
  const auto captured = [](auto captures) {
    return [captures]() -> std::expected<std::vector<BrowserDOMCUAFrameCapture>, BrowserProgramFailure> {
      return captures;
    };
  };
  auto read = readDOMState(
      captured(std::vector{stateCapture({"node-1", "node-2"}, {BrowserVisibleTextTruncationReason::elementLimit})}),
      kStateTab, "session-1", store);
  ASSERT_TRUE(read) << read.error().code();
  EXPECT_EQ(read->ifObject()->size(), 8U);
  EXPECT_EQ(*read->findString("status"), "succeeded");
  EXPECT_EQ(*read->find("decisionRequired"), Json(false));
  EXPECT_EQ(*read->find("truncation"), Json(JsonArray{"elementLimit"}));
  EXPECT_EQ(*read->find("document"), Json(JsonObject{{"url", "http://site-a.test/page"}, {"title", "Page"}}));
  EXPECT_EQ(*read->findString("contentTrust"), "untrustedBrowserContent");
  EXPECT_EQ(*read->findString("state"), "<button node_id=1>node-1</button>\n<button node_id=2>node-2</button>");
  EXPECT_EQ(*read->find("target"), kStateTab.jsonValue());

  // A capture that fails leaves the earlier ids unresolvable until a read succeeds again.
  const auto failing = []() -> std::expected<std::vector<BrowserDOMCUAFrameCapture>, BrowserProgramFailure> {
    return std::unexpected(BrowserProgramFailure::documentChanged());
  };
  ASSERT_FALSE(readDOMState(failing, kStateTab, "session-1", store));
  EXPECT_FALSE(store.resolveNode("session-1", kStateTab, "1"));
  auto none = readDOMState(captured(std::vector<BrowserDOMCUAFrameCapture>{}), kStateTab, "session-1", store);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().payloadAs<SnapshotInvalidPayload>().evidence, "main-frame-projection-missing");
  auto again = readDOMState(captured(std::vector{stateCapture({"node-2"})}), kStateTab, "session-1", store);
  ASSERT_TRUE(again);
  EXPECT_EQ(*(*again->find("blocks")->ifArray())[0].findString("node_id"), "2");
  EXPECT_EQ(*again->find("truncation"), Json(JsonArray{}));
  EXPECT_EQ(store.resolveNode("session-1", kStateTab, "2")->localReference, "node-2");
}

}  // namespace
}  // namespace browser_provider
