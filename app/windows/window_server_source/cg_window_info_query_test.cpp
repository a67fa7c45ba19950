// The window-list query and record decoding over the simulated desktop: every malformation a window
// server might hand out fails with the field named, in the single and the batch query alike.
#include "app/windows/window_server_source/cg_window_info_query.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/windows/observation_model/testing/observation_test_values.hpp"
#include "app/windows/window_server_source/cg_window_record_reader.hpp"
#include "app/windows/window_server_source/testing/window_server_source_fixture.hpp"

namespace wayfern {
namespace {

using platform::RecordValue;
using RecordField = WindowServerRecordField;
using QueryFailure = WindowServerObservationFailure;
using DesktopCall = platform::SimulatedDesktopOperation;
namespace recordKey = platform::window_record_key;

constexpr WindowIdentity kQueried{812, 4410};

RecordValue recordWith(std::vector<RecordValue::Entry> changes, std::vector<std::string_view> removed = {}) {
  RecordValue::Dictionary entries{
      {std::string(recordKey::windowNumber), RecordValue::integer(812)},
      {std::string(recordKey::ownerPID), RecordValue::integer(4410)},
      {std::string(recordKey::bounds), platform::boundsRecord({10, 20, 300, 200})},
      {std::string(recordKey::layer), RecordValue::integer(0)},
      {std::string(recordKey::isOnScreen), RecordValue::boolean(true)},
  };
  for (auto& [name, value] : changes) {
    auto found = std::ranges::find(entries, name, &RecordValue::Entry::first);
    if (found != entries.end()) {
      found->second = value;
    } else {
      entries.emplace_back(name, value);
    }
  }
  for (const auto name : removed) std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
  return RecordValue::dictionary(std::move(entries));
}

struct DecodingCase {
  const char* name;
  RecordValue record;
  std::expected<WindowServerRawRecord, QueryFailure> expected;
};

WindowServerRawRecord rawRecord(std::int64_t layer = 0,
                                WindowServerVisibilityReading visibility = WindowServerVisibilityReading::available{
                                    true}) {
  return {{10, 20, 300, 200}, layer, std::move(visibility)};
}

std::unexpected<QueryFailure> failed(QueryFailure failure) { return std::unexpected(std::move(failure)); }

TEST(CGWindowRecordDecoderTest, DecodesOrRejectsEachFieldAsItsRulesSay) {
  const std::string number(recordKey::windowNumber);
  const std::string owner(recordKey::ownerPID);
  const std::vector<DecodingCase> cases = {
      {"a sound record", recordWith({}), rawRecord()},
      {"window number 12.0 reads as an integer", recordWith({{number, RecordValue::real(812.0)}}), rawRecord()},
      {"window number as a Boolean", recordWith({{number, RecordValue::boolean(true)}}),
       failed(QueryFailure::fieldInvalid{kQueried, RecordField::windowID})},
      {"window number with a fraction", recordWith({{number, RecordValue::real(812.5)}}),
       failed(QueryFailure::fieldInvalid{kQueried, RecordField::windowID})},
      {"window number as text", recordWith({{number, RecordValue::text("812")}}),
       failed(QueryFailure::fieldInvalid{kQueried, RecordField::windowID})},
      {"window number missing", recordWith({}, {recordKey::windowNumber}),
       failed(QueryFailure::fieldMissing{kQueried, RecordField::windowID})},
      {"window number 0", recordWith({{number, RecordValue::integer(0)}}),
       failed(QueryFailure::identityFieldOutOfRange{kQueried, RecordField::windowID, 0})},
      {"window number 2^32", recordWith({{number, RecordValue::integer(4294967296)}}),
       failed(QueryFailure::identityFieldOutOfRange{kQueried, RecordField::windowID, 4294967296})},
      {"owner 0", recordWith({{owner, RecordValue::integer(0)}}),
       failed(QueryFailure::identityFieldOutOfRange{kQueried, RecordField::ownerProcessID, 0})},
      {"owner -1", recordWith({{owner, RecordValue::integer(-1)}}),
       failed(QueryFailure::identityFieldOutOfRange{kQueried, RecordField::ownerProcessID, -1})},
      {"owner 2^31", recordWith({{owner, RecordValue::integer(2147483648)}}),
       failed(QueryFailure::identityFieldOutOfRange{kQueried, RecordField::ownerProcessID, 2147483648})},
      {"another owner", recordWith({{owner, RecordValue::integer(4411)}}),
       failed(QueryFailure::identityMismatch{kQueried, {812, 4411}})},
      {"another window", recordWith({{number, RecordValue::integer(813)}}),
       failed(QueryFailure::identityMismatch{kQueried, {813, 4410}})},
      {"bounds missing", recordWith({}, {recordKey::bounds}), failed(QueryFailure::fieldMissing{kQueried, RecordField::bounds})},
      {"bounds not a rectangle", recordWith({{std::string(recordKey::bounds), RecordValue::text("10,20")}}),
       failed(QueryFailure::fieldInvalid{kQueried, RecordField::bounds})},
      {"layer missing", recordWith({}, {recordKey::layer}), failed(QueryFailure::fieldMissing{kQueried, RecordField::layer})},
      {"layer as text", recordWith({{std::string(recordKey::layer), RecordValue::text("3")}}),
       failed(QueryFailure::fieldInvalid{kQueried, RecordField::layer})},
      {"layer as a Boolean reads 1", recordWith({{std::string(recordKey::layer), RecordValue::boolean(true)}}),
       rawRecord(1)},
      {"layer with a fraction is truncated", recordWith({{std::string(recordKey::layer), RecordValue::real(3.7)}}),
       rawRecord(3)},
      {"no on-screen flag", recordWith({}, {recordKey::isOnScreen}),
       rawRecord(0, WindowServerVisibilityReading::unavailable{RecordField::isOnScreen})},
      {"on-screen flag as the integer 1", recordWith({{std::string(recordKey::isOnScreen), RecordValue::integer(1)}}),
       failed(QueryFailure::fieldInvalid{kQueried, RecordField::isOnScreen})},
      {"an empty record", RecordValue::dictionary({}), failed(QueryFailure::fieldMissing{kQueried, RecordField::windowID})},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(CGWindowRecordDecoder().decodeRecord(testCase.record, kQueried), testCase.expected) << testCase.name;
  }
}

class CGWindowInfoQueryTest : public testing::WindowServerSourceFixture {
 protected:
  CGWindowInfoQuery query{desktop};
};

TEST_F(CGWindowInfoQueryTest, SingleQueryAnswersTheRecordMissingOrTheListFailure) {
  addWindow(kQueried, {10, 20, 300, 200});
  EXPECT_EQ(query.queryRecord(kQueried), CGWindowInfoQueryOutcome(CGWindowInfoQueryResult::record{rawRecord()}));
  EXPECT_EQ(query.queryRecord({999, 1}), CGWindowInfoQueryOutcome(CGWindowInfoQueryResult::missing{}));

  desktop->replaceNextWindowList(std::nullopt);
  EXPECT_EQ(query.queryRecord(kQueried), CGWindowInfoQueryOutcome(failed(QueryFailure::queryUnavailable{kQueried})));
  desktop->replaceNextWindowList(platform::WindowRecordList{RecordValue::integer(812)});
  EXPECT_EQ(query.queryRecord(kQueried), CGWindowInfoQueryOutcome(failed(QueryFailure::resultPayloadInvalid{kQueried})));
  desktop->replaceNextWindowList(platform::WindowRecordList{recordWith({}), recordWith({})});
  EXPECT_EQ(query.queryRecord(kQueried), CGWindowInfoQueryOutcome(failed(QueryFailure::multipleRecords{kQueried, 2})));
}

TEST_F(CGWindowInfoQueryTest, BatchQueryGivesEachIdentityItsOwnOutcomeFromOneCall) {
  addWindow(kQueried, {10, 20, 300, 200});
  const WindowIdentity sameWindowOtherOwner{812, 4411};
  const WindowIdentity closed{999, 1};
  const std::vector<WindowIdentity> identities{kQueried, sameWindowOtherOwner, closed, kQueried};
  const auto outcomes = query.queryRecords(identities);
  EXPECT_EQ(desktop->callCount(DesktopCall::copyWindowRecords), 1u);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes.at(kQueried), CGWindowInfoQueryOutcome(CGWindowInfoQueryResult::record{rawRecord()}));
  EXPECT_EQ(outcomes.at(sameWindowOtherOwner),
            CGWindowInfoQueryOutcome(failed(QueryFailure::identityMismatch{sameWindowOtherOwner, kQueried})));
  EXPECT_EQ(outcomes.at(closed), CGWindowInfoQueryOutcome(CGWindowInfoQueryResult::missing{}));

  EXPECT_TRUE(query.queryRecords({}).empty());
  EXPECT_EQ(desktop->callCount(DesktopCall::copyWindowRecords), 1u);
}

TEST_F(CGWindowInfoQueryTest, BatchRepliesThatCannotBeAttributedFailEveryIdentity) {
  addWindow(kQueried);
  addWindow({900, 7});
  const std::vector<WindowIdentity> identities{kQueried, {900, 7}};
  struct ReplyCase {
    const char* name;
    std::optional<platform::WindowRecordList> reply;
    bool listUnavailable;
  };
  const std::vector<ReplyCase> cases = {
      {"no list", std::nullopt, true},
      {"not dictionaries", platform::WindowRecordList{RecordValue::integer(1)}, false},
      {"a window not asked for", platform::WindowRecordList{recordWith({}), recordWith({{"windowNumber", RecordValue::integer(5)}})}, false},
      {"a record without a window number", platform::WindowRecordList{recordWith({}, {recordKey::windowNumber})}, false},
      {"an empty record", platform::WindowRecordList{RecordValue::dictionary({})}, false},
  };
  for (const auto& testCase : cases) {
    desktop->replaceNextWindowList(testCase.reply);
    const auto outcomes = query.queryRecords(identities);
    for (const auto& identity : identities) {
      const QueryFailure expected = testCase.listUnavailable ? QueryFailure(QueryFailure::queryUnavailable{identity})
                                                        : QueryFailure(QueryFailure::resultPayloadInvalid{identity});
      EXPECT_EQ(outcomes.at(identity), CGWindowInfoQueryOutcome(failed(expected))) << testCase.name;
    }
  }
}

TEST_F(CGWindowInfoQueryTest, BatchDuplicateRecordsFailOnlyTheirWindow) {
  addWindow(kQueried);
  addWindow({900, 7}, {0, 0, 100, 100});
  desktop->overrideWindowRecord(900, recordWith({{"windowNumber", RecordValue::integer(900)},
                                                 {"ownerPID", RecordValue::integer(7)}}));
  auto doubled = *desktop->copyWindowRecords(std::vector<std::uint32_t>{812, 900});
  doubled.push_back(doubled.back());
  desktop->replaceNextWindowList(doubled);
  const auto outcomes = query.queryRecords(std::vector<WindowIdentity>{kQueried, {900, 7}});
  EXPECT_TRUE(outcomes.at(kQueried).has_value());
  EXPECT_EQ(outcomes.at({900, 7}), CGWindowInfoQueryOutcome(failed(QueryFailure::multipleRecords{{900, 7}, 2})));
}

TEST(CGWindowRecordReaderTest, NormalizesBoundsOrSaysWhyNot) {
  using NormalizationError = WindowGeometryNormalizationError;
  const auto topology = testing::singleDisplayTopology();
  const CGWindowRecordReader reader;

  const auto sound = reader.readGeometry({100, 200, 800, 600}, topology);
  ASSERT_TRUE(std::holds_alternative<WindowServerGeometryReading::available>(sound.value));
  // Flipped about the display's height: 1080 - (200 + 600).
  EXPECT_EQ(std::get<WindowServerGeometryReading::available>(sound.value).geometry.frame,
            testing::globalRect(100, 280, 800, 600));

  struct ReaderCase {
    const char* name;
    GeometryRect bounds;
    double referenceMaxY;
    std::size_t errorCase;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<ReaderCase> cases = {
      {"zero width", {0, 0, 0, 100}, 1080, NormalizationError::Case(NormalizationError::nonPositiveFrameSize{}).index()},
      {"non-finite x", {nan, 0, 10, 10}, 1080, NormalizationError::Case(NormalizationError::nonFiniteFrame{}).index()},
      {"non-finite reference", {0, 0, 10, 10}, nan, NormalizationError::Case(NormalizationError::invalidCoordinateReference{}).index()},
      {"outside every display", {5000, 0, 10, 10}, 1080, NormalizationError::Case(NormalizationError::displaySelectionFailed{DisplaySelectionError::noDisplays{}}).index()},
  };
  for (const auto& testCase : cases) {
    auto withReference = topology;
    withReference.coordinateSystem.topLeftReferenceMaxY = testCase.referenceMaxY;
    const auto reading = reader.readGeometry(testCase.bounds, withReference);
    const auto* unavailable = std::get_if<WindowServerGeometryReading::unavailable>(&reading.value);
    ASSERT_NE(unavailable, nullptr) << testCase.name;
    EXPECT_EQ(unavailable->error.value.index(), testCase.errorCase) << testCase.name;
  }

  // Its top-right corner lies off the display, yet most of it is on it.
  const auto overhanging = reader.readGeometry({1900, 100, 40, 40}, topology);
  const auto* available = std::get_if<WindowServerGeometryReading::available>(&overhanging.value);
  ASSERT_NE(available, nullptr);
  EXPECT_TRUE(std::holds_alternative<WindowTopRightDisplayGeometry::unavailable>(available->geometry.topRightDisplay.value));
}

}  // namespace
}  // namespace wayfern
