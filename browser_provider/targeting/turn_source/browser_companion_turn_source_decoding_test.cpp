#include "browser_provider/targeting/turn_source/browser_companion_turn_source_decoding.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider::turn_source_testing {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::uint32_t kWindow = 4242;
constexpr std::int32_t kProcess = 777;
const std::string kActivation = "0B7C1C2E-5F0A-4C39-9E1D-2A3B4C5D6E7F";

JsonObject nativeWindow() {
  return {{"status", "observed"},
          {"nativeWindowID", kWindow},
          {"processID", kProcess},
          {"profileIdentityEstablished", false},
          {"coordinateSpace", "windowServerGlobalTopLeft"},
          {"observedAt", 1.7e9},
          {"title", "Docs"},
          {"bounds", JsonObject{{"left", -10}, {"top", -20}, {"width", 800}, {"height", 600.5}}}};
}

JsonObject urlRead(std::int64_t window, int reads) {
  JsonArray entries;
  for (int i = 0; i < reads; ++i) {
    entries.push_back(JsonObject{{"attribute", "AXURL"}, {"errorCode", 0}, {"empty", false}});
  }
  return {{"nativeWindowID", window}, {"reads", entries}};
}

JsonObject diagnostic() {
  return {{"reasons", JsonArray{"duplicateWindowURL"}},
          {"axWindowCount", 2},
          {"identifiedAXWindowCount", 2},
          {"geometryGroupWindowCount", 1},
          {"missingObservationWindowIDs", JsonArray{}},
          {"emptyURLWindowIDs", JsonArray{}},
          {"matchingURLWindowIDs", JsonArray{kWindow}},
          {"urlAttributeReads", JsonArray{urlRead(0, 1)}},
          {"windowIdentifierReads", JsonArray{JsonObject{{"index", 0}, {"nativeWindowID", 0}},
                                              JsonObject{{"index", 127}, {"failure", "x"}}}}};
}

JsonObject retained() {
  return {{"status", "retained"},
          {"registrationId", "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c"},
          {"nativeWindowId", kWindow},
          {"processId", kProcess}};
}

JsonObject evidence() {
  return {{"status", "observed"},
          {"title", "Docs"},
          {"url", "https://example.test/a/b"},
          {"urlUniqueInProcess", true},
          {"geometryGroup", "4242:0:0:800:600"},
          {"urlUniqueInGeometryGroup", false},
          {"nativeWindow", nativeWindow()},
          {"mappingDiagnostic", diagnostic()},
          {"retainedObservation", retained()}};
}

JsonObject prepared() {
  return {{"browserInstanceId", "instance-1"},
          {"connectionId", "connection-1"},
          {"windowId", 17},
          {"nativeWindowId", kWindow},
          {"processId", kProcess},
          {"processStartSeconds", 1'700'000'000},
          {"processStartMicroseconds", 999'999},
          {"activationId", "0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f"},
          {"registrationId", "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c"},
          {"runtimeGeneration", "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"}};
}

JsonObject baseSource() {
  return {{"kind", "companion"},
          {"activationId", kActivation},
          {"windowId", kWindow},
          {"processId", kProcess},
          {"applicationDisplayName", "Chromium"},
          {"bundleIdentifier", "chromium"}};
}

JsonObject fullSource() {
  auto source = baseSource();
  source["chromeWindowEvidence"] = evidence();
  source["preparedBrowserWindow"] = prepared();
  source["connectionPreparation"] = JsonObject{{"state", "prepared"}};
  return source;
}

// A member at a path of object names.
Json& at(JsonObject& root, std::initializer_list<std::string_view> path) {
  Json* node = nullptr;
  JsonObject* object = &root;
  for (const auto name : path) {
    node = &(*object)[std::string(name)];
    object = node->ifObject();
  }
  return *node;
}

JsonObject& objectAt(JsonObject& root, std::initializer_list<std::string_view> path) {
  return *at(root, path).ifObject();
}

// An object whose sorted compact encoding is exactly `bytes` long: {"p":"xxx..."}.
JsonObject encodingOf(std::size_t bytes) { return {{"p", std::string(bytes - 8, 'x')}}; }

TEST(BrowserCompanionTurnSourceDecoding, AcceptsTheSixMembersAloneAndEveryOptionalPiece) {
  const auto bare = decodeBrowserCompanionTurnSource(Json(baseSource()));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->sourceKind, "companionWindow");
  EXPECT_EQ(bare->activationID, kActivation);
  EXPECT_EQ(bare->nativeWindowID, kWindow);
  EXPECT_EQ(bare->processIdentifier, kProcess);
  EXPECT_FALSE(bare->chromeWindowEvidence || bare->preparedBrowserWindow || bare->connectionPreparation);

  const auto full = decodeBrowserCompanionTurnSource(Json(fullSource()));
  ASSERT_TRUE(full);
  EXPECT_EQ(*full->chromeWindowEvidence, Json(evidence()));
  ASSERT_TRUE(full->preparedBrowserWindow);
  // The prepared window keeps the source's own activation text, upper case here.
  EXPECT_EQ(full->preparedBrowserWindow->activationID, kActivation);
  EXPECT_EQ(full->preparedBrowserWindow->processStartMicroseconds, 999'999u);
  // Rendering it and reading it back gives the same window.
  EXPECT_EQ(decodeBrowserPreparedChromeWindow(full->preparedBrowserWindow->jsonValue(), kActivation, kWindow, kProcess),
            *full->preparedBrowserWindow);
}

TEST(BrowserCompanionTurnSourceDecoding, ReadsEachRuleAtItsBounds) {
  using Edit = std::function<void(JsonObject&)>;
  struct Case {
    const char* name;
    Edit edit;
    bool accepted;
  };
  const auto set = [](std::initializer_list<std::string_view> path, Json value) -> Edit {
    return [path = std::vector<std::string_view>(path), value](JsonObject& source) {
      JsonObject* object = &source;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) object = (*object)[std::string(path[i])].ifObject();
      (*object)[std::string(path.back())] = value;
    };
  };
  const auto erase = [](std::initializer_list<std::string_view> path) -> Edit {
    return [path = std::vector<std::string_view>(path)](JsonObject& source) {
      JsonObject* object = &source;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) object = (*object)[std::string(path[i])].ifObject();
      object->erase(std::string(path.back()));
    };
  };
  const Case cases[] = {
      // the source object
      {"extra member", set({"extra"}, 1), false},
      {"no bundleIdentifier", erase({"bundleIdentifier"}), false},
      {"kind companionWindow", set({"kind"}, "companionWindow"), false},
      {"activation not a UUID", set({"activationId"}, "activation"), false},
      {"windowId 0", set({"windowId"}, 0), false},
      {"windowId 4294967296", set({"windowId"}, 4294967296LL), false},
      {"windowId as a double", set({"windowId"}, 4242.0), false},
      {"processId 2147483648", set({"processId"}, 2147483648LL), false},
      {"processId negative", set({"processId"}, -1), false},
      {"name of 1024 bytes", set({"applicationDisplayName"}, std::string(1024, 'n')), true},
      {"name of 1025 bytes", set({"applicationDisplayName"}, std::string(1025, 'n')), false},
      {"400 three-byte characters", set({"applicationDisplayName"}, [] {
         std::string name;
         for (int i = 0; i < 400; ++i) name += "\xE6\xB5\x8B";
         return name;
       }()), false},
      {"empty bundle identifier", set({"bundleIdentifier"}, ""), false},
      {"null evidence", set({"chromeWindowEvidence"}, nullptr), false},
      // the evidence
      {"geometry group without its flag", erase({"chromeWindowEvidence", "urlUniqueInGeometryGroup"}), false},
      {"no geometry pair", [](JsonObject& s) {
         objectAt(s, {"chromeWindowEvidence"}).erase("geometryGroup");
         objectAt(s, {"chromeWindowEvidence"}).erase("urlUniqueInGeometryGroup");
       }, true},
      {"empty title and url", [](JsonObject& s) {
         at(s, {"chromeWindowEvidence", "title"}) = "";
         at(s, {"chromeWindowEvidence", "url"}) = "";
       }, true},
      {"url of 4097 bytes", set({"chromeWindowEvidence", "url"}, std::string(4097, 'u')), false},
      {"unavailable status with a title", [](JsonObject& s) {
         s["chromeWindowEvidence"] = JsonObject{{"status", "sourceWindowChanged"}, {"title", "t"}};
       }, false},
      {"unavailable status with a retained observation", [](JsonObject& s) {
         s["chromeWindowEvidence"] = JsonObject{{"status", "sourceWindowChanged"}, {"retainedObservation", retained()}};
       }, true},
      {"unknown status", [](JsonObject& s) { s["chromeWindowEvidence"] = JsonObject{{"status", "gone"}}; }, false},
      {"empty evidence", set({"chromeWindowEvidence"}, JsonObject{}), false},
      // the native window
      {"title and its reason", set({"chromeWindowEvidence", "nativeWindow", "titleUnavailableReason"},
                                   "windowTitleTooLarge"), false},
      {"neither title nor reason", erase({"chromeWindowEvidence", "nativeWindow", "title"}), false},
      {"profile identity established", set({"chromeWindowEvidence", "nativeWindow", "profileIdentityEstablished"},
                                           true), false},
      {"observedAt -0.0", set({"chromeWindowEvidence", "nativeWindow", "observedAt"}, -0.0), true},
      {"observedAt -1", set({"chromeWindowEvidence", "nativeWindow", "observedAt"}, -1), false},
      {"width 0", set({"chromeWindowEvidence", "nativeWindow", "bounds", "width"}, 0), false},
      {"another window", set({"chromeWindowEvidence", "nativeWindow", "nativeWindowID"}, kWindow + 1), false},
      {"the source's member spelling", [](JsonObject& s) {
         auto& native = objectAt(s, {"chromeWindowEvidence", "nativeWindow"});
         native.erase("processID");
         native["processId"] = kProcess;
       }, false},
      {"window unavailable alone", set({"chromeWindowEvidence", "nativeWindow"},
                                       JsonObject{{"status", "sourceWindowOwnerMismatch"}}), true},
      // the mapping diagnostic
      {"observed without urlAttributeReads", erase({"chromeWindowEvidence", "mappingDiagnostic", "urlAttributeReads"}),
       false},
      {"unobserved with an empty diagnostic", [](JsonObject& s) {
         s["chromeWindowEvidence"] =
             JsonObject{{"status", "windowObservationTimedOut"}, {"mappingDiagnostic", JsonObject{}}};
       }, true},
      {"window-id list holding 0", set({"chromeWindowEvidence", "mappingDiagnostic", "emptyURLWindowIDs"},
                                       JsonArray{0}), false},
      {"URL read with no reads", set({"chromeWindowEvidence", "mappingDiagnostic", "urlAttributeReads"},
                                     JsonArray{urlRead(1, 0)}), false},
      {"URL read with three reads", set({"chromeWindowEvidence", "mappingDiagnostic", "urlAttributeReads"},
                                        JsonArray{urlRead(1, 3)}), false},
      {"identifier read at index 128", set({"chromeWindowEvidence", "mappingDiagnostic", "windowIdentifierReads"},
                                           JsonArray{JsonObject{{"index", 128}, {"nativeWindowID", 1}}}), false},
      {"identifier read with two outcomes",
       set({"chromeWindowEvidence", "mappingDiagnostic", "windowIdentifierReads"},
           JsonArray{JsonObject{{"index", 1}, {"nativeWindowID", 1}, {"failure", "f"}}}), false},
      {"identifier read with an empty failure",
       set({"chromeWindowEvidence", "mappingDiagnostic", "windowIdentifierReads"},
           JsonArray{JsonObject{{"index", 1}, {"failure", ""}}}), false},
      {"129 reasons", set({"chromeWindowEvidence", "mappingDiagnostic", "reasons"},
                          JsonArray(129, Json("duplicateWindowURL"))), false},
      {"unknown reason", set({"chromeWindowEvidence", "mappingDiagnostic", "reasons"}, JsonArray{"other"}), false},
      // the retained observation
      {"retained for another window", set({"chromeWindowEvidence", "retainedObservation", "nativeWindowId"},
                                          kWindow + 1), false},
      {"unavailable with a one-byte reason", set({"chromeWindowEvidence", "retainedObservation"},
                                                 JsonObject{{"status", "unavailable"}, {"reason", "r"}}), true},
      {"unavailable with a 257-byte reason",
       set({"chromeWindowEvidence", "retainedObservation"},
           JsonObject{{"status", "unavailable"}, {"reason", std::string(257, 'r')}}), false},
      {"another status with a reason", set({"chromeWindowEvidence", "retainedObservation"},
                                           JsonObject{{"status", "lost"}, {"reason", "r"}}), false},
      // the connection preparation
      {"preparation as an array", set({"connectionPreparation"}, JsonArray{}), false},
      {"preparation of 8192 bytes", set({"connectionPreparation"}, encodingOf(8192)), true},
      {"preparation of 8193 bytes", set({"connectionPreparation"}, encodingOf(8193)), false},
      // the prepared window
      {"microseconds 1000000", set({"preparedBrowserWindow", "processStartMicroseconds"}, 1'000'000), false},
      {"start seconds 0", set({"preparedBrowserWindow", "processStartSeconds"}, 0), false},
      {"connection id with a tab", set({"preparedBrowserWindow", "connectionId"}, "a\tb"), false},
      {"runtime generation not a UUID", set({"preparedBrowserWindow", "runtimeGeneration"}, "generation"), false},
      {"another activation", set({"preparedBrowserWindow", "activationId"}, "1b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f"),
       false},
      {"another process", set({"preparedBrowserWindow", "processId"}, kProcess + 1), false},
      {"browser window 0", set({"preparedBrowserWindow", "windowId"}, 0), false},
      {"an eleventh member", set({"preparedBrowserWindow", "extra"}, 1), false},
  };
  for (const auto& c : cases) {
    auto source = fullSource();
    c.edit(source);
    const auto decoded = decodeBrowserCompanionTurnSource(Json(source));
    EXPECT_EQ(decoded.has_value(), c.accepted) << c.name;
    if (!decoded) {
      EXPECT_EQ(decoded.error(), BrowserTurnSourceContextClientFailure::plain(
                                     BrowserTurnSourceContextClientFailure::Plain::responseInvalid))
          << c.name;
    }
  }
}

TEST(BrowserCompanionTurnSourceDecoding, AcceptsTheHighestWindowNumber) {
  auto source = baseSource();
  source["windowId"] = 4294967295LL;
  const auto decoded = decodeBrowserCompanionTurnSource(Json(source));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->nativeWindowID, 4294967295u);
}

TEST(BrowserCompanionTurnSourceDecoding, BoundedIdentifierTextRefusesEmptyLongAndControlText) {
  EXPECT_TRUE(isBoundedIdentifierText(std::string(256, 'a')));
  EXPECT_FALSE(isBoundedIdentifierText(std::string(257, 'a')));
  EXPECT_FALSE(isBoundedIdentifierText(""));
  EXPECT_FALSE(isBoundedIdentifierText("a\xE2\x80\x8B"));  // U+200B, a format character
}

}  // namespace
}  // namespace browser_provider::turn_source_testing
