#include "app/windows/on_screen_order/on_screen_window_list_decoding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "app/windows/observation_model/testing/observation_test_values.hpp"

namespace wayfern {
namespace {

using ListFailure = OnScreenWindowOrderingFailure;
using ListField = OnScreenWindowRecordField;
using platform::RecordValue;
namespace recordKey = platform::window_record_key;

// A valid record of window 5 of process 77, with members replaced (or added) and removed.
RecordValue windowRecord(std::vector<std::pair<std::string_view, RecordValue>> replaced = {},
                         std::vector<std::string_view> removed = {}) {
  RecordValue::Dictionary entries = {
      {std::string(recordKey::windowNumber), RecordValue::integer(5)},
      {std::string(recordKey::ownerPID), RecordValue::integer(77)},
      {std::string(recordKey::bounds), platform::boundsRecord({10, 20, 300, 200})},
      {std::string(recordKey::layer), RecordValue::integer(0)},
      {std::string(recordKey::isOnScreen), RecordValue::boolean(true)},
      {std::string(recordKey::alpha), RecordValue::real(1)},
  };
  for (auto& [name, value] : replaced) {
    bool found = false;
    for (auto& entry : entries) {
      if (entry.first == name) {
        entry.second = value;
        found = true;
      }
    }
    if (!found) entries.emplace_back(std::string(name), value);
  }
  for (const auto name : removed) std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
  return RecordValue::dictionary(std::move(entries));
}

std::expected<OnScreenWindowOrderSnapshot, ListFailure> decode(std::optional<platform::WindowRecordList> list) {
  return decodeOnScreenWindowList(list, testing::evidenceOf(WindowEvidenceSource::windowServer));
}

TEST(OnScreenWindowListDecoding, ValidRecordsBecomeCandidatesFrontToBack) {
  const auto empty = decode(platform::WindowRecordList{});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->candidates.empty());
  EXPECT_EQ(empty->evidence.source, WindowEvidenceSource::windowServer);

  const auto snapshot = decode(platform::WindowRecordList{
      windowRecord(),
      // Exactly 0 and exactly 1 are opacities; a Boolean serves as the number of a layer or an opacity;
      // a fraction of a layer is dropped; a window number may come as a whole real.
      windowRecord({{recordKey::windowNumber, RecordValue::real(4294967295.0)},
                    {recordKey::alpha, RecordValue::integer(0)},
                    {recordKey::layer, RecordValue::real(-20.7)}}),
      windowRecord({{recordKey::windowNumber, RecordValue::integer(6)},
                    {recordKey::ownerPID, RecordValue::integer(2147483647)},
                    {recordKey::alpha, RecordValue::boolean(true)},
                    {recordKey::layer, RecordValue::boolean(true)},
                    {recordKey::isOnScreen, RecordValue::boolean(false)}}),
  });
  ASSERT_TRUE(snapshot);
  ASSERT_EQ(snapshot->candidates.size(), 3u);
  EXPECT_EQ(snapshot->candidates[0],
            (OnScreenWindowCandidate{
                {5, 77}, 0, {{10, 20, 300, 200}, WindowCoordinateSpace::windowServerGlobalTopLeft}, 0, true, 1}));
  EXPECT_EQ(snapshot->candidates[1],
            (OnScreenWindowCandidate{{4294967295u, 77},
                                     1,
                                     {{10, 20, 300, 200}, WindowCoordinateSpace::windowServerGlobalTopLeft},
                                     -20,
                                     true,
                                     0}));
  EXPECT_EQ(snapshot->candidates[2],
            (OnScreenWindowCandidate{{6, 2147483647},
                                     2,
                                     {{10, 20, 300, 200}, WindowCoordinateSpace::windowServerGlobalTopLeft},
                                     1,
                                     false,
                                     1}));
}

TEST(OnScreenWindowListDecoding, TheFirstBadFieldEndsTheList) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct ListCase {
    const char* name;
    std::optional<platform::WindowRecordList> list;
    ListFailure expected;
  };
  const auto one = [](RecordValue record) { return platform::WindowRecordList{std::move(record)}; };
  const ListCase cases[] = {
      {"no list", std::nullopt, ListFailure::queryUnavailable{}},
      {"not a record", platform::WindowRecordList{windowRecord(), RecordValue::integer(3)},
       ListFailure::recordPayloadInvalid{1}},
      {"window number missing", one(windowRecord({}, {recordKey::windowNumber})),
       ListFailure::fieldMissing{0, ListField::windowID}},
      {"Boolean window number", one(windowRecord({{recordKey::windowNumber, RecordValue::boolean(true)}})),
       ListFailure::fieldInvalid{0, ListField::windowID}},
      {"window number 12.5", one(windowRecord({{recordKey::windowNumber, RecordValue::real(12.5)}})),
       ListFailure::fieldInvalid{0, ListField::windowID}},
      {"window number a text", one(windowRecord({{recordKey::windowNumber, RecordValue::text("5")}})),
       ListFailure::fieldInvalid{0, ListField::windowID}},
      {"window number beyond 64 bits", one(windowRecord({{recordKey::windowNumber, RecordValue::real(1e20)}})),
       ListFailure::fieldInvalid{0, ListField::windowID}},
      {"window number 0", one(windowRecord({{recordKey::windowNumber, RecordValue::integer(0)}})),
       ListFailure::invalidWindowID{0, 0}},
      {"window number 2^32", one(windowRecord({{recordKey::windowNumber, RecordValue::integer(4294967296)}})),
       ListFailure::invalidWindowID{0, 4294967296}},
      {"process 0", one(windowRecord({{recordKey::ownerPID, RecordValue::integer(0)}})),
       ListFailure::invalidProcessID{0, 0}},
      {"process -1", one(windowRecord({{recordKey::ownerPID, RecordValue::integer(-1)}})),
       ListFailure::invalidProcessID{0, -1}},
      {"process 2^31", one(windowRecord({{recordKey::ownerPID, RecordValue::integer(2147483648)}})),
       ListFailure::invalidProcessID{0, 2147483648}},
      {"fractional process", one(windowRecord({{recordKey::ownerPID, RecordValue::real(7.5)}})),
       ListFailure::fieldInvalid{0, ListField::ownerProcessID}},
      {"bounds read before opacity", one(windowRecord({}, {recordKey::bounds, recordKey::alpha})),
       ListFailure::fieldMissing{0, ListField::bounds}},
      {"bounds not a dictionary", one(windowRecord({{recordKey::bounds, RecordValue::real(4)}})),
       ListFailure::fieldInvalid{0, ListField::bounds}},
      {"bounds without a height",
       one(windowRecord({{recordKey::bounds, RecordValue::dictionary({{std::string(recordKey::boundsX), RecordValue::real(0)},
                                                               {std::string(recordKey::boundsY), RecordValue::real(0)},
                                                               {std::string(recordKey::boundsWidth), RecordValue::real(9)}})}})),
       ListFailure::fieldInvalid{0, ListField::bounds}},
      {"infinite bounds", one(windowRecord({{recordKey::bounds, platform::boundsRecord({infinity, 0, 10, 10})}})),
       ListFailure::nonFiniteBounds{0}},
      {"NaN height", one(windowRecord({{recordKey::bounds, platform::boundsRecord({0, 0, 10, nan})}})),
       ListFailure::nonFiniteBounds{0}},
      {"opacity read before layer", one(windowRecord({}, {recordKey::alpha, recordKey::layer})),
       ListFailure::fieldMissing{0, ListField::alpha}},
      {"opacity NaN", one(windowRecord({{recordKey::alpha, RecordValue::real(nan)}})), ListFailure::nonFiniteAlpha{0}},
      {"opacity 1.0001", one(windowRecord({{recordKey::alpha, RecordValue::real(1.0001)}})),
       ListFailure::alphaOutOfRange{0, 1.0001}},
      {"opacity below 0", one(windowRecord({{recordKey::alpha, RecordValue::real(-0.5)}})),
       ListFailure::alphaOutOfRange{0, -0.5}},
      {"opacity a text", one(windowRecord({{recordKey::alpha, RecordValue::text("1")}})),
       ListFailure::fieldInvalid{0, ListField::alpha}},
      {"layer missing", one(windowRecord({}, {recordKey::layer})), ListFailure::fieldMissing{0, ListField::layer}},
      {"layer a text", one(windowRecord({{recordKey::layer, RecordValue::text("0")}})),
       ListFailure::fieldInvalid{0, ListField::layer}},
      {"on-screen flag the integer 1", one(windowRecord({{recordKey::isOnScreen, RecordValue::integer(1)}})),
       ListFailure::fieldInvalid{0, ListField::isOnScreen}},
      {"on-screen flag missing", one(windowRecord({}, {recordKey::isOnScreen})),
       ListFailure::fieldMissing{0, ListField::isOnScreen}},
      {"same window seen twice",
       platform::WindowRecordList{windowRecord(), windowRecord({{recordKey::windowNumber, RecordValue::integer(6)}}),
                                  windowRecord()},
       ListFailure::duplicateIdentity{{5, 77}, 0, 2}},
      {"a bad record after a duplicate",
       platform::WindowRecordList{windowRecord(), windowRecord(), RecordValue::text("x")},
       ListFailure::duplicateIdentity{{5, 77}, 0, 1}},
  };
  for (const auto& [name, list, expected] : cases) {
    SCOPED_TRACE(name);
    const auto snapshot = decode(list);
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error(), expected);
  }
}

TEST(OnScreenWindowListDecoding, OneWindowNumberMayBelongToTwoProcesses) {
  // Identities are pairs: only the same number of the same process is a duplicate.
  const auto snapshot =
      decode(platform::WindowRecordList{windowRecord(), windowRecord({{recordKey::ownerPID, RecordValue::integer(78)}})});
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->candidates.size(), 2u);
}

}  // namespace
}  // namespace wayfern
