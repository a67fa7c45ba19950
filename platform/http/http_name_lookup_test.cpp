// Transfers ended while an unanswering name server holds their name lookup: neither the transfer thread
// nor its end waits for the lookup. The cases run in a private user, mount and network namespace
// (util-linux's unshare), where /etc/resolv.conf names a server on the loopback that reads no query.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include "foundation/testing/temporary_directory.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "stand_ins/loopback_https/loopback_https_server.hpp"

namespace platform::http {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kInsideVariable = "CT_HTTP_NAME_LOOKUP_INSIDE_NAMESPACE";
// The lookup is held for this long (the resolver's longest wait); an end that waits for it shows.
constexpr auto kHeldLookup = 30s;
constexpr auto kPromptEnd = 10s;

class Handler : public HttpTransferHandler {
 public:
  BodyVerdict onBody(std::string_view) override { return BodyVerdict::take; }
  void onFinished(const HttpTransferOutcome&) override {}
};

// A name server on the loopback's port 53 that never answers; readable once a query came.
class SilentNameServer {
 public:
  SilentNameServer() : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error(std::string("cannot listen on the loopback's port 53: ") + std::strerror(errno));
    }
  }
  ~SilentNameServer() { ::close(socket_); }
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  bool awaitQuery(std::chrono::milliseconds limit) const {
    pollfd watch{socket_, POLLIN, 0};
    return ::poll(&watch, 1, static_cast<int>(limit.count())) == 1;
  }

 private:
  int socket_;
};

// Inside the namespace: the loopback up, and the resolver pointed at the silent server.
void prepareNamespace(const std::filesystem::path& directory) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP), ::ioctl(control, SIOCSIFFLAGS, &request) == 0);
  if (control >= 0) ::close(control);
  if (!up) throw std::runtime_error(std::string("cannot bring the loopback up: ") + std::strerror(errno));
  const auto configuration = directory / "resolv.conf";
  std::ofstream(configuration) << "nameserver 127.0.0.1\noptions timeout:" << kHeldLookup.count() << " attempts:1\n";
  if (::mount(configuration.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
    throw std::runtime_error(std::string("cannot place the resolver configuration: ") + std::strerror(errno));
  }
}

class HttpNameLookupInside : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv(kInsideVariable)) GTEST_SKIP() << "runs inside the namespace HttpNameLookup makes";
    // Once: the bound configuration stays in place while the process lives.
    static const foundation::testing::TemporaryDirectory directory;
    static const bool prepared = (prepareNamespace(directory.path()), true);
    (void)prepared;
    server_.emplace();
  }

  // Starts a transfer to a name the silent server is asked for, and waits until it is asked.
  HttpMulti::TransferId startHeldLookup(HttpTransferThread& thread) {
    const auto id = thread.multi().start(HttpTransferRequest{.url = "http://held-lookup.test/"}, std::make_shared<Handler>());
    if (!server_->awaitQuery(kWaitLimit)) throw std::runtime_error("the name server was never asked");
    return id;
  }

  std::optional<SilentNameServer> server_;
};

TEST_F(HttpNameLookupInside, TheTransferThreadEndsWithoutWaitingForALookup) {
  const auto began = Clock::now();
  {
    HttpTransferThread thread;
    (void)startHeldLookup(thread);
  }
  EXPECT_LT(Clock::now() - began, kPromptEnd);
}

TEST_F(HttpNameLookupInside, ACancelledLookupDoesNotHoldTheOtherTransfers) {
  stand_ins::LoopbackHttpsServer web(std::nullopt, [](const stand_ins::StandInRequest&) {
    return stand_ins::StandInResponse{.status = 200, .body = "here"};
  });
  HttpTransferThread thread;
  const auto id = startHeldLookup(thread);
  const auto began = Clock::now();
  thread.multi().cancel(id);
  HttpBlockingExchange exchange(thread.multi(), HttpTransferRequest{.url = "http://127.0.0.1:" + std::to_string(web.port()) + "/"},
                                HttpBodyLimit::atMost(1024));
  const auto result = exchange.wait(began + kPromptEnd);
  EXPECT_LT(Clock::now() - began, kPromptEnd);
  EXPECT_EQ(result.outcome.status, 200);
}

// Runs the cases above in a namespace of their own; a kernel that gives none skips them.
TEST(HttpNameLookup, EndingATransferDoesNotWaitForItsNameLookup) {
  if (std::system("unshare --user --map-root-user --mount --net true 2>/dev/null") != 0) {
    GTEST_SKIP() << "this kernel gives no private user, mount and network namespace";
  }
  char self[4096] = {};
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  const std::string command = std::string(kInsideVariable) + "=1 unshare --user --map-root-user --mount --net '" +
                              std::string(self, static_cast<std::size_t>(length)) +
                              "' --gtest_filter='HttpNameLookupInside.*' --gtest_brief=1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the cases inside the namespace failed (their output is above)";
}

}  // namespace
}  // namespace platform::http
