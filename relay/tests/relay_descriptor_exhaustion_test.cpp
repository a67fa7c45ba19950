// The relay program while it has no descriptor left for a new connection: its descriptor limit is
// lowered from outside (prlimit) to what it already holds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "relay/tests/relay_fixture.hpp"

namespace relay::testing {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace http = boost::beast::http;

// The processor time a process has used so far, user and system.
std::chrono::milliseconds exhaustionProcessorTime(pid_t process) {
  std::ifstream statFile("/proc/" + std::to_string(process) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold spaces, begin with field 3;
  // fields 14 and 15 are the user and system clock ticks.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::stol(field);
  }
  return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
}

std::vector<int> exhaustionOpenDescriptors(pid_t process) {
  std::vector<int> numbers;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd")) {
    numbers.push_back(std::stoi(entry.path().filename().string()));
  }
  return numbers;
}

// One request on a connection that stays open; the status of its answer.
unsigned exhaustionExchange(asio::ip::tcp::socket& socket, const std::string& token) {
  http::request<http::string_body> request{http::verb::post, "/llm/v1/responses", 11};
  request.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : relayRequestHeaders(token)) request.set(name, value);
  request.body() = kModelBody;
  request.prepare_payload();
  boost::system::error_code error;
  http::write(socket, request, error);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> answer;
  if (!error) http::read(socket, buffer, answer, error);
  return error ? 0 : answer.result_int();
}

TEST_F(RelayFixture, WithoutDescriptorsTheAcceptLoopPausesAndServesAgainOnceTheyFreeUp) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime probes memory through a pipe of its own: without descriptors it takes a sound
  // object for a broken one and stops the relay.
  GTEST_SKIP() << "a sanitized relay cannot run out of descriptors";
#endif
  const pid_t relayProcess = relay.child().processID();
  asio::io_context io;
  // A connection accepted before the descriptors run out, left open between its requests.
  asio::ip::tcp::socket earlier(io);
  earlier.connect({asio::ip::make_address("127.0.0.1"), port});
  ASSERT_EQ(exhaustionExchange(earlier, kMakerToken), 200u);
  std::this_thread::sleep_for(200ms);  // the upstream exchange's descriptors settle

  const auto held = exhaustionOpenDescriptors(relayProcess);
  const int limit = *std::ranges::max_element(held) + 1;
  rlimit original{};
  ASSERT_EQ(::prlimit(relayProcess, RLIMIT_NOFILE, nullptr, &original), 0);
  const rlimit lowered{static_cast<rlim_t>(limit), original.rlim_max};
  ASSERT_EQ(::prlimit(relayProcess, RLIMIT_NOFILE, &lowered, nullptr), 0);
  // More connections than free numbers below the limit: the rest wait in the listener's queue.
  std::vector<asio::ip::tcp::socket> waiting;
  for (std::size_t index = 0; index < static_cast<std::size_t>(limit) - held.size() + 3; ++index) {
    waiting.emplace_back(io).connect({asio::ip::make_address("127.0.0.1"), port});
  }
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(exhaustionOpenDescriptors(relayProcess).size(), static_cast<std::size_t>(limit));

  const auto processorBefore = exhaustionProcessorTime(relayProcess);
  std::this_thread::sleep_for(1s);
  EXPECT_LT(exhaustionProcessorTime(relayProcess) - processorBefore, 200ms) << "the accept loop spins";
  // The connection already open is still served meanwhile (a refusal needs no descriptor of its own).
  EXPECT_EQ(exhaustionExchange(earlier, "a.b.c"), 401u);

  ASSERT_EQ(::prlimit(relayProcess, RLIMIT_NOFILE, &original, nullptr), 0);
  const auto freed = std::chrono::steady_clock::now();
  const HttpTestAnswer answer = postHttpTestRequest(port, relayRequestHeaders(kMakerToken), kModelBody);
  EXPECT_EQ(answer.status, 200) << answer.body << answer.failure;
  EXPECT_LT(std::chrono::steady_clock::now() - freed, 3s);
}

}  // namespace
}  // namespace relay::testing
