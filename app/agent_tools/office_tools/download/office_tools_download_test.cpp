#include "app/agent_tools/office_tools/download/office_tools_download.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include <mutex>
#include <thread>

#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/download_host/download_host.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Answer = std::expected<bool, OfficeToolsStepError>;
using stand_ins::DownloadStep;
using Case = MacOSOfficeToolsProgress::Case;

constexpr const char* kArchivePath = "/talvo/releases/office-tools.tar.xz";

std::string archiveBytes(std::size_t size, char salt) {
  std::string bytes(size, '\0');
  for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>((index * 131 + salt) % 251);
  return bytes;
}

class OfficeToolsDownloadTest : public ::testing::Test {
 protected:
  OfficeToolsDownloadTest() { host_.publish(kArchivePath, archive_, "\"first\""); }

  platform::http::HttpClientProfile profile() const {
    platform::http::HttpClientProfile profile;
    profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    profile.connectTo = host_.connectTo();
    return profile;
  }

  // Runs one download. With `clockRuns`, the virtual clock moves a second every 10 ms once bytes have
  // come and no more arrive, so a stalled transfer meets the stall rule in under a second and a slow
  // machine does not make a moving one look stalled.
  Answer download(OfficeToolsDownload::NetworkWait wait = {}, boost::asio::cancellation_slot slot = {},
                  const std::function<void()>& meanwhile = {}, bool clockRuns = false) {
    if (!wait) wait = [this]() -> boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> {
      ++networkWaits_;
      co_return true;
    };
    io_.restart();
    OfficeToolsDownload download(transfers_.multi(), profile(), clock_);
    auto result = foundation::testing::futureOfAwaitable(
        io_.get_executor(),
        download.downloadArchive(host_.url(kArchivePath), destination(), [this](MacOSOfficeToolsProgress step) {
          const std::lock_guard guard(progressLock_);
          progress_.push_back(step);
        }, std::move(wait)),
        slot);
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    std::size_t reports = 0;
    int quietRounds = 0;
    while (result.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < deadline) {
      io_.poll();
      if (meanwhile) meanwhile();
      std::this_thread::sleep_for(10ms);
      const auto steps = progress();
      quietRounds = steps.size() == reports ? quietRounds + 1 : 0;
      reports = steps.size();
      if (clockRuns && quietRounds >= 5 && !steps.empty() && steps.back().received > 0) {
        clock_.advance(1s, [this] { io_.poll(); });
      }
    }
    io_.poll();
    if (result.wait_for(0s) != std::future_status::ready) {
      ADD_FAILURE() << "the download did not end";
      std::abort();  // its frame still refers to this fixture
    }
    return result.get();
  }

  std::filesystem::path destination() const { return staging_.path() / "office-tools.tar.xz"; }
  std::string received() const {
    auto contents = foundation::readRegularFile(destination(), 1 << 20);
    return contents ? contents->bytes : std::string();
  }
  // Nothing but the archive (when it arrived) is left in the staging directory.
  std::size_t stagedFiles() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(staging_.path()), {}));
  }
  std::vector<MacOSOfficeToolsProgress> progress() {
    const std::lock_guard guard(progressLock_);
    return progress_;
  }
  static MacOSOfficeToolsFailure failureOf(const Answer& answer) {
    EXPECT_FALSE(answer);
    if (answer || !answer.error().failure()) return MacOSOfficeToolsFailure::busy();
    return *answer.error().failure();
  }

  const std::string archive_ = archiveBytes(256 * 1024, 7);
  stand_ins::DownloadHost host_;
  platform::http::HttpTransferThread transfers_;
  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
  foundation::testing::TemporaryDirectory staging_;
  std::mutex progressLock_;
  std::vector<MacOSOfficeToolsProgress> progress_;
  int networkWaits_ = 0;
};

TEST_F(OfficeToolsDownloadTest, FreshDownloadPlacesTheArchiveWithRisingProgress) {
  ASSERT_EQ(download(), Answer(true));
  EXPECT_EQ(received(), archive_);
  EXPECT_EQ(stagedFiles(), 1u);
  const auto steps = progress();
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps.front(), MacOSOfficeToolsProgress::downloading(0));
  for (std::size_t index = 1; index < steps.size(); ++index) {
    EXPECT_EQ(steps[index].kind, Case::downloading);
    EXPECT_GT(steps[index].received, steps[index - 1].received);
  }
  EXPECT_EQ(steps.back().received, static_cast<std::int64_t>(archive_.size()));
  EXPECT_EQ(networkWaits_, 0);
}

TEST_F(OfficeToolsDownloadTest, DroppedConnectionResumesWithARangeValidatedByTheETag) {
  host_.script(kArchivePath, {{.kind = DownloadStep::Kind::dropAfter, .bytes = 100000}});
  ASSERT_EQ(download(), Answer(true));
  EXPECT_EQ(received(), archive_);
  EXPECT_EQ(networkWaits_, 1);
  const auto requests = host_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].header("Range"));
  EXPECT_EQ(requests[1].header("Range"), "bytes=100000-");
  EXPECT_EQ(requests[1].header("If-Range"), "\"first\"");
  // After the resumption the counts go on from the kept bytes.
  const auto steps = progress();
  const auto resumed = std::ranges::find(steps, MacOSOfficeToolsProgress::of(Case::resumingDownload));
  ASSERT_NE(resumed, steps.end());
  ASSERT_NE(resumed + 1, steps.end());
  EXPECT_EQ(*(resumed + 1), MacOSOfficeToolsProgress::downloading(100000));
  EXPECT_EQ(steps.back().received, static_cast<std::int64_t>(archive_.size()));
  EXPECT_EQ(stagedFiles(), 1u);
}

TEST_F(OfficeToolsDownloadTest, FileChangedOnTheServerDuringTheWaitIsFetchedWhole) {
  const std::string changed = archiveBytes(200 * 1024, 9);
  host_.script(kArchivePath, {{.kind = DownloadStep::Kind::dropAfter, .bytes = 100000}});
  const auto wait = [&]() -> boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> {
    host_.publish(kArchivePath, changed, "\"second\"");
    co_return true;
  };
  ASSERT_EQ(download(wait), Answer(true));
  EXPECT_EQ(received(), changed);
  EXPECT_EQ(host_.requests().at(1).header("If-Range"), "\"first\"");
}

// The answers that end a download, and those a resumption falls back from.
TEST_F(OfficeToolsDownloadTest, StatusAnswersAndSecondDropsEndAsTheirFailures) {
  const DownloadStep drop{.kind = DownloadStep::Kind::dropAfter, .bytes = 50000};
  const auto status = [](int code) { return DownloadStep{.kind = DownloadStep::Kind::status, .status = code}; };
  struct Row {
    const char* what;
    std::vector<DownloadStep> steps;
    std::optional<MacOSOfficeToolsFailure> failure;  // none: the archive arrives
    std::size_t requests;
  };
  const std::vector<Row> rows = {
      {"500 at once", {status(500)}, MacOSOfficeToolsFailure::httpStatus(500), 1},
      {"404 at once", {status(404)}, MacOSOfficeToolsFailure::httpStatus(404), 1},
      {"resumption refused with 416, then a fresh transfer", {drop, status(416)}, std::nullopt, 3},
      {"404 to the resumption", {drop, status(404)}, MacOSOfficeToolsFailure::httpStatus(404), 2},
      {"a redirect to the same file", {{.kind = DownloadStep::Kind::redirect, .location = kArchivePath}}, std::nullopt,
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    host_.script(kArchivePath, row.steps);
    const std::size_t before = host_.requests().size();
    std::filesystem::remove(destination());
    const Answer answer = download();
    if (row.failure) {
      EXPECT_EQ(failureOf(answer), *row.failure) << (answer ? "true" : answer.error().text());
      EXPECT_EQ(stagedFiles(), 0u);
    } else {
      EXPECT_EQ(answer, Answer(true));
      EXPECT_EQ(received(), archive_);
    }
    EXPECT_EQ(host_.requests().size() - before, row.requests);
  }
}

TEST_F(OfficeToolsDownloadTest, SecondDropFailsWithoutAnotherWaitAndKeepsResumeStateOutOfTheText) {
  const DownloadStep drop{.kind = DownloadStep::Kind::dropAfter, .bytes = 50000};
  host_.script(kArchivePath, {drop, drop});
  const MacOSOfficeToolsFailure failure = failureOf(download());
  ASSERT_EQ(failure.kind(), MacOSOfficeToolsFailure::Case::download) << failure.description();
  const std::string text = std::get<std::string>(failure.payload());
  EXPECT_TRUE(text.starts_with("URL error -1005: ")) << text;
  EXPECT_EQ(text.find("first"), std::string::npos) << text;
  EXPECT_EQ(networkWaits_, 1);
  EXPECT_EQ(stagedFiles(), 0u);
}

TEST_F(OfficeToolsDownloadTest, StallOfSixtySecondsTimesOut) {
  const DownloadStep stall{.kind = DownloadStep::Kind::stallAfter, .bytes = 50000};
  host_.script(kArchivePath, {stall, stall});
  const MacOSOfficeToolsFailure failure = failureOf(download({}, {}, {}, true));
  ASSERT_EQ(failure.kind(), MacOSOfficeToolsFailure::Case::download) << failure.description();
  EXPECT_TRUE(std::get<std::string>(failure.payload()).starts_with("URL error -1001: "));
  // The first stall led to the wait and a resumption, which stalled too.
  EXPECT_EQ(networkWaits_, 1);
  EXPECT_EQ(host_.requests().at(1).header("Range"), "bytes=50000-");
}

TEST_F(OfficeToolsDownloadTest, CancellationAndAWaitNoLongerWantedLeaveNothing) {
  host_.script(kArchivePath, {{.kind = DownloadStep::Kind::stallAfter, .bytes = 50000}});
  boost::asio::cancellation_signal cancel;
  const Answer cancelled = download({}, cancel.slot(), [&] {
    if (!progress().empty() && progress().back().received > 0) cancel.emit(boost::asio::cancellation_type::terminal);
  });
  EXPECT_EQ(failureOf(cancelled), MacOSOfficeToolsFailure::cancelled());
  EXPECT_EQ(stagedFiles(), 0u);

  host_.script(kArchivePath, {{.kind = DownloadStep::Kind::dropAfter, .bytes = 50000}});
  const auto notWanted = []() -> boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> {
    co_return false;
  };
  EXPECT_EQ(download(notWanted), Answer(false));
  EXPECT_EQ(stagedFiles(), 0u);
}

TEST_F(OfficeToolsDownloadTest, ArchiveAlreadyAtTheDestinationIsKept) {
  std::FILE* existing = std::fopen(destination().c_str(), "w");
  ASSERT_NE(existing, nullptr);
  std::fputs("kept", existing);
  std::fclose(existing);
  const Answer answer = download();
  ASSERT_FALSE(answer);
  EXPECT_FALSE(answer.error().failure()) << answer.error().text();
  EXPECT_EQ(received(), "kept");
  EXPECT_EQ(stagedFiles(), 1u);
}

}  // namespace
}  // namespace wayfern
