// Focus down a frame scope in chromium: focus moved by the page, frames of the tab's process and of others;
// the release and observation faults no page shows come from a script in front of the browser.
#include "browser_provider/locator/frame_worlds/frame_owner_focus.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"
#include "browser_provider/locator/remote_object/resolved_object_id.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Scope = BrowserLocatorFrameScope;
using Session = CorvaneZurireviDebuggerPageSession;
using Script = testing::ScriptedPageCommands::Script;
using Answer = testing::ScriptedPageCommands::Answer;

Failure focusFailure(std::string evidence) {
  return Failure::zurireviResponseInvalid("frame-action-focus", std::move(evidence));
}

class FrameOwnerFocusBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }

  // The input of the frame `selectors` reach takes focus, as a click of the user's would give it.
  void focusInputOf(const std::vector<std::string>& selectors) {
    EXPECT_EQ(evaluateIn(selectors, "document.getElementById('child-input').focus(); document.activeElement.id"),
              Json("child-input"));
  }
  // The check of the live scope of `selectors`, changed by `change`, through `connection` when given.
  std::expected<void, Failure> confirm(const std::optional<std::vector<std::string>>& selectors,
                                       const std::function<void(Scope&)>& change = nullptr,
                                       PageSessionConnection* connection = nullptr) {
    return run(
        [&](Session& s) -> std::expected<void, Failure> {
          if (!selectors) return confirmFrameOwnerFocus(s, std::nullopt);
          auto scope = testing::liveFrameScope(s, *selectors);
          if (!scope) return std::unexpected(scope.error());
          if (change) change(*scope);
          return confirmFrameOwnerFocus(s, *scope);
        },
        connection);
  }
};

TEST_F(FrameOwnerFocusBed, ConfirmsFocusThatRunsDownEveryOwner) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> scope;
    std::vector<std::string> focused;  // the frame whose input has focus; empty: the top document's button
    std::expected<void, Failure> expected;
    std::size_t owners;  // owners resolved, checked and released
  };
  const Case cases[] = {
      {"no scope", std::nullopt, {}, {}, 0},
      {"the top document", std::vector<std::string>{}, {}, {}, 0},
      {"a same-site frame", std::vector<std::string>{"#same"}, {"#same"}, {}, 1},
      {"a frame of this site's process inside another's",
       std::vector<std::string>{"#cross", "#nested"},
       {"#cross", "#nested"},
       {},
       2},
      {"focus on a button of the top document",
       std::vector<std::string>{"#same"},
       {},
       std::unexpected(focusFailure("owner-focus-not-confirmed")),
       1},
      {"focus in another frame",
       std::vector<std::string>{"#cross", "#nested"},
       {"#same"},
       std::unexpected(focusFailure("owner-focus-not-confirmed")),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.focused.empty()) {
      EXPECT_EQ(evaluateIn({}, "document.getElementById('top-button').focus(); document.activeElement.id"),
                Json("top-button"));
    } else {
      focusInputOf(c.focused);
    }
    const auto before = chromium_->commands.size();
    const auto trees = sentCount("Page.getFrameTree");
    const auto resolves = sentCount("DOM.resolveNode");
    const auto releases = sentCount("Runtime.releaseObject");
    EXPECT_EQ(confirm(c.scope), c.expected);
    EXPECT_EQ(sentCount("DOM.resolveNode") - resolves, c.owners);
    // The scope's own helper releases one object per frame it reaches.
    EXPECT_EQ(sentCount("Runtime.releaseObject") - releases, c.owners + (c.scope ? c.scope->size() : 0));
    if (!c.scope) {
      EXPECT_EQ(chromium_->commands.size(), before);
    }
    // The scope of the top document alone is still read twice: the tab's tree and its own, each time.
    if (c.scope && c.scope->empty()) {
      EXPECT_EQ(sentCount("Page.getFrameTree") - trees, 4u + 1u);
    }
  }
  EXPECT_EQ(confirm(std::vector<std::string>{"#same"}, [](Scope& s) { s.entries[1].ownerBackendNodeID.reset(); }),
            std::unexpected(focusFailure("owner-missing")));
}

TEST_F(FrameOwnerFocusBed, AlwaysReleasesTheOwnerAndSaysWhatFailedWithIt) {
  focusInputOf({"#same"});
  const std::string longest(kRemoteObjectIDMaximumBytes, 'o');
  const Json object = JsonObject{{"object", JsonObject{{"objectId", longest}}}};
  struct Case {
    const char* name;
    std::function<std::optional<Answer>(const std::string& method)> answer;
    std::expected<void, Failure> expected;
    bool released;
  };
  const auto onlyFor = [](std::string method, std::function<Answer()> answer) {
    return [method, answer](const std::string& sent) -> std::optional<Answer> {
      if (sent == method) return answer();
      return std::nullopt;
    };
  };
  const auto thrown = [](const char* what) -> Answer { throw std::runtime_error(what); };
  const Case cases[] = {
      {"an unacknowledged release after confirmed focus",
       onlyFor("Runtime.releaseObject",
               [] {
                 return Answer(Json(JsonObject{{"x", 1}}));
               }),
       std::unexpected(focusFailure("observation-succeeded;cleanup:browserProgram.zurireviResponseInvalid")), true},
      {"a release the connection fails", onlyFor("Runtime.releaseObject", [&] { return thrown("gone"); }),
       std::unexpected(focusFailure("observation-succeeded;cleanup:unexpected-cleanup-failure")), true},
      {"a check the connection fails", onlyFor("Runtime.callFunctionOn", [&] { return thrown("gone"); }),
       std::unexpected(focusFailure("owner-focus-observation-failed")), true},
      {"a check that threw in the page",
       onlyFor("Runtime.callFunctionOn",
               [] {
                 return Answer(
                     Json(JsonObject{{"result", JsonObject{{"value", true}}}, {"exceptionDetails", JsonObject{}}}));
               }),
       std::unexpected(focusFailure("owner-focus-not-confirmed")), true},
      {"an owner object id one byte too long",
       onlyFor("DOM.resolveNode",
               [&] {
                 return Answer(Json(JsonObject{{"object", JsonObject{{"objectId", longest + "o"}}}}));
               }),
       std::unexpected(focusFailure("owner-object-invalid")), false},
      {"the longest owner object id",
       [&](const std::string& sent) -> std::optional<Answer> {
         if (sent == "DOM.resolveNode") return Answer(object);
         if (sent == "Runtime.callFunctionOn") return Answer(Json(JsonObject{{"result", JsonObject{{"value", true}}}}));
         if (sent == "Runtime.releaseObject") return Answer(Json(JsonObject{}));
         return std::nullopt;
       },
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The script acts from the owner's resolution on, after the scope's helper has done its own commands.
    bool ownerResolved = false;
    auto connection = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      ownerResolved = ownerResolved || command.method == "DOM.resolveNode";
      if (!ownerResolved) return std::nullopt;
      return c.answer(command.method);
    });
    const auto confirmed = confirm(std::vector<std::string>{"#same"}, nullptr, &connection);
    EXPECT_EQ(confirmed, c.expected) << (confirmed ? "confirmed" : confirmed.error().code());
    // One release is the scope helper's.
    const auto methods = connection.methods();
    EXPECT_EQ(std::ranges::count(methods, "Runtime.releaseObject"), c.released ? 2 : 1);
  }
}

}  // namespace
}  // namespace browser_provider
