#include "platform/accessibility/atspi/atspi_application_calls.hpp"

#include <algorithm>

#include "foundation/concurrency/call_deadline.hpp"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds left(Clock::time_point until) {
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()), std::chrono::milliseconds(1));
}

// The address of the application's own server; empty when it offers none.
std::expected<std::string, AtspiCallError> serverAddress(const AtspiBus& bus, std::string_view peer, Clock::time_point until) {
  auto reply = bus.call(peer, kAtspiRootPath, "org.a11y.atspi.Application", "GetApplicationBusAddress", nullptr, "(s)",
                        left(until));
  if (!reply) {
    const auto failure = reply.error().failure;
    if (failure == AtspiCallFailure::notOffered || failure == AtspiCallFailure::refused) return std::string();
    return std::unexpected(reply.error());
  }
  const gchar* address = nullptr;
  g_variant_get(reply->get(), "(&s)", &address);
  return std::string(address);
}

AtspiReply awaitReply(AtspiSocketConnection& connection, std::uint32_t serial, const char* replyType, std::string_view method,
                      Clock::time_point until) {
  for (;;) {
    auto replies = connection.receive(until);
    if (replies.empty()) {
      if (connection.closed()) {
        return std::unexpected(AtspiCallError{AtspiCallFailure::objectGone,
                                              "the application closed its connection during " + std::string(method)});
      }
      return std::unexpected(AtspiCallError{AtspiCallFailure::timedOut, "no answer to " + std::string(method) + " in time"});
    }
    for (auto& received : replies) {
      if (received.replySerial != serial) continue;
      if (received.reply && replyType != nullptr && !g_variant_is_of_type(received.reply->get(), G_VARIANT_TYPE(replyType))) {
        return std::unexpected(AtspiCallError{
            AtspiCallFailure::refused, std::string(method) + " answered " + g_variant_get_type_string(received.reply->get())});
      }
      return std::move(received.reply);
    }
  }
}

// Whether the application has closed its end (it ended): what it sent is read and dropped.
bool hungUp(AtspiSocketConnection& connection) {
  (void)connection.receive(Clock::now());
  return connection.closed();
}

}  // namespace

AtspiReply AtspiApplicationCalls::call(const AtspiObject& object, std::string_view interface, std::string_view method,
                                       GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout) const {
  const AtspiVariant owned(parameters == nullptr ? nullptr : g_variant_ref_sink(parameters));
  const auto onTheBus = [&] { return bus_.call(object.peer, object.path, interface, method, owned.get(), replyType, timeout); };
  const auto until = foundation::withinBlockingCallDeadline(Clock::now() + timeout);
  const auto address = serverAddress(bus_, object.peer, until);
  if (!address) return std::unexpected(address.error());
  if (address->empty()) return onTheBus();
  const auto owner = bus_.peerProcessID(object.peer, left(until));
  if (!owner) return onTheBus();
  auto connection = AtspiSocketConnection::openToPeer(*address, *owner, left(until));
  if (!connection) return onTheBus();
  // Nothing of the call reached the application when it cannot be sent.
  const auto serial = (*connection)->call("", object.path, std::string(interface), std::string(method), owned.get());
  if (!serial) return onTheBus();
  auto reply = awaitReply(**connection, *serial, replyType, method, until);
  keep(object.peer, std::move(*connection));
  return reply;
}

void AtspiApplicationCalls::keep(const std::string& peer, std::unique_ptr<AtspiSocketConnection> connection) const {
  const std::scoped_lock lock(mutex_);
  for (auto application = kept_.begin(); application != kept_.end();) {
    std::erase_if(application->second, [](const auto& kept) { return hungUp(*kept); });
    application = application->second.empty() ? kept_.erase(application) : std::next(application);
  }
  if (connection->closed()) return;
  auto& connections = kept_[peer];
  connections.push_back(std::move(connection));
  if (connections.size() > kKeptPerApplication) connections.pop_front();
}

}  // namespace platform
