// Link downloads from the loopback HTTPS stand-in, trusted through the build's test authority only,
// into a downloads folder of the test's own.
#include "app/conversation/desktop_services/links/macos_conversation_link_downloader.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <set>
#include <string>

#include "app/conversation/desktop_services/links/conversation_link_download_workflow.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using LinkDownloadFailure = ConversationLinkDownloadFailure;
using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

constexpr const char* kLinkHost = "https://corvane-talvo.invalid";

StandInResponse linkFile(std::string body, std::string disposition = {}) {
  StandInResponse response{.body = std::move(body)};
  if (!disposition.empty()) response.headers.emplace_back("Content-Disposition", std::move(disposition));
  return response;
}

StandInResponse linkRedirect(std::string location, int status = 302) {
  return StandInResponse{.status = status, .headers = {{"Location", std::move(location)}}};
}

class LinkDownloaderTest : public ::testing::Test {
 protected:
  // Every path answers what `answer` gives for it.
  void serve(std::function<StandInResponse(const std::string& target)> answer) {
    server_ = std::make_unique<stand_ins::LoopbackHttpsServer>(
        stand_ins::testServerIdentity(), [answer = std::move(answer)](const StandInRequest& request) { return answer(request.target); });
  }

  platform::http::HttpClientProfile session() const {
    auto profile = MacOSConversationLinkDownloader::defaultSession();
    profile.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    profile.connectTo = {"corvane-talvo.invalid:443:127.0.0.1:" + std::to_string(server_ ? server_->port() : 9)};
    return profile;
  }

  std::expected<std::filesystem::path, LinkDownloadFailure> download(const std::string& url,
                                                         std::optional<std::filesystem::path> folder = std::nullopt) {
    MacOSConversationLinkDownloader downloader(clock_, session(), folder.value_or(downloads_.path()));
    io_.restart();
    auto result = foundation::testing::futureOfAwaitable(
        io_.get_executor(), downloader.download({ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, url}));
    return foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the download");
  }

  // The names in the downloads folder, hidden ones (a temporary file left behind) included.
  std::set<std::string> stored() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(downloads_.path())) names.insert(entry.path().filename());
    return names;
  }

  std::string contents(const std::filesystem::path& path) const {
    return foundation::readRegularFile(path, 1 << 20).value().bytes;
  }

  boost::asio::io_context io_;
  foundation::SystemClock clock_;
  foundation::testing::TemporaryDirectory downloads_;
  std::unique_ptr<stand_ins::LoopbackHttpsServer> server_;
};

TEST_F(LinkDownloaderTest, AFileIsStoredUnderItsSuggestedNameAndNothingElseIsLeft) {
  serve([](const std::string&) { return linkFile("%PDF-1.7 body", "attachment; filename=\"report.pdf\""); });
  const auto result = download(std::string(kLinkHost) + "/files/42");
  ASSERT_TRUE(result) << foundation::caseName(result.error().kind);
  EXPECT_EQ(*result, downloads_.path() / "report.pdf");
  EXPECT_EQ(contents(*result), "%PDF-1.7 body");
  EXPECT_EQ(stored(), std::set<std::string>{"report.pdf"});
  ASSERT_EQ(server_->requests().size(), 1u);
  EXPECT_FALSE(server_->requests()[0].header("Cookie").has_value());
  EXPECT_FALSE(server_->requests()[0].header("Authorization").has_value());
}

TEST_F(LinkDownloaderTest, ValidRedirectsAreFollowedAndTheLastAddressNamesTheFile) {
  serve([](const std::string& target) {
    if (target == "/start") return linkRedirect("/moved/once");  // relative
    if (target == "/moved/once") return linkRedirect(std::string(kLinkHost) + "/final/data.csv", 308);
    return linkFile("a,b\n1,2\n");
  });
  const auto result = download(std::string(kLinkHost) + "/start");
  ASSERT_TRUE(result) << foundation::caseName(result.error().kind);
  EXPECT_EQ(result->filename(), "data.csv");
  EXPECT_EQ(contents(*result), "a,b\n1,2\n");
  EXPECT_EQ(server_->requests().size(), 3u);
}

TEST_F(LinkDownloaderTest, RefusedAddressesAndAnswersStoreNothing) {
  serve([](const std::string& target) {
    if (target == "/to-http") return linkRedirect("http://corvane-talvo.invalid/file.txt");
    if (target == "/to-credentials") return linkRedirect("https://user:secret@corvane-talvo.invalid/file.txt");
    if (target == "/to-other-scheme") return linkRedirect("file:///etc/passwd");
    if (target == "/missing") return StandInResponse{.status = 404, .body = "not here"};
    if (target == "/loop") return linkRedirect("/loop");
    return linkFile("should never be stored");
  });
  const struct {
    std::string url;
    LinkDownloadFailure failure;
  } cases[] = {
      {std::string(kLinkHost) + "/to-http", {LinkDownloadFailure::Case::invalidResponse, std::nullopt, std::nullopt}},
      {std::string(kLinkHost) + "/to-credentials", {LinkDownloadFailure::Case::invalidResponse, std::nullopt, std::nullopt}},
      {std::string(kLinkHost) + "/to-other-scheme", {LinkDownloadFailure::Case::invalidResponse, std::nullopt, std::nullopt}},
      {std::string(kLinkHost) + "/missing", {LinkDownloadFailure::Case::invalidResponse, std::nullopt, std::nullopt}},
      {std::string(kLinkHost) + "/loop", {LinkDownloadFailure::Case::requestFailed, std::nullopt, CURLE_TOO_MANY_REDIRECTS}},
      {"http://corvane-talvo.invalid/file.txt",
       {LinkDownloadFailure::Case::externalURL, ConversationExternalURLOpenFailure::unsupportedScheme, std::nullopt}},
      {"https://user@corvane-talvo.invalid/file.txt",
       {LinkDownloadFailure::Case::externalURL, ConversationExternalURLOpenFailure::embeddedCredentials, std::nullopt}},
  };
  for (const auto& [url, failure] : cases) {
    const auto result = download(url);
    ASSERT_FALSE(result) << url;
    EXPECT_EQ(result.error(), failure) << url << ": " << foundation::caseName(result.error().kind);
    EXPECT_TRUE(stored().empty()) << url;
  }
  // Only the link's own host was ever asked: the refused targets were not fetched.
  for (const auto& request : server_->requests()) EXPECT_NE(request.target, "/file.txt");
}

TEST_F(LinkDownloaderTest, ATakenNameGetsTheNextFreeOneAndNoFileIsReplaced) {
  foundation::testing::writeTestFile(downloads_.path() / "report.pdf", "first");
  foundation::testing::writeTestFile(downloads_.path() / "report (1).pdf", "second");
  serve([](const std::string&) { return linkFile("third", "attachment; filename=report.pdf"); });
  const auto result = download(std::string(kLinkHost) + "/report");
  ASSERT_TRUE(result) << foundation::caseName(result.error().kind);
  EXPECT_EQ(result->filename(), "report (2).pdf");
  EXPECT_EQ(contents(downloads_.path() / "report.pdf"), "first");
  EXPECT_EQ(contents(downloads_.path() / "report (1).pdf"), "second");
  EXPECT_EQ(contents(*result), "third");
  EXPECT_EQ(stored().size(), 3u);
}

TEST_F(LinkDownloaderTest, AServersNameWithSeparatorsOrDotsIsMadeSafe) {
  serve([](const std::string& target) {
    if (target == "/climb") return linkFile("x", "attachment; filename=\"../../.bashrc\"");
    if (target == "/colon") return linkFile("x", "attachment; filename=\"a/b:c.txt\"");
    if (target == "/dots") return linkFile("x", "attachment; filename=\"...\"");
    return linkFile("x", "attachment; filename*=UTF-8''%2Fetc%2Fpasswd");
  });
  const struct {
    std::string path;
    std::string name;
  } cases[] = {{"/climb", "bashrc"}, {"/colon", "b_c.txt"}, {"/dots", "download"}, {"/encoded", "passwd"}};
  for (const auto& [path, name] : cases) {
    const auto result = download(std::string(kLinkHost) + path);
    ASSERT_TRUE(result) << path;
    EXPECT_EQ(*result, downloads_.path() / name) << path;
  }
  EXPECT_EQ(stored(), (std::set<std::string>{"bashrc", "b_c.txt", "download", "passwd"}));
}

TEST_F(LinkDownloaderTest, TheDownloadsFolderIsResolvedAndChecked) {
  serve([](const std::string&) { return linkFile("body", "attachment; filename=kept.txt"); });
  foundation::testing::TemporaryDirectory other;
  std::filesystem::create_directory_symlink(downloads_.path(), other.path() / "linked");
  const auto linked = download(std::string(kLinkHost) + "/f", other.path() / "linked");
  ASSERT_TRUE(linked) << foundation::caseName(linked.error().kind);
  EXPECT_EQ(*linked, std::filesystem::canonical(downloads_.path()) / "kept.txt");

  foundation::testing::writeTestFile(other.path() / "a-file", "");
  EXPECT_EQ(download(std::string(kLinkHost) + "/f", other.path() / "a-file").error().kind,
            LinkDownloadFailure::Case::downloadsDirectoryInvalid);
  const auto missing = download(std::string(kLinkHost) + "/f", other.path() / "missing");
  EXPECT_EQ(missing.error(), (LinkDownloadFailure{LinkDownloadFailure::Case::downloadsDirectoryUnavailable, std::nullopt, ENOENT}));
}

TEST_F(LinkDownloaderTest, ATransferThatFailsCarriesTheLibrarysCode) {
  // Nothing listens on the port the session connects to.
  const auto result = download(std::string(kLinkHost) + "/f");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (LinkDownloadFailure{LinkDownloadFailure::Case::requestFailed, std::nullopt, CURLE_COULDNT_CONNECT}));
  EXPECT_TRUE(stored().empty());
}

TEST_F(LinkDownloaderTest, ACancelledDownloadEndsItsTransferAndLeavesNothing) {
  serve([](const std::string&) { return StandInResponse{.stall = true}; });
  MacOSConversationLinkDownloader downloader(clock_, session(), downloads_.path());
  boost::asio::cancellation_signal cancel;
  io_.restart();
  auto result = foundation::testing::futureOfAwaitable(
      io_.get_executor(),
      downloader.download({ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, std::string(kLinkHost) + "/slow"}),
      cancel.slot());
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (server_->requests().empty() && std::chrono::steady_clock::now() < deadline) io_.run_one_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server_->requests().size(), 1u);
  cancel.emit(boost::asio::cancellation_type::terminal);
  const auto outcome = foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the download");
  EXPECT_EQ(outcome.error(), (LinkDownloadFailure{LinkDownloadFailure::Case::requestFailed, std::nullopt, CURLE_ABORTED_BY_CALLBACK}));
  EXPECT_TRUE(stored().empty());
}

TEST_F(LinkDownloaderTest, AServerThatSendsNothingForSixtySecondsTimesOut) {
  serve([](const std::string&) { return StandInResponse{.stall = true}; });
  foundation::VirtualClock clock;
  MacOSConversationLinkDownloader downloader(clock, session(), downloads_.path());
  io_.restart();
  auto result = foundation::testing::futureOfAwaitable(
      io_.get_executor(),
      downloader.download({ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, std::string(kLinkHost) + "/quiet"}));
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (server_->requests().empty() && std::chrono::steady_clock::now() < deadline) io_.run_one_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server_->requests().size(), 1u);
  clock.advance(std::chrono::seconds(59));
  io_.run_for(std::chrono::milliseconds(100));
  EXPECT_NE(result.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  clock.advance(std::chrono::seconds(1));
  const auto outcome = foundation::testing::waitOnIoContext(io_, std::move(result), kWaitLimit, "the download");
  EXPECT_EQ(outcome.error(), (LinkDownloadFailure{LinkDownloadFailure::Case::requestFailed, std::nullopt, CURLE_OPERATION_TIMEDOUT}));
  EXPECT_TRUE(stored().empty());
}

// Stands in for the file manager's side, which refuses to come forward.
class RefusingRevealer final : public ConversationFinderRevealing {
 public:
  boost::asio::awaitable<std::expected<void, ConversationFinderRevealFailure>> reveal(std::filesystem::path file) override {
    asked.push_back(std::move(file));
    co_return std::unexpected(ConversationFinderRevealFailure{ConversationFinderRevealFailure::Case::finderActivationTimedOut, 4242});
  }
  std::vector<std::filesystem::path> asked;
};

TEST_F(LinkDownloaderTest, AFileThatCannotBeShownStaysAndTheFailureNamesIt) {
  serve([](const std::string&) { return linkFile("kept", "attachment; filename=kept.txt"); });
  const auto revealer = std::make_shared<RefusingRevealer>();
  const ConversationLinkDownloadWorkflow workflow{
      std::make_shared<MacOSConversationLinkDownloader>(clock_, session(), downloads_.path()), revealer};
  io_.restart();
  auto run = foundation::testing::futureOfAwaitable(
      io_.get_executor(), workflow.run({ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}},
                                        std::string(kLinkHost) + "/kept"}));
  const auto outcome = foundation::testing::waitOnIoContext(io_, std::move(run), kWaitLimit, "the workflow");
  const auto stored = downloads_.path() / "kept.txt";
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (ConversationLinkDownloadWorkflowFailure{
                                 ConversationLinkDownloadWorkflowFailure::Case::finder, std::nullopt, stored,
                                 ConversationFinderRevealFailure{ConversationFinderRevealFailure::Case::finderActivationTimedOut, 4242}}));
  EXPECT_EQ(revealer->asked, std::vector<std::filesystem::path>{stored});
  EXPECT_EQ(contents(stored), "kept");
}

}  // namespace
}  // namespace wayfern
