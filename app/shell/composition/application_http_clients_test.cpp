// The application's HTTP clients over the one transfer thread the composition hands them, against the
// loopback HTTPS stand-in: a connection one client opened serves the other's request too.
#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>

#include "app/agent_tools/web_research/loader/macos_web_research_document_loader.hpp"
#include "app/conversation/desktop_services/links/macos_conversation_link_downloader.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/testing/io_context_wait.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"
#include "stand_ins/loopback_https/test_certificate_authority.hpp"

namespace wayfern {
namespace {

using stand_ins::StandInRequest;
using stand_ins::StandInResponse;

constexpr const char* kHost = "https://corvane-talvo.invalid";

TEST(ApplicationHttpClients, ClientsOnOneTransferThreadShareItsConnections) {
  const struct {
    bool oneThread;
    std::size_t connections;
  } cases[] = {{true, 1}, {false, 2}};
  for (const auto& [oneThread, connections] : cases) {
    stand_ins::LoopbackHttpsServer server(stand_ins::testServerIdentity(), [](const StandInRequest&) {
      return StandInResponse{.headers = {{"Content-Type", "text/plain; charset=utf-8"}}, .body = "one line\n"};
    });
    const std::string connectTo = "corvane-talvo.invalid:443:127.0.0.1:" + std::to_string(server.port());
    const auto transfers = oneThread ? std::make_shared<platform::http::HttpTransferThread>() : nullptr;

    boost::asio::io_context io;
    const auto work = boost::asio::make_work_guard(io);
    foundation::BlockingExecutor readers{1};
    foundation::SystemClock clock;
    foundation::testing::TemporaryDirectory downloads;

    WebResearchLoaderOptions research;
    research.connectTo = {connectTo};
    research.allowNonPublicAddresses = true;
    research.certificateAuthorityFile = stand_ins::testCaCertificate();
    research.transfers = transfers;
    MacOSWebResearchDocumentLoader loader(io.get_executor(), readers, research);
    auto linkSession = MacOSConversationLinkDownloader::defaultSession();
    linkSession.trust.certificateAuthorityFile = stand_ins::testCaCertificate();
    linkSession.connectTo = {connectTo};
    MacOSConversationLinkDownloader downloader(clock, linkSession, downloads.path(), transfers);

    const auto document = foundation::testing::waitOnIoContext(
        io, foundation::testing::futureOfAwaitable(io.get_executor(), loader.load(std::string(kHost) + "/notes.txt")),
        foundation::testing::kWaitLimit, "the research load");
    ASSERT_TRUE(document.has_value()) << oneThread;
    const auto file = foundation::testing::waitOnIoContext(
        io,
        foundation::testing::futureOfAwaitable(
            io.get_executor(), downloader.download({ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}},
                                                    std::string(kHost) + "/report.txt"})),
        foundation::testing::kWaitLimit, "the link download");
    ASSERT_TRUE(file.has_value()) << oneThread;

    EXPECT_EQ(server.requests().size(), 2u) << oneThread;
    EXPECT_EQ(server.acceptedConnections(), connections) << (oneThread ? "one transfer thread" : "a thread each");
  }
}

}  // namespace
}  // namespace wayfern
