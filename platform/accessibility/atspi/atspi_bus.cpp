#include "platform/accessibility/atspi/atspi_bus.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "foundation/concurrency/call_deadline.hpp"
#include "platform/accessibility/atspi/atspi_application_calls.hpp"
#include "platform/accessibility/atspi/atspi_call_pipeline.hpp"
#include "foundation/contract/blocking_restriction.hpp"

namespace platform {

namespace {

struct AtspiErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using AtspiOwnedError = std::unique_ptr<GError, AtspiErrorFree>;

struct AtspiObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};

int atspiMilliseconds(std::chrono::milliseconds timeout) {
  // GDBus takes -1 as "its default" and 0 as "none": a time-out always waits at least a millisecond.
  return static_cast<int>(std::clamp<std::int64_t>(timeout.count(), 1, std::numeric_limits<int>::max()));
}

// A call's own time-out, cut to what is left of the blocking call it is made for; nothing once that
// call's deadline has passed (its caller has gone, and the call is not sent).
std::optional<std::chrono::milliseconds> timeoutWithinCallDeadline(std::chrono::milliseconds timeout) {
  const auto deadline = foundation::blockingCallDeadline();
  if (!deadline) return timeout;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return std::nullopt;
  return std::min(timeout, left);
}

AtspiCallError callDeadlinePassed(std::string_view method) {
  return {AtspiCallFailure::timedOut, "not sent: the deadline of the call it serves has passed (" + std::string(method) + ")"};
}

std::expected<GDBusConnection*, std::string> connectWithin(const std::string& address,
                                                           std::chrono::milliseconds timeout) {
  // g_dbus_connection_new_for_address_sync has no time-out of its own; the asynchronous form with a
  // cancellation deadline on a private context bounds it.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  struct Outcome {
    bool done = false;
    GDBusConnection* connection = nullptr;
    GError* error = nullptr;
  } outcome;
  GCancellable* cancellable = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        auto* done = static_cast<Outcome*>(data);
        done->connection = g_dbus_connection_new_for_address_finish(result, &done->error);
        done->done = true;
      },
      &outcome);
  GSource* timer = g_timeout_source_new(static_cast<guint>(atspiMilliseconds(timeout)));
  g_source_set_callback(
      timer, +[](gpointer data) -> gboolean {
        g_cancellable_cancel(static_cast<GCancellable*>(data));
        return G_SOURCE_REMOVE;
      },
      cancellable, nullptr);
  g_source_attach(timer, context);
  while (!outcome.done) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (outcome.connection == nullptr) {
    AtspiOwnedError error(outcome.error);
    return std::unexpected("cannot connect to " + address + ": " + (error ? error->message : "no answer"));
  }
  return outcome.connection;
}

}  // namespace

AtspiCallError atspiCallErrorOf(const GError* error) {
  if (error == nullptr) return {AtspiCallFailure::refused, "no error given"};
  std::string message = error->message;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    return {AtspiCallFailure::timedOut, std::move(message)};
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED)) {
    return {AtspiCallFailure::connectionLost, std::move(message)};
  }
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT)) {
    return {AtspiCallFailure::objectGone, std::move(message)};
  }
  if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY) ||
      g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED)) {
    return {AtspiCallFailure::notOffered, std::move(message)};
  }
  return {AtspiCallFailure::refused, std::move(message)};
}

namespace {

// The unique name on the session bus that owns org.a11y.Bus now; empty when none does or the session bus
// does not answer.
std::string accessibilityBusOwner(GDBusConnection* sessionBus, std::chrono::milliseconds timeout) {
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(sessionBus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", "org.a11y.Bus"),
                                                G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, atspiMilliseconds(timeout),
                                                nullptr, &raw);
  AtspiOwnedError error(raw);
  if (reply == nullptr) return {};
  AtspiVariant owned(reply);
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  return owner;
}

}  // namespace

struct AtspiBus::Link {
  Link(GDBusConnection* owned, std::string busAddress, GDBusConnection* session, std::string launcher)
      : connection(owned),
        address(std::move(busAddress)),
        pipeline(std::make_unique<AtspiCallPipeline>(connection, address)),
        sessionBus(session),
        launcherName(std::move(launcher)) {}
  ~Link() {
    pipeline.reset();
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    g_dbus_connection_close_sync(sessionBus, nullptr, nullptr);
    g_object_unref(sessionBus);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  GDBusConnection* connection;
  std::string address;
  std::unique_ptr<AtspiCallPipeline> pipeline;
  // Kept open to ask, once the accessibility bus went away, whether a new launcher names one.
  GDBusConnection* sessionBus;
  // The launcher's name on the session bus when this link was opened.
  std::string launcherName;
};

std::expected<std::shared_ptr<AtspiBus::Link>, std::string> AtspiBus::openLink(const std::string& sessionBusAddress,
                                                                               std::chrono::milliseconds timeout) {
  std::string address = sessionBusAddress;
  if (address.empty()) {
    GError* raw = nullptr;
    gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    AtspiOwnedError error(raw);
    if (found == nullptr) return std::unexpected(std::string("no session bus: ") + (error ? error->message : "unknown"));
    address = found;
    g_free(found);
  }
  auto session = connectWithin(address, timeout);
  if (!session) return std::unexpected("the session bus: " + session.error());
  std::unique_ptr<GDBusConnection, AtspiObjectUnref> sessionBus(*session);
  g_dbus_connection_set_exit_on_close(sessionBus.get(), FALSE);
  std::string launcher = accessibilityBusOwner(sessionBus.get(), timeout);

  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(sessionBus.get(), "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                "GetAddress", nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                atspiMilliseconds(timeout), nullptr, &raw);
  AtspiOwnedError error(raw);
  if (reply == nullptr) {
    return std::unexpected(std::string("the session bus names no accessibility bus (org.a11y.Bus): ") +
                           (error ? error->message : "no answer"));
  }
  AtspiVariant owned(reply);
  const gchar* accessibilityAddress = nullptr;
  g_variant_get(reply, "(&s)", &accessibilityAddress);

  auto accessibility = connectWithin(accessibilityAddress, timeout);
  if (!accessibility) return std::unexpected("the accessibility bus: " + accessibility.error());
  g_dbus_connection_set_exit_on_close(*accessibility, FALSE);
  return std::make_shared<Link>(*accessibility, accessibilityAddress, sessionBus.release(), std::move(launcher));
}

std::expected<std::unique_ptr<AtspiBus>, std::string> AtspiBus::open(const std::string& sessionBusAddress,
                                                                     std::chrono::milliseconds timeout) {
  foundation::assertBlockingAllowed("connecting to the accessibility bus");
  auto link = openLink(sessionBusAddress, timeout);
  if (!link) return std::unexpected(link.error());
  return std::unique_ptr<AtspiBus>(new AtspiBus(std::move(*link), sessionBusAddress, timeout));
}

AtspiBus::AtspiBus(std::shared_ptr<Link> link, std::string sessionBusAddress, std::chrono::milliseconds timeout)
    : sessionBusAddress_(std::move(sessionBusAddress)),
      openTimeout_(timeout),
      link_(std::move(link)),
      applicationCalls_(std::make_unique<AtspiApplicationCalls>(*this)) {}

AtspiBus::~AtspiBus() { applicationCalls_.reset(); }

std::shared_ptr<AtspiBus::Link> AtspiBus::link() const {
  // A bus that went away is looked for again at most this often: each look costs the calling thread up to
  // the open time-out while it stays away.
  constexpr auto kReconnectionInterval = std::chrono::seconds(1);
  std::shared_ptr<Link> replaced;
  {
    std::lock_guard lock(linkMutex_);
    if (!g_dbus_connection_is_closed(link_->connection)) return link_;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReconnection_ < kReconnectionInterval && !newLauncherNamed()) return link_;
    lastReconnection_ = now;
    auto reopened = openLink(sessionBusAddress_, openTimeout_);
    if (!reopened) return link_;
    replaced = std::exchange(link_, std::move(*reopened));
    ++reconnections_;
  }
  if (reconnected_) reconnected_();
  std::lock_guard lock(linkMutex_);
  return link_;
}

bool AtspiBus::newLauncherNamed() const {
  // A session bus round trip, far cheaper than opening a link: a new launcher is connected to as soon as
  // it names its bus, once, however recent the last look was.
  if (g_dbus_connection_is_closed(link_->sessionBus)) return false;
  std::string launcher = accessibilityBusOwner(link_->sessionBus, std::min<std::chrono::milliseconds>(openTimeout_, std::chrono::seconds(1)));
  if (launcher.empty() || launcher == link_->launcherName || launcher == launcherTried_) return false;
  launcherTried_ = std::move(launcher);
  return true;
}

GDBusConnection* AtspiBus::connection() const { return link()->connection; }

bool AtspiBus::connected() const { return !g_dbus_connection_is_closed(link()->connection); }

std::uint64_t AtspiBus::reconnections() const {
  std::lock_guard lock(linkMutex_);
  return reconnections_;
}

std::string AtspiBus::uniqueName() const {
  const gchar* name = g_dbus_connection_get_unique_name(link()->connection);
  return name == nullptr ? std::string() : std::string(name);
}

std::expected<AtspiVariant, AtspiCallError> AtspiBus::call(std::string_view peer, std::string_view path,
                                                           std::string_view interface, std::string_view method,
                                                           GVariant* parameters, const char* replyType,
                                                           std::chrono::milliseconds timeout) const {
  foundation::assertBlockingAllowed("an accessibility call", method);
  const std::string peerText(peer), pathText(path), interfaceText(interface), methodText(method);
  if (!g_variant_is_object_path(pathText.c_str())) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return std::unexpected(AtspiCallError{AtspiCallFailure::objectGone, "not an object path: " + pathText});
  }
  const auto within = timeoutWithinCallDeadline(timeout);
  if (!within) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return std::unexpected(callDeadlinePassed(method));
  }
  const auto current = link();
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      current->connection, peerText.c_str(), pathText.c_str(), interfaceText.c_str(), methodText.c_str(), parameters,
      replyType == nullptr ? nullptr : G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      atspiMilliseconds(*within), nullptr, &raw);
  AtspiOwnedError error(raw);
  if (reply == nullptr) return std::unexpected(atspiCallErrorOf(error.get()));
  return AtspiVariant(reply);
}

std::expected<AtspiVariant, AtspiCallError> AtspiBus::callApplicationCode(std::string_view peer, std::string_view path,
                                                                          std::string_view interface, std::string_view method,
                                                                          GVariant* parameters, const char* replyType,
                                                                          std::chrono::milliseconds timeout) const {
  foundation::assertBlockingAllowed("an accessibility call", method);
  return applicationCalls_->call(AtspiObject{std::string(peer), std::string(path)}, interface, method, parameters, replyType,
                                 timeout);
}

std::vector<AtspiReply> AtspiBus::callAll(std::vector<AtspiCallRequest> requests) const {
  foundation::assertBlockingAllowed("accessibility calls", requests.empty() ? "" : requests.front().method);
  const auto current = link();
  return current->pipeline->callAll(std::move(requests), foundation::blockingCallDeadline());
}

std::expected<AtspiVariant, AtspiCallError> AtspiBus::property(std::string_view peer, std::string_view path,
                                                               std::string_view interface, std::string_view name,
                                                               std::chrono::milliseconds timeout) const {
  const std::string interfaceText(interface), nameText(name);
  auto reply = call(peer, path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", interfaceText.c_str(), nameText.c_str()), "(v)", timeout);
  if (!reply) return std::unexpected(reply.error());
  GVariant* value = nullptr;
  g_variant_get(reply->get(), "(v)", &value);
  return AtspiVariant(value);
}

std::expected<void, AtspiCallError> AtspiBus::setProperty(std::string_view peer, std::string_view path,
                                                          std::string_view interface, std::string_view name,
                                                          GVariant* value, std::chrono::milliseconds timeout) const {
  const std::string interfaceText(interface), nameText(name);
  auto reply = call(peer, path, "org.freedesktop.DBus.Properties", "Set",
                    g_variant_new("(ssv)", interfaceText.c_str(), nameText.c_str(), value), nullptr, timeout);
  if (!reply) return std::unexpected(reply.error());
  return {};
}

std::expected<std::int32_t, AtspiCallError> AtspiBus::peerProcessID(std::string_view peer,
                                                                    std::chrono::milliseconds timeout) const {
  const std::string peerText(peer);
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", g_variant_new("(s)", peerText.c_str()), "(u)", timeout);
  if (!reply) return std::unexpected(reply.error());
  guint32 processID = 0;
  g_variant_get(reply->get(), "(u)", &processID);
  if (processID == 0 || processID > static_cast<guint32>(std::numeric_limits<std::int32_t>::max())) {
    return std::unexpected(AtspiCallError{AtspiCallFailure::refused, "the bus gave no process for " + peerText});
  }
  return static_cast<std::int32_t>(processID);
}

}  // namespace platform
