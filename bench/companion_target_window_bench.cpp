// The companion's target-window work on a display of its own (Xvfb + openbox + the accessibility bus),
// each beside what the X server alone takes for the same change:
// - a width reservation of the desktop target's window through the operator (its element located and
//   proven, its frame read, the size written, the frame read back after the window's ConfigureNotify),
//   against a raw `_NET_MOVERESIZE_WINDOW` and the wait for that ConfigureNotify;
// - an activation of the target's window from behind another one through the activator, against a raw
//   `_NET_ACTIVE_WINDOW` request and the wait for the root's PropertyNotify naming it.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "app/companion/target_window/macos_companion_target_activator.hpp"
#include "app/companion/target_window/macos_companion_target_window_zurirevi.hpp"
#include "app/companion/target_window/testing/fixed_local_target_windows.hpp"
#include "app/companion/target_window/testing/target_window_attachment.hpp"
#include "app/windows/desktop_topology/screen_desktop_topology_provider.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "platform/accessibility/atspi/atspi_accessibility_client.hpp"
#include "platform/desktop/testing/desktop_session.hpp"
#include "platform/desktop/testing/desktop_target_program.hpp"
#include "platform/desktop/x11/x11_desktop.hpp"

namespace {

using namespace std::chrono_literals;
using namespace wayfern;
using namespace wayfern::target_window_testing;

// The raw side: one connection of its own that sends the requests and waits for their events.
class RawX11 {
 public:
  explicit RawX11(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    moveResize_ = atom("_NET_MOVERESIZE_WINDOW");
    activeWindow_ = atom("_NET_ACTIVE_WINDOW");
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(connection_);
  }
  ~RawX11() { xcb_disconnect(connection_); }

  void watchWindow(xcb_window_t window) {
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
    xcb_aux_sync();
  }
  // A size request with north-west gravity, then its ConfigureNotify.
  void resize(xcb_window_t window, std::uint32_t width, std::uint32_t height) {
    send(window, moveResize_, {1u | (0xCu << 8) | (2u << 12), 0, 0, width, height});
    waitFor("ConfigureNotify of the raw window's new width", [&](xcb_generic_event_t* event) {
      if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
      const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      return configure->window == window && configure->width == width;
    });
  }
  // A pager's activation request, then the root's PropertyNotify once it names the window.
  void activate(xcb_window_t window) {
    send(window, activeWindow_, {2, XCB_CURRENT_TIME, 0, 0, 0});
    waitFor("_NET_ACTIVE_WINDOW PropertyNotify naming the window", [&](xcb_generic_event_t* event) {
      if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
      if (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom != activeWindow_) return false;
      return activeIs(window);
    });
  }

 private:
  void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return value;
  }
  bool activeIs(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeWindow_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool is = reply && xcb_get_property_value_length(reply) == 4 &&
                    *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) == window;
    std::free(reply);
    return is;
  }
  void send(xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t index = 0; index < data.size(); ++index) message.data.data32[index] = data[index];
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }
  // A window manager that never answers ends the run with what it waited for, not a hang; a loaded
  // machine's may take long to answer, and the wait ends when it does.
  template <class Matches>
  void waitFor(const char* what, Matches matches) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (xcb_connection_has_error(connection_) == 0) {
      while (auto* event = xcb_poll_for_event(connection_)) {
        const bool done = matches(event);
        std::free(event);
        if (done) return;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
      ::poll(&socket, 1, static_cast<int>(left.count()));
    }
    std::fprintf(stderr, "companion_target_window_bench: no %s came within 30 s\n", what);
    std::abort();
  }

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t moveResize_ = XCB_ATOM_NONE;
  xcb_atom_t activeWindow_ = XCB_ATOM_NONE;
};

// The desktop, the clients and the target program's windows the benchmarks act on.
struct TargetDesktop {
  std::string failure;
  std::unique_ptr<platform::testing::DesktopSession> session;
  boost::asio::io_context io;
  std::shared_ptr<platform::X11Desktop> desktop;
  std::unique_ptr<platform::AtspiAccessibilityClient> client;
  std::optional<ScreenDesktopTopologyProvider> topology;
  foundation::BlockingExecutor pool{2};
  FixedLocalTargetWindows local;
  std::unique_ptr<platform::testing::DesktopTargetProgram> target;
  std::unique_ptr<platform::testing::DesktopTargetProgram> other;

  TargetDesktop() {
    auto started = platform::testing::DesktopSession::start();
    if (!started) {
      failure = started.error();
      return;
    }
    session = std::move(*started);
    const auto post = [this](std::function<void()> work) { boost::asio::post(io, std::move(work)); };
    auto opened = platform::X11Desktop::open({session->displayName(), 2s, post, {}, {"", "", std::nullopt}});
    if (!opened || !(*opened)->open()) {
      failure = "no X11 desktop";
      return;
    }
    desktop = std::move(*opened);
    auto atspi = platform::AtspiAccessibilityClient::open(
        {session->sessionBusAddress(), session->displayName(), post, desktop.get(), desktop.get(), 5s});
    if (!atspi) {
      failure = atspi.error();
      return;
    }
    client = std::move(*atspi);
    topology.emplace(desktop);
    auto program = platform::testing::DesktopTargetProgram::start(*session);
    auto second = platform::testing::DesktopTargetProgram::start(*session);
    if (!program || !second) {
      failure = "the desktop target did not start";
      return;
    }
    target = std::move(*program);
    other = std::move(*second);
  }
  CompanionTargetWindowAccess access() {
    return {*client, *desktop, *desktop, *desktop, *desktop, pool, local, io.get_executor(), ::getpid()};
  }
  template <typename T>
  T run(boost::asio::awaitable<T> operation) {
    auto result = foundation::testing::futureOfAwaitable(io.get_executor(), std::move(operation));
    while (!foundation::test_support::isReady(result)) {
      io.restart();
      io.run_one_for(1ms);
    }
    return result.get();
  }
  std::optional<AppKitGlobalRect> frame(std::uint32_t windowID) {
    const auto bounds = desktop->getWindowBounds(desktop->mainConnectionID(), windowID);
    const auto topologyNow = topology->currentTopology();
    if (!bounds || !topologyNow) return std::nullopt;
    return rect(bounds->x, topologyNow->coordinateSystem.topLeftReferenceMaxY - bounds->y - bounds->height,
                bounds->width, bounds->height);
  }
  // Turns the main context for `duration` without spinning.
  void idle(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
      io.restart();
      io.poll();
      std::this_thread::sleep_for(1ms);
    }
  }
  // Turns the main context until `done` holds or `timeout` passes.
  bool settle(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      io.restart();
      io.run_for(5ms);
    }
    return true;
  }
};

void TargetWidthReservationAgainstARawMoveResize(benchmark::State& state) {
  TargetDesktop world;
  if (!world.failure.empty()) return state.SkipWithError(world.failure.c_str());
  const auto window = world.target->openWindow("main", "Quarterly report");
  const auto raw = world.target->openWindow("raw", "Raw");
  if (!window || !raw) return state.SkipWithError("no target windows");
  const WindowIdentity identity{*window, static_cast<std::int32_t>(world.target->processID())};
  TargetWindowAttachment attachment(identity);
  auto made = MacOSCompanionTargetWindowZurirevi::make(
      [&]() -> boost::asio::awaitable<std::expected<DesktopTopology, DisplayTopologyError>> {
        co_return world.topology->currentTopology();
      },
      1.0, attachment.gate, world.access());
  // The microseconds of the operation alone: the coordinator has the frame it expects from its snapshot,
  // so reading it here is left out. A failure gives its case's index, or none without a frame to start from.
  const auto reserve = [&](double width) -> std::expected<double, std::optional<std::size_t>> {
    // The coordinator waits for a settled snapshot before each change; the target program, still
    // drawing the last size when a new one came at once, sometimes asked for its old size again.
    world.idle(20ms);
    const auto current = world.frame(identity.windowID);
    if (!current) return std::unexpected(std::nullopt);
    GeometryRect requested = current->rawValue;
    requested.width = width;
    const auto operation = attachment.operation(CompanionTargetWindowGeometryIntent::reserveWidth, *current, {requested});
    const auto start = std::chrono::steady_clock::now();
    const auto done = world.run((*made)->performGeometryOperation(operation));
    if (!done) return std::unexpected(done.error().value.index());
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  };
  // The window reaches the accessibility tree a little after it is mapped.
  const auto startWidth = world.frame(identity.windowID)->rawValue.width;
  if (!world.settle([&] { return reserve(startWidth).has_value(); })) {
    return state.SkipWithError("the window's element never came");
  }
  RawX11 x11(world.session->displayName());
  x11.watchWindow(*raw);
  const std::uint32_t rawHeight = 300;
  bool narrow = false;
  bool rawNarrow = false;
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        narrow = !narrow;
        const auto took = reserve(narrow ? startWidth - 100 : startWidth);
        if (!took) {
          std::fprintf(stderr, "companion_target_window_bench: a width reservation failed (%s %zu)\n",
                       took.error() ? "failure case" : "no frame of the window", took.error().value_or(0));
          std::abort();
        }
        return *took;
      },
      [&] {
        rawNarrow = !rawNarrow;
        const auto start = std::chrono::steady_clock::now();
        x11.resize(*raw, rawNarrow ? 300 : 400, rawHeight);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
}
BENCHMARK(TargetWidthReservationAgainstARawMoveResize)
    ->Iterations(wayfern::bench::measuredOrShort(100))
    ->Unit(benchmark::kMillisecond);

void TargetActivationAgainstARawActivation(benchmark::State& state) {
  TargetDesktop world;
  if (!world.failure.empty()) return state.SkipWithError(world.failure.c_str());
  const auto window = world.target->openWindow("main", "Quarterly report");
  const auto raw = world.target->openWindow("raw", "Raw");
  const auto front = world.other->openWindow("front", "In front");
  if (!window || !raw || !front) return state.SkipWithError("no target windows");
  const WindowIdentity identity{*window, static_cast<std::int32_t>(world.target->processID())};
  TargetWindowAttachment attachment(identity);
  MacOSCompanionTargetActivator activator(attachment.gate, world.access());
  const auto activate = [&] { return world.run(activator.activateTarget(attachment.activation())).has_value(); };
  if (!world.settle(activate)) return state.SkipWithError("the window's element never came");
  RawX11 x11(world.session->displayName());
  // Untimed: the other application's window in front again.
  const auto putOtherInFront = [&] { x11.activate(*front); };
  wayfern::bench::measureSideBySide(
      state,
      [&] {
        putOtherInFront();
        const auto start = std::chrono::steady_clock::now();
        if (!activate()) std::abort();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      },
      [&] {
        putOtherInFront();
        const auto start = std::chrono::steady_clock::now();
        x11.activate(*raw);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
      });
}
BENCHMARK(TargetActivationAgainstARawActivation)
    ->Iterations(wayfern::bench::measuredOrShort(100))
    ->Unit(benchmark::kMillisecond);

}  // namespace
