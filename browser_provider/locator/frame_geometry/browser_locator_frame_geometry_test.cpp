// Frame owner geometry in chromium: an upright same-site frame, a frame of another process nested in
// another, and a CSS-rotated frame of another site; owners moved, resized and covered between capture and
// verification; the release and quad answers no page gives from a script in front of the browser.
#include "browser_provider/locator/frame_geometry/browser_locator_frame_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "browser_provider/locator/frame_geometry/frame_visible_rectangle.hpp"
#include "browser_provider/locator/frame_scope/testing/locator_frame_page_bed.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;
using Geometry = BrowserLocatorFrameGeometry;
using Point = BrowserLocatorFramePoint;
using Session = CorvaneZurireviDebuggerPageSession;
using Answer = testing::ScriptedPageCommands::Answer;

class FrameGeometryBed : public testing::LocatorFramePageBed {
 protected:
  void SetUp() override { openPage("locator_frames.html"); }

  std::expected<Geometry, Failure> capture(const std::vector<std::string>& selectors, Point point, bool requireHit,
                                           PageSessionConnection* connection = nullptr) {
    return run(
        [&](Session& s) -> std::expected<Geometry, Failure> {
          auto scope = testing::liveFrameScope(s, selectors);
          if (!scope) return std::unexpected(scope.error());
          return Geometry::capture(s, *scope, point, requireHit);
        },
        connection);
  }
  std::expected<void, Failure> verify(const Geometry& geometry) {
    return run([&](Session& s) { return Geometry::verifyAncestors(s, geometry); });
  }
  // The id of the top document's element at `point`, as the page hit-tests it.
  Json topElementAt(Point point) {
    return evaluateIn({},
                      "document.elementFromPoint(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ").id");
  }
};

TEST_F(FrameGeometryBed, CarriesAPointOutThroughEveryOwner) {
  const double turn = std::numbers::pi / 6;  // the rotated frame's 30 degrees
  struct Case {
    const char* name;
    std::vector<std::string> selectors;
    Point inFrame;
    Point expected;
    const char* topOwner;
  };
  const Case cases[] = {
      {"a same-site frame", {"#same"}, {150, 75}, {160, 95}, "same"},
      {"this site's frame in a frame of another process", {"#cross", "#nested-cross"}, {5, 5}, {375, 355}, "cross"},
      {"the other site's own nested frame", {"#cross", "#nested"}, {5, 5}, {375, 235}, "cross"},
      {"a rotated frame of another site",
       {"#rotated"},
       {100, 50},
       {60 + 100 * std::cos(turn) - 50 * std::sin(turn), 250 + 100 * std::sin(turn) + 50 * std::cos(turn)},
       "rotated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto geometry = capture(c.selectors, c.inFrame, true);
    ASSERT_TRUE(geometry) << testing::failureReason(geometry.error());
    EXPECT_NEAR(geometry->point.x, c.expected.x, 1e-3);
    EXPECT_NEAR(geometry->point.y, c.expected.y, 1e-3);
    ASSERT_EQ(geometry->owners.size(), c.selectors.size());
    EXPECT_EQ(geometry->owners.back().point, geometry->point);
    // The innermost owner's entry is the scope's last frame.
    EXPECT_EQ(geometry->owners.front().entry, geometry->scope.entries.back());
    // The page's own hit test finds the outermost owner where the point came out.
    EXPECT_EQ(topElementAt(geometry->point), Json(c.topOwner));
    EXPECT_TRUE(verify(*geometry));
  }
  const auto trees = sentCount("Page.getFrameTree");
  auto top = capture({}, {12.5, 7}, true);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->owners.empty());
  EXPECT_EQ(top->point, (Point{12.5, 7}));
  // The scope helper's read, then two verifications of two reads each.
  EXPECT_EQ(sentCount("Page.getFrameTree") - trees, 1u + 4u);
}

TEST_F(FrameGeometryBed, RefusesOwnersThatChangedOrAreCoveredBeforeInput) {
  struct Case {
    const char* name;
    std::vector<std::string> selectors;
    std::string change;  // run in the top document between capture and verification
    std::string undo;
    bool requireHit;
    bool accepted;
  };
  const Case cases[] = {
      {"an owner one pixel wider",
       {"#same"},
       "document.getElementById('same').style.width = '301px'",
       "document.getElementById('same').style.width = ''",
       true,
       false},
      {"an outer owner moved",
       {"#cross", "#nested"},
       "document.getElementById('cross').style.left = '351px'",
       "document.getElementById('cross').style.left = ''",
       true,
       false},
      {"a header over the owner's point",
       {"#same"},
       "document.getElementById('cover').hidden = false",
       "document.getElementById('cover').hidden = true",
       true,
       false},
      {"the same header when no hit is required",
       {"#same"},
       "document.getElementById('cover').hidden = false",
       "document.getElementById('cover').hidden = true",
       false,
       true},
      {"a header elsewhere",
       {"#cross"},
       "document.getElementById('cover').hidden = false",
       "document.getElementById('cover').hidden = true",
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto geometry = capture(c.selectors, {20, 10}, c.requireHit);
    ASSERT_TRUE(geometry) << testing::failureReason(geometry.error());
    evaluateIn({}, c.change);
    auto verified = verify(*geometry);
    evaluateIn({}, c.undo);
    if (c.accepted) {
      EXPECT_TRUE(verified) << testing::failureReason(verified.error());
    } else {
      ASSERT_FALSE(verified);
      EXPECT_EQ(testing::failureReason(verified.error()), "frame-locator-ancestor-geometry-changed-or-obscured");
    }
  }
}

// The page's own scripts can neither make a covered owner look uncovered nor lie about its size.
TEST_F(FrameGeometryBed, MeasuresOwnersWhereThePagesScriptsCannotReach) {
  // The point comes out at (160, 40), under the header the page then shows.
  auto geometry = capture({"#same"}, {150, 20}, true);
  ASSERT_TRUE(geometry) << testing::failureReason(geometry.error());
  EXPECT_EQ(evaluateInPage("const owner = document.getElementById('same');"
                           "Document.prototype.elementFromPoint = function () { return owner; };"
                           "Object.defineProperty(Element.prototype, 'clientWidth', { get() { return 600; } });"
                           "document.getElementById('cover').hidden = false;"
                           "document.elementFromPoint(1, 1) === owner && owner.clientWidth === 600"),
            Json(true));
  auto verified = verify(*geometry);
  ASSERT_FALSE(verified);
  EXPECT_EQ(testing::failureReason(verified.error()), "frame-locator-ancestor-geometry-changed-or-obscured");
  // Measured again, the owner has its true size, and the point its true place in the top document.
  EXPECT_EQ(evaluateInPage("document.getElementById('cover').hidden = true"), Json(true));
  auto again = capture({"#same"}, {150, 20}, true);
  ASSERT_TRUE(again) << testing::failureReason(again.error());
  EXPECT_EQ(again->owners.front().width, 300);
  EXPECT_EQ(again->point, (Point{160, 40}));
}

TEST_F(FrameGeometryBed, AlwaysReleasesTheMeasuredOwnerAndRefusesAnswersOfOtherShapes) {
  struct Case {
    const char* name;
    std::function<std::optional<Answer>(const testing::ScriptedPageCommand&)> answer;
    std::string reasonStart;
    const char* reasonPart;
  };
  // Only the geometry's own commands are scripted, not the scope helper's before it.
  const auto measuring = [](const testing::ScriptedPageCommand& command) {
    const auto* declaration = command.parameters.findString("functionDeclaration");
    return declaration != nullptr && declaration->find("clientWidth") != std::string::npos;
  };
  const Case cases[] = {
      {"a release answered with members",
       [](const auto& command) -> std::optional<Answer> {
         if (command.method == "Runtime.releaseObject" && command.parameters.findString("objectId") != nullptr &&
             command.parameters.findString("objectId")->find("measured") != std::string::npos) {
           return Answer(Json(JsonObject{{"x", 1}}));
         }
         if (command.method == "DOM.resolveNode") {
           return Answer(Json(JsonObject{{"object", JsonObject{{"objectId", "measured-owner"}}}}));
         }
         if (command.method == "Runtime.callFunctionOn" && command.parameters.findString("objectId") != nullptr &&
             *command.parameters.findString("objectId") == "measured-owner") {
           return Answer(
               Json(JsonObject{{"result", JsonObject{{"value", JsonObject{{"width", 300}, {"height", 150}}}}}}));
         }
         return std::nullopt;
       },
       "frame-locator-owner-observation=", "; cleanup=browserProgram.stalePageReference"},
      {"two content quads",
       [](const auto& command) -> std::optional<Answer> {
         if (command.method != "DOM.getContentQuads") return std::nullopt;
         const JsonArray quad{Json(0), Json(0), Json(1), Json(0), Json(1), Json(1), Json(0), Json(1)};
         return Answer(Json(JsonObject{{"quads", JsonArray{quad, quad}}}));
       },
       "frame-locator-owner-quad-invalid", ""},
      {"a measurement that threw",
       [&](const auto& command) -> std::optional<Answer> {
         if (!measuring(command)) return std::nullopt;
         return Answer(Json(JsonObject{{"result", JsonObject{}}, {"exceptionDetails", JsonObject{{"text", "boom"}}}}));
       },
       "frame-locator-owner-size-invalid", ""},
      {"a size given as text",
       [&](const auto& command) -> std::optional<Answer> {
         if (!measuring(command)) return std::nullopt;
         return Answer(
             Json(JsonObject{{"result", JsonObject{{"value", JsonObject{{"width", "300"}, {"height", 150}}}}}}));
       },
       "frame-locator-owner-size-invalid", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t resolved = 0;
    auto connection = scripted([&](const testing::ScriptedPageCommand& command) {
      resolved += command.method == "DOM.resolveNode" ? 1 : 0;
      return c.answer(command);
    });
    auto geometry = capture({"#same"}, {20, 10}, true, &connection);
    ASSERT_FALSE(geometry);
    const auto reason = testing::failureReason(geometry.error());
    EXPECT_TRUE(reason.starts_with(c.reasonStart)) << reason;
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    // Every owner object the geometry took was released.
    const auto methods = connection.methods();
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(methods, "Runtime.releaseObject")),
              static_cast<std::size_t>(std::ranges::count(methods, "DOM.resolveNode")) + 1);
  }
  auto ownerless = run([&](Session& s) -> std::expected<Geometry, Failure> {
    auto scope = testing::liveFrameScope(s, {"#same"});
    if (!scope) return std::unexpected(scope.error());
    scope->entries[1].ownerBackendNodeID.reset();
    return Geometry::capture(s, *scope, {1, 1}, false);
  });
  ASSERT_FALSE(ownerless);
  EXPECT_EQ(testing::failureReason(ownerless.error()), "frame-locator-geometry-owner-missing");
}

TEST_F(FrameGeometryBed, ReleasesAFrameObjectOnlyWhenTheBrowserAcknowledgesIt) {
  struct Case {
    const char* name;
    std::optional<Json> answer;  // none: the browser's own
    std::expected<void, Failure> expected;
  };
  const Case cases[] = {
      {"the browser's acknowledgement", std::nullopt, {}},
      {"an answer with members", Json(JsonObject{{"result", JsonObject{}}}),
       std::unexpected(Failure::pageSnapshotInvalid("browser.page.domCUA", "frame-object-release-ack-invalid"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto connection = scripted([&](const testing::ScriptedPageCommand& command) -> std::optional<Answer> {
      if (command.method == "Runtime.releaseObject" && c.answer) return Answer(*c.answer);
      return std::nullopt;
    });
    auto released = run(
        [&](Session& s) -> std::expected<void, Failure> {
          auto scope = testing::liveFrameScope(s, {});
          if (!scope) return std::unexpected(scope.error());
          auto object = testing::elementObjectIn(s, *scope, "#top-button");
          if (!object) return std::unexpected(object.error());
          return releaseFrameObject(s, *object);
        },
        &connection);
    EXPECT_EQ(released, c.expected);
    EXPECT_FALSE(connection.commands.back().sessionID);
  }
}

}  // namespace
}  // namespace browser_provider
