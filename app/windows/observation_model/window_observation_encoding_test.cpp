// The encoded forms the thread-window binding file keeps: a changed form would make stored bindings unreadable.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "app/windows/observation_model/global_coordinates.hpp"
#include "app/windows/observation_model/window_identity.hpp"
#include "app/windows/observation_model/window_observation_id.hpp"
#include "app/windows/observation_model/window_snapshot.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

foundation::Json parsed(std::string_view text) {
  auto json = foundation::readJson(text);
  EXPECT_TRUE(json) << text;
  return json.value_or(foundation::Json());
}

std::string written(const foundation::Json& json) { return foundation::writeJson(json).value_or("<unwritable>"); }

const char* const kObservationUUID = "0E4C2B7A-9F61-4D3B-8C25-7A1E5F903D42";

TEST(WindowObservationEncoding, IdentitiesKeepBothNumbersAcrossTheirWholeRange) {
  const WindowIdentity identity{4294967295u, -1};
  EXPECT_EQ(written(toJSON(identity)), R"({"processID":-1,"windowID":4294967295})");
  EXPECT_EQ(foundation::decodeJSON<WindowIdentity>(toJSON(identity)), identity);

  const char* const refused[] = {
      R"({"windowID":-1,"processID":1})",
      R"({"windowID":4294967296,"processID":1})",
      R"({"windowID":1,"processID":2147483648})",
      R"({"windowID":1})",
      R"({"windowID":"1","processID":1})",
      R"({"windowID":1.5,"processID":1})",
      R"([1,2])",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(foundation::decodeJSON<WindowIdentity>(parsed(text)));
  }
}

TEST(WindowObservationEncoding, ObservationIDsAreUpperCaseUUIDTexts) {
  const WindowObservationID id{*foundation::Uuid::parse(kObservationUUID)};
  EXPECT_EQ(written(toJSON(id)), std::string(R"({"rawValue":")") + kObservationUUID + R"("})");
  EXPECT_EQ(
      foundation::decodeJSON<WindowObservationID>(parsed(R"({"rawValue":"0e4c2b7a-9f61-4d3b-8c25-7a1e5f903d42"})")),
      id);
  for (const char* text : {R"({"rawValue":"not-a-uuid"})", R"({"rawValue":"0E4C2B7A9F614D3B8C257A1E5F903D42"})",
                           R"({})", R"({"rawValue":7})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(foundation::decodeJSON<WindowObservationID>(parsed(text)));
  }
  EXPECT_NE(WindowObservationID::random(), WindowObservationID::random());
}

TEST(WindowObservationEncoding, TokensEncodeTheirFourFieldsAndDecodeOnlyWhole) {
  const WindowObservationID id{*foundation::Uuid::parse(kObservationUUID)};
  const WindowSnapshot initial = WindowSnapshot::initial(id, {42, 1001});
  const WindowSnapshotToken token = WindowSnapshotToken::of(initial);
  EXPECT_EQ(written(toJSON(token)),
            std::string(R"({"geometryRevision":{"rawValue":0},"identity":{"processID":1001,"windowID":42},)") +
                R"("observationID":{"rawValue":")" + kObservationUUID + R"("},"revision":0})");

  const WindowSnapshotToken largest{id, {42, 1001}, 18446744073709551615ull, {18446744073709551615ull}};
  EXPECT_EQ(foundation::decodeJSON<WindowSnapshotToken>(toJSON(largest)), largest);

  const std::string identity = R"("identity":{"windowID":42,"processID":1001})";
  const std::string observation = std::string(R"("observationID":{"rawValue":")") + kObservationUUID + R"("})";
  const std::string refused[] = {
      "{" + observation + "," + identity + R"(,"revision":3})",
      "{" + observation + "," + identity + R"(,"revision":-3,"geometryRevision":{"rawValue":0}})",
      "{" + observation + "," + identity + R"(,"revision":3.5,"geometryRevision":{"rawValue":0}})",
      "{" + observation + "," + identity + R"(,"revision":3,"geometryRevision":{"rawValue":18446744073709551616}})",
      "{" + identity + R"(,"revision":3,"geometryRevision":{"rawValue":0}})",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(foundation::decodeJSON<WindowSnapshotToken>(parsed(text)));
  }
}

TEST(WindowObservationEncoding, TokensDifferingOnlyInGeometryRevisionAreDifferentKeys) {
  const WindowObservationID id = WindowObservationID::random();
  const WindowSnapshotToken first{id, {1, 2}, 5, {3}};
  const WindowSnapshotToken second{id, {1, 2}, 5, {5}};
  EXPECT_NE(first, second);
  EXPECT_EQ((std::unordered_set<WindowSnapshotToken>{first, second, first}.size()), 2u);
  EXPECT_LT(WindowGeometryRevision{3}, WindowGeometryRevision{10});
  EXPECT_GT(WindowGeometryRevision{18446744073709551615ull}, WindowGeometryRevision{0});
}

TEST(WindowObservationEncoding, RectsAndPointsAreArraysUnderRawValue) {
  const AppKitGlobalRect rect{{100, 430.5, 800, 600}};
  EXPECT_EQ(written(toJSON(rect)), R"({"rawValue":[[100.0,430.5],[800.0,600.0]]})");
  EXPECT_EQ(foundation::decodeJSON<AppKitGlobalRect>(parsed(R"({"rawValue":[[100,430.5],[800,600]]})")), rect);
  const AppKitGlobalPoint point{{-5, 7.25}};
  EXPECT_EQ(written(toJSON(point)), R"({"rawValue":[-5.0,7.25]})");
  EXPECT_EQ(foundation::decodeJSON<AppKitGlobalPoint>(toJSON(point)), point);
  for (const char* text : {R"({"rawValue":[[1,2],[3]]})", R"({"rawValue":[[1,2]]})", R"({"rawValue":[[1,2],[3,"4"]]})",
                           R"({"rawValue":[1,2,3,4]})"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(foundation::decodeJSON<AppKitGlobalRect>(parsed(text)));
  }
  EXPECT_FALSE(foundation::decodeJSON<AppKitGlobalPoint>(parsed(R"({"rawValue":[1]})")));
}

}  // namespace
}  // namespace wayfern
