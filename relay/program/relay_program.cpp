#include "relay/program/relay_program.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/parse.hpp>

#include <sys/eventfd.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <thread>

#include "foundation/concurrency/system_clock.hpp"
#include "foundation/files/write_all.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "relay/control/relay_control_channel.hpp"
#include "relay/diagnostics/relay_diagnostic_sink.hpp"
#include "relay/program/parent_watch.hpp"
#include "relay/program/relay_flags.hpp"
#include "platform/parent_process/expected_parent.hpp"
#include "platform/proxy/system_proxy_routes.hpp"
#include "platform/proxy/system_proxy_settings.hpp"
#include "relay/server/relay_server.hpp"

namespace relay {
namespace {

namespace asio = boost::asio;

constexpr std::size_t kReadinessLimit = 4096;

int fail(std::string_view text) {
  (void)foundation::writeAll(STDERR_FILENO, "responses-relay: " + std::string(text) + "\n");
  return 1;
}

// Why the main task stopped waiting.
struct StopReason {
  std::optional<std::string> serverFailure;  // the server ended with this failure
  bool serverClosed = false;
};

}  // namespace

int runRelayProgram(const std::vector<std::string>& arguments, const RelayProgramSettings& settings) {
  auto flags = parseRelayFlags(arguments);
  if (!flags) {
    (void)foundation::writeAll(STDERR_FILENO, flags.error() + "\n" + relayUsageText());
    return fail(flags.error());
  }
  if (flags->version) {
    if (!flags->positional.empty() || !flags->upstreamBaseURL.empty() || !flags->serviceName.empty() ||
        !flags->recoveryMediaDirectory.empty()) {
      return fail("version cannot be combined with server arguments");
    }
    (void)foundation::writeAll(STDOUT_FILENO, "corvane-talvo-responses-relay " + std::string(kRelayVersion) + "\n");
    return 0;
  }
  if (!flags->positional.empty()) return fail("positional arguments are not supported");
  if (flags->serviceName.empty() || flags->upstreamBaseURL.empty() || flags->serviceName != kRelayServiceName ||
      flags->upstreamBaseURL != settings.admittedUpstreamBaseURL) {
    return fail("unsupported upstream and service identity pair");
  }
  if (!boost::urls::parse_absolute_uri(flags->upstreamBaseURL)) return fail("invalid upstream");
  const auto parent = platform::expectedParentProcess();
  if (!parent) return fail(parent.error());

  RelayControlState control;
  RelayDiagnosticSink diagnostics(STDERR_FILENO);
  // Every upstream request leaves through the routes of the system's proxy settings.
  const foundation::SystemClock clock;
  platform::proxy::PacResolver scripts(clock);
  platform::proxy::SystemProxyRoutes systemRoutes(&platform::proxy::resolveProxy, scripts);
  UpstreamClientSettings transport = settings.transport;
  transport.routes = [&systemRoutes, &clock](const std::string& url) {
    return systemRoutes.resolve(url, clock.now() + platform::proxy::kProxyResolutionBudget);
  };
  transport.quickRoutes = [&systemRoutes](const std::string& url) { return systemRoutes.resolveWithoutScript(url); };
  asio::io_context io;
  auto server = RelayServer::open(io, RelayConfiguration{flags->upstreamBaseURL, flags->serviceName,
                                                         settings.vodiDUDResponsesURL, &control,
                                                         flags->recoveryMediaDirectory, transport, &diagnostics,
                                                         &clock});
  if (!server) return fail(server.error());
  if (!(*server)->listensOnLoopback()) return fail("listener did not return an ephemeral loopback address");

  StopReason stop;
  asio::signal_set signals(io, SIGINT, SIGTERM);
  ParentWatch parentWatch(io);
  // The main task waits on this until whatever ends the wait cancels it.
  asio::steady_timer waiting(io, asio::steady_timer::time_point::max());
  bool waitEnded = false;
  auto endWait = [&] {
    waitEnded = true;
    waiting.cancel();
  };
  foundation::spawnTask(io, [&]() -> asio::awaitable<void> {
    std::string failure = co_await (*server)->serve();
    if (failure.empty()) {
      stop.serverClosed = true;
    } else {
      stop.serverFailure = std::move(failure);
    }
    endWait();
  }, "relay server");

  const std::string port = std::to_string((*server)->port());
  const std::string readiness = "{\"protocolVersion\":2,\"listenAddress\":\"127.0.0.1:" + port +
                                "\",\"providerBaseURL\":\"http://127.0.0.1:" + port + "/llm/v1\"}";
  if (readiness.size() > kReadinessLimit) return fail("readiness encoding failed");
  if (!foundation::writeAll(STDOUT_FILENO, readiness + "\n")) return fail("readiness write failed");

  // The control task reads standard input until it ends; at exit it is told to stop, not awaited for input.
  const int controlStop = ::eventfd(0, EFD_CLOEXEC);
  std::thread controlTask([&control, &clock, controlStop] { runRelayControl(STDIN_FILENO, STDOUT_FILENO, control, clock, controlStop); });

  parentWatch.start(*parent, endWait);
  signals.async_wait([&](boost::system::error_code error, int) {
    if (!error) endWait();
  });
  int status = 0;
  foundation::spawnTask(io, [&]() -> asio::awaitable<void> {
    boost::system::error_code ignored;
    if (!waitEnded) co_await waiting.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    if (stop.serverFailure) {
      status = fail("server failed: " + *stop.serverFailure);
    } else if (!stop.serverClosed) {
      auto stopped = co_await (*server)->shutdown();
      if (!stopped) status = fail(stopped.error());
    }
    parentWatch.cancel();
    signals.cancel(ignored);
  }, "relay stop");
  io.run();

  const std::uint64_t one = 1;
  (void)::write(controlStop, &one, sizeof one);
  controlTask.join();
  ::close(controlStop);
  return status;
}

}  // namespace relay
