// turn-source-host: the application's turn-source service, hosted alone for the provider's tests.
//   turn-source-host <parent folder> <manifest> <public key, base64> base|prepared|unavailable
//   turn-source-host <parent folder> <manifest> <public key, base64> chromium <window> <process>
// Serves in a private folder below the parent, prints one line {"socketPath", "hostNonce"} and serves
// until its standard input closes. Its clients are judged by the signed manifest it is given; every turn
// resolves to one companion source: a source that is no Chrome window (base), a Chrome window whose
// connection preparation has finished (prepared), none (unavailable), or a companion on a real chromium
// window of $DISPLAY (chromium), named as the desktop names it and mapped to its Chrome window live, over
// the X server and the accessibility bus of $DBUS_SESSION_BUS_ADDRESS.
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/browser_integration/turn_source/chrome_window_mapping.hpp"
#include "app/browser_integration/turn_source/macos_browser_turn_source_service.hpp"
#include "app/browser_integration/turn_source/turn_source_resolver.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "libs/code_identity/executable_identity_check.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"
#include "platform/environment.hpp"

namespace {

using foundation::Json;
using foundation::JsonObject;
using wayfern::BrowserTurnSource;
using wayfern::BrowserTurnSourceResolution;

const std::string kActivation = "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c";

// The agent runtime's answer for every turn: the companion's submission source.
class CompanionRuntime final : public wayfern::AgentBrowserTurnSourceResolving {
 public:
  explicit CompanionRuntime(wayfern::AgentCompanionSubmissionSource source) : source_(std::move(source)) {}
  boost::asio::awaitable<wayfern::AgentBrowserTurnSourceResolution> resolveTurnSource(wayfern::AgentRuntimeGeneration,
                                                                                      std::string,
                                                                                      std::string) override {
    const auto source = wayfern::AgentBrowserTurnSource::fromCompanionSource(source_);
    if (!source) co_return wayfern::AgentBrowserTurnSourceResolution::unavailable("companionSourceUnavailable");
    co_return wayfern::AgentBrowserTurnSourceResolution::available(*source);
  }

 private:
  wayfern::AgentCompanionSubmissionSource source_;
};

// The desktop and its accessibility, as the application maps a companion's window to its Chrome window.
struct LiveDesktop {
  std::shared_ptr<platform::X11Desktop> desktop;
  std::shared_ptr<platform::AccessibilityClient> accessibility;
  foundation::SystemClock clock;
};

std::optional<std::string> openLiveDesktop(LiveDesktop& live, boost::asio::io_context& io) {
  const auto environment = platform::Environment::process();
  const auto display = environment.value("DISPLAY");
  const auto bus = environment.value("DBUS_SESSION_BUS_ADDRESS");
  if (!display || !bus) return "DISPLAY and DBUS_SESSION_BUS_ADDRESS name the desktop to map windows on";
  const platform::MainContextPost post = [&io](std::function<void()> work) { boost::asio::post(io, std::move(work)); };
  auto desktop = platform::X11Desktop::open(
      {.displayName = *display,
       .callTimeout = std::chrono::seconds(2),
       .post = post,
       .connectionLost = {},
       .sessionNotifications = {"", "", std::nullopt}});
  if (!desktop) return "cannot open the display: " + desktop.error().describe();
  live.desktop = std::move(*desktop);
  auto accessibility = platform::AtspiAccessibilityClient::open(
      {*bus, *display, post, live.desktop.get(), live.desktop.get(), std::chrono::seconds(5)});
  if (!accessibility) return "cannot reach the accessibility bus: " + accessibility.error();
  live.accessibility = std::move(*accessibility);
  return std::nullopt;
}

BrowserTurnSource sourceFor(const std::string& answer) {
  if (answer == "prepared") return {kActivation, 4242, 777, "Chromium", "com.google.chrome.for.testing"};
  return {kActivation, 4242, 777, "Mousepad", "org.xfce.mousepad"};
}

// What a finished preflight leaves for the companion: the window it prepared.
std::string preparedAnswer(const BrowserTurnSource& source, const std::string& generation) {
  const JsonObject window{{"browserInstanceId", "instance-1"},
                          {"connectionId", "connection-1"},
                          {"windowId", 17},
                          {"nativeWindowId", source.windowID},
                          {"processId", source.processID},
                          {"processStartSeconds", 1'700'000'000},
                          {"processStartMicroseconds", 250'000},
                          {"activationId", source.activationID},
                          {"registrationId", "9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a"},
                          {"runtimeGeneration", generation}};
  return foundation::writeJson(Json(JsonObject{{"status", "ready"}, {"preparedBrowserWindow", window}})).value();
}

template <typename Number>
std::optional<Number> numberIn(std::string_view text) {
  Number number{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number <= 0) return std::nullopt;
  return number;
}

// The companion on chromium's window `window` of process `process`, as the companion records it.
std::optional<wayfern::AgentCompanionSubmissionSource> chromiumCompanion(std::string_view window,
                                                                         std::string_view process) {
  const auto windowID = numberIn<std::uint32_t>(window);
  const auto processID = numberIn<std::int32_t>(process);
  if (!windowID || !processID) return std::nullopt;
  return wayfern::AgentCompanionSubmissionSource{{*foundation::Uuid::parse(kActivation)},
                                                 {*windowID, *processID},
                                                 "Chromium",
                                                 "chromium"};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string answer = argc > 4 ? argv[4] : "";
  const bool chromium = answer == "chromium";
  if (argc != (chromium ? 7 : 5)) {
    std::cerr << "usage: turn-source-host <parent> <manifest> <public key> base|prepared|unavailable\n"
                 "       turn-source-host <parent> <manifest> <public key> chromium <window> <process>\n";
    return 2;
  }
  const auto key = foundation::base64Decode(argv[3]);
  if (!key) return 2;
  const auto companion = chromium ? chromiumCompanion(argv[5], argv[6]) : std::nullopt;
  if (chromium && !companion) {
    std::cerr << "chromium takes the window number and the process ID of a chromium window, both above 0\n";
    return 2;
  }
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread runner([&] { io.run(); });
  LiveDesktop live;
  if (const auto failure = chromium ? openLiveDesktop(live, io) : std::nullopt) {
    std::cerr << *failure << "\n";
    work.reset();
    runner.join();
    return 1;
  }

  const auto source = sourceFor(answer);
  wayfern::MacOSBrowserTurnSourceServiceConfiguration configuration;
  configuration.generation = foundation::Uuid::random();
  configuration.resolver = [answer, source](std::string,
                                            std::string) -> boost::asio::awaitable<BrowserTurnSourceResolution> {
    if (answer == "unavailable") co_return BrowserTurnSourceResolution::unavailable("noCompanionSourceForTurn");
    co_return BrowserTurnSourceResolution::available(source);
  };
  if (chromium) {
    configuration.resolver = wayfern::browserTurnSourceResolverOver(std::make_shared<CompanionRuntime>(*companion),
                                                                    {configuration.generation});
    configuration.chromeWindowMapping =
        std::make_shared<wayfern::ChromeWindowMapping>(live.accessibility, live.desktop, live.clock);
  }
  std::vector<std::uint8_t> publicKey(key->begin(), key->end());
  configuration.codeIdentity = std::make_shared<const wayfern::ExecutableIdentityCheck>(std::move(publicKey), argv[2]);
  configuration.taskExecutor = io.get_executor();
  configuration.blocking = std::make_shared<foundation::BlockingExecutor>(1);
  const auto generation = configuration.generation.lowercaseText();
  const auto service = std::make_shared<wayfern::MacOSBrowserTurnSourceService>(std::move(configuration));
  const auto endpoint = service->start(argv[1]);
  int status = 1;
  if (endpoint) {
    if (answer == "prepared") {
      const auto nonce = service->beginPreparation(source);
      if (nonce) service->completePreparation(source, *nonce, preparedAnswer(source, generation));
    }
    std::cout << foundation::writeJson(Json(JsonObject{{"socketPath", endpoint->socketPath},
                                                       {"hostNonce", endpoint->hostNonce}}))
                     .value()
              << std::endl;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    service->stop();
    status = 0;
  } else {
    std::cerr << "cannot serve: " << endpoint.error().description() << "\n";
  }
  work.reset();
  runner.join();
  return status;
}
