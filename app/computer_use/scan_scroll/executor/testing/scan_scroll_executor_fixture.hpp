#pragma once
// The scan-scroll executor over the long list of ScanScrollLongRegion on the virtual clock, with its
// artefacts in a private temporary root: calls run until they end, the clock moved past each pause of
// the settler once nothing else runs.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/scan_scroll/artifacts/testing/scan_scroll_artifact_files.hpp"
#include "app/computer_use/scan_scroll/executor/scan_scroll_executor.hpp"
#include "app/computer_use/scan_scroll/executor/testing/scan_scroll_long_region.hpp"
#include "app/computer_use/scan_scroll/model/testing/scan_scroll_call_driver.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern::testing {

class ScanScrollExecutorFixture : public ::testing::Test {
 protected:
  explicit ScanScrollExecutorFixture(std::uint32_t rows = 120) : region(rows) {}

  ComputerToolCallScope turn(std::string_view thread = "thread-1", std::string_view turnID = "turn-1") const {
    return ComputerToolCallScope::runtime(generation, *ThreadID::initValidatingAppServerValue(thread),
                                          *AgentTurnID::initValidatingAppServerValue(turnID));
  }
  static foundation::Json pointerArguments(foundation::JsonObject extra = {}) {
    foundation::JsonObject arguments{
        {"windowId", 77},
        {"direction", "down"},
        {"source", "ocr"},
        {"region", foundation::JsonObject{{"kind", "pointer"},
                                          {"bounds", foundation::JsonObject{{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}}},
                                          {"point", foundation::JsonObject{{"x", 200}, {"y", 150}}},
                                          {"delivery", "backgroundOnly"}}},
    };
    for (auto& [name, value] : extra) arguments[name] = std::move(value);
    return arguments;
  }
  static foundation::Json accessibilityArguments(foundation::JsonObject extra = {}) {
    auto arguments = pointerArguments(std::move(extra));
    (*arguments.ifObject())["region"] = foundation::JsonObject{{"kind", "accessibility"}, {"elementId", "0/1"}};
    (*arguments.ifObject())["source"] = "combined";
    return arguments;
  }

  // A call past its limit is cancelled and ended before the failure is reported.
  template <class T>
  T run(boost::asio::awaitable<T> operation) {
    return ScanScrollCallDriver::run(io.get_executor(), std::move(operation), [this] { step(); },
                                     std::chrono::steady_clock::now() + ScanScrollCallDriver::kLimit);
  }
  template <class T>
  void finish(std::future<T>& outcome) {
    if (!ScanScrollCallDriver::stepUntil(outcome, [this] { step(); }, std::chrono::steady_clock::now() + ScanScrollCallDriver::kLimit)) {
      throw std::runtime_error("the call did not end within 60 s");
    }
  }
  void step() {
    io.restart();
    io.run_for(std::chrono::milliseconds(2));
    if (clock.pendingSleeperCountDueBy(clock.now() + std::chrono::milliseconds(100)) > 0) clock.advance(std::chrono::milliseconds(100));
  }
  ComputerScanScrollOutcome scan(foundation::Json arguments, std::optional<ComputerToolCallScope> scope = std::nullopt) {
    return run(executor.execute(std::move(arguments), scope.value_or(turn())));
  }
  ComputerScanScrollResult scanResult(foundation::Json arguments, std::optional<ComputerToolCallScope> scope = std::nullopt) {
    auto outcome = scan(std::move(arguments), std::move(scope));
    if (auto* failure = std::get_if<ComputerScanScrollFailure>(&outcome)) {
      ADD_FAILURE() << "the scan failed: " << foundation::writeJson(failure->jsonValue()).value_or("?");
    }
    if (std::holds_alternative<ComputerScanScrollRequestDecodingFailure>(outcome)) ADD_FAILURE() << "the arguments were refused";
    auto* result = std::get_if<ComputerScanScrollResult>(&outcome);
    return result != nullptr ? *result : ComputerScanScrollResult{};
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> split;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
      const auto end = text.find('\n', start);
      split.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return split;
  }
  static std::vector<std::string> rows(std::uint32_t first, std::uint32_t last) {
    std::vector<std::string> texts;
    for (auto row = first; row < last; ++row) texts.push_back(ScanScrollLongRegion::rowText(row));
    return texts;
  }

  AgentRuntimeGeneration generation{foundation::Uuid::random()};
  boost::asio::io_context io;
  foundation::VirtualClock clock;
  foundation::BlockingExecutor blocking{2};
  ScanScrollArtifactRoot artifacts;
  ScanScrollLongRegion region;
  MacOSComputerScanScrollExecutor executor{io.get_executor(), MacOSComputerScanScrollScanParts{
      .observer = {&region, &clock},
      .settler = {MacOSComputerScanScrollPageObserver{&region, &clock}},
      .sources = &region,
      .pointerExecutor = &region,
      .startReads = nullptr,
      .clock = &clock,
      .blocking = &blocking,
      .budget = &artifacts.budget,
      .scrollScansRoot = artifacts.scrollScans,
      .isReleased = {},
  }};
};

}  // namespace wayfern::testing
