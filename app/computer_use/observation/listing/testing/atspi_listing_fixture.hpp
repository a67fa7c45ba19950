#pragma once
// For the listing tests on a display of their own: the reader fixture's display, desktop, accessibility
// client and target, with the listings of applications and windows as the model would ask for them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/computer_use/accessibility_reader/atspi_reader_fixture.hpp"
#include "app/computer_use/observation/listing/desktop_entry_running_applications.hpp"
#include "app/computer_use/observation/listing/list_applications_executor.hpp"
#include "app/computer_use/observation/listing/list_windows_executor.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

// The reader fixture's display, desktop, accessibility client and target with its main window open.
class AtspiListingFixture : public AtspiReaderFixture {
 protected:
  void SetUp() override {
    AtspiReaderFixture::SetUp();
    if (HasFatalFailure()) return;
    applications_ = std::make_unique<DesktopEntryRunningApplications>(*desktop_, *desktop_);
  }
  void TearDown() override {
    second_.reset();
    AtspiReaderFixture::TearDown();
  }

  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto future = boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the listing did not answer";
        std::abort();
      }
      io_.restart();
      io_.run_for(std::chrono::milliseconds(10));
    }
    return future.get();
  }

  ComputerApplicationWindowFilterContext filter() { return {*desktop_, *client_, *applications_, getpid()}; }

  std::expected<ComputerListWindowsResult, ComputerListWindowsFailure> listWindows(std::optional<std::string> bundle) {
    MacOSComputerListWindowsExecutor executor(io_.get_executor(), blocking_, filter());
    return run(executor.execute(std::move(bundle), std::nullopt, false));
  }

  std::expected<ComputerListApplicationsResult, ComputerListApplicationsFailure> listApplications() {
    MacOSComputerListApplicationsExecutor executor(io_.get_executor(), blocking_,
                                                   MacOSComputerApplicationWindowProcessScanner(*desktop_), *applications_, *desktop_);
    return run(executor.execute());
  }

  // A second target program with one window, "Second main"; the window's number.
  std::expected<std::uint32_t, std::string> startSecondInstance() {
    auto second = platform::testing::DesktopTargetProgram::start(*session_);
    if (!second) return std::unexpected(second.error());
    second_ = std::move(*second);
    return second_->openWindow("main", "Second main");
  }

  // The process as the listing names it; nothing when it is not listed.
  std::optional<ComputerRunningApplication> listedApplication(std::int32_t processID) {
    const auto applications = listApplications();
    for (const auto& application : applications.value_or(ComputerListApplicationsResult{}).applications) {
      if (application.processID == processID) return application;
    }
    return std::nullopt;
  }

  static std::string executableOf(pid_t processID) {
    return std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe").filename().string();
  }

  const ComputerListedWindow* listed(const ComputerListWindowsResult& windows, std::uint32_t windowID) {
    for (const auto& window : windows.windows) {
      if (window.windowID == windowID) return &window;
    }
    return nullptr;
  }

  std::unique_ptr<DesktopEntryRunningApplications> applications_;
  std::unique_ptr<platform::testing::DesktopTargetProgram> second_;
  boost::asio::io_context io_;
  foundation::BlockingExecutor blocking_{2};
};

}  // namespace wayfern
