#include "app/computer_use/window_process_scan/application_window_process_scanner.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using platform::RecordValue;
using ScanFailure = ComputerListApplicationsFailure;

RecordValue windowRecord(RecordValue layer, RecordValue bounds, RecordValue owner) {
  namespace key = platform::window_record_key;
  return RecordValue::dictionary({{std::string(key::layer), std::move(layer)},
                                  {std::string(key::bounds), std::move(bounds)},
                                  {std::string(key::ownerPID), std::move(owner)}});
}

RecordValue bounds(double width, double height, double x = 10) {
  return platform::boundsRecord({.x = x, .y = 20, .width = width, .height = height});
}

RecordValue ordinaryWindow(std::int64_t owner) {
  return windowRecord(RecordValue::integer(0), bounds(400, 300), RecordValue::integer(owner));
}

std::unexpected<ScanFailure> invalidAt(std::int64_t index) {
  return std::unexpected(ScanFailure{.kind = ScanFailure::Case::windowRecordInvalid, .index = index});
}

class ApplicationWindowProcessScan : public ::testing::Test {
 protected:
  std::expected<std::vector<std::int32_t>, ScanFailure> scan(std::optional<platform::WindowRecordList> list) {
    desktop.replaceNextWindowListDescriptions(list ? std::optional(RecordValue::array(std::move(*list))) : std::nullopt);
    return MacOSComputerApplicationWindowProcessScanner(desktop).scan();
  }

  platform::SimulatedDesktop desktop;
};

TEST_F(ApplicationWindowProcessScan, AnswersTheOwnersOfOrdinaryWindowsFrontToBack) {
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    platform::WindowRecordList records;
    std::expected<std::vector<std::int32_t>, ScanFailure> outcome;
  };
  const std::vector<Case> cases = {
      {"two windows of one owner, then another", {ordinaryWindow(501), ordinaryWindow(501), ordinaryWindow(88)}, std::vector{501, 88}},
      {"a status item on layer 25, whatever its owner",
       {windowRecord(RecordValue::integer(25), bounds(20, 20), RecordValue::integer(0)), ordinaryWindow(7)},
       std::vector{7}},
      {"a window of width 0", {windowRecord(RecordValue::integer(0), bounds(0, 300), RecordValue::integer(9)), ordinaryWindow(7)}, std::vector{7}},
      {"no windows at all", {}, std::vector<std::int32_t>{}},
      {"owner 0 on an ordinary window", {ordinaryWindow(7), ordinaryWindow(0)}, invalidAt(1)},
      {"owner 42.5", {windowRecord(RecordValue::integer(0), bounds(4, 4), RecordValue::real(42.5))}, invalidAt(0)},
      {"owner beyond 32 bits", {ordinaryWindow(std::int64_t{1} << 31)}, invalidAt(0)},
      {"owner 42.0 is whole", {windowRecord(RecordValue::integer(0), bounds(4, 4), RecordValue::real(42.0))}, std::vector{42}},
      {"infinite bounds", {windowRecord(RecordValue::integer(0), bounds(4, 4, infinity), RecordValue::integer(3))}, invalidAt(0)},
      {"bounds that are no rectangle", {windowRecord(RecordValue::integer(0), RecordValue::text("wide"), RecordValue::integer(3))}, invalidAt(0)},
      {"no layer", {RecordValue::dictionary({{"bounds", bounds(4, 4)}, {"ownerPID", RecordValue::integer(3)}})}, invalidAt(0)},
      {"a record that is no dictionary", {ordinaryWindow(5), RecordValue::integer(5)}, invalidAt(1)},
      {"an invalid record after good ones gives nothing partial", {ordinaryWindow(5), ordinaryWindow(6),
        windowRecord(RecordValue::text("0"), bounds(4, 4), RecordValue::integer(3))}, invalidAt(2)},
  };
  for (const auto& scripted : cases) {
    EXPECT_EQ(scan(scripted.records), scripted.outcome) << scripted.name;
  }
}

TEST_F(ApplicationWindowProcessScan, FailsWithoutAWindowList) {
  EXPECT_EQ(scan(std::nullopt), std::unexpected(ScanFailure{.kind = ScanFailure::Case::windowEnumerationUnavailable}));
}

TEST_F(ApplicationWindowProcessScan, CountsWindowsThatAreNotOnScreenInTheirStackingPlace) {
  desktop.addWindow({.windowID = 1, .ownerProcessID = 100, .bounds = {0, 0, 800, 600}});
  desktop.addWindow({.windowID = 2, .ownerProcessID = 200, .bounds = {0, 0, 800, 600}});
  desktop.addWindow({.windowID = 3, .ownerProcessID = 300, .bounds = {0, 0, 800, 600}, .layer = 25});
  desktop.addWindow({.windowID = 4, .ownerProcessID = 400, .bounds = {0, 0, 800, 600}});
  desktop.setMinimized(4, true);
  EXPECT_EQ(MacOSComputerApplicationWindowProcessScanner(desktop).scan(), (std::vector{400, 200, 100}));
  desktop.raiseWindow(1);
  EXPECT_EQ(MacOSComputerApplicationWindowProcessScanner(desktop).scan(), (std::vector{100, 400, 200}));
}

}  // namespace
}  // namespace wayfern
