#pragma once
// AtspiBus: one connection to the accessibility bus and the calls made on it. Every call waits for at
// most its own time-out on the calling thread (GDBus does the I/O on a thread of its own, so calls
// from several threads proceed side by side and a target that hangs holds up only its callers), and
// never past the deadline of the blocking call the thread runs (foundation/concurrency/call_deadline.hpp).
// A batch of calls (callAll) is pipelined, and its time-outs measure each target's silence
// (atspi_call_pipeline.hpp). When the accessibility bus goes away (its launcher ended), the next call
// looks for it again on the session bus, at most once a second or at once when a new launcher has named
// one, and carries on over a new connection once it is back; until then calls fail as `connectionLost`,
// saying so.
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Owns one reference to a GVariant.
struct AtspiVariantUnref {
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
using AtspiVariant = std::unique_ptr<GVariant, AtspiVariantUnref>;

// Why a call brought no answer.
enum class AtspiCallFailure {
  timedOut,         // no answer within the time-out: the target is busy, stopped or hung
  objectGone,       // the object, or its whole application, is no longer on the bus
  notOffered,       // the object has no such interface, method or property
  refused,          // the target answered with another error
  connectionLost,   // the accessibility bus is gone
};

struct AtspiCallError {
  AtspiCallFailure failure;
  std::string message;
};

using AtspiReply = std::expected<AtspiVariant, AtspiCallError>;

class AtspiCallPipeline;
class AtspiApplicationCalls;

// One call of a batch sent at once (AtspiBus::callAll).
struct AtspiCallRequest {
  std::string peer;
  std::string path;
  std::string interface;
  std::string method;
  // Null for none.
  AtspiVariant parameters;
  // The reply is a tuple of this type; null: any.
  const char* replyType = nullptr;
  // How long the call waits for its reply while its target answers nothing else of the batch.
  std::chrono::milliseconds timeout{0};
};

class AtspiBus {
 public:
  // Connects to the accessibility bus that org.a11y.Bus names on the session bus at
  // `sessionBusAddress` (empty: this session's bus). Waits at most `timeout` for the session bus.
  static std::expected<std::unique_ptr<AtspiBus>, std::string> open(const std::string& sessionBusAddress,
                                                                     std::chrono::milliseconds timeout);
  ~AtspiBus();
  AtspiBus(const AtspiBus&) = delete;
  AtspiBus& operator=(const AtspiBus&) = delete;

  // The connection calls go over now (a new one after a reconnection); owned by the bus.
  GDBusConnection* connection() const;
  // Whether calls reach the accessibility bus now (after looking for it again when it went away).
  bool connected() const;
  // This connection's own name on the bus.
  std::string uniqueName() const;
  // Called, on the thread whose call reconnected, each time the bus came back over a new connection:
  // names of the old bus mean nothing on the new one. One observer; set before calls are made.
  void onReconnected(std::function<void()> observer) { reconnected_ = std::move(observer); }
  // How many times the bus came back over a new connection.
  std::uint64_t reconnections() const;

  // `parameters` is floating or null; the reply is a tuple of `replyType` (null: any).
  std::expected<AtspiVariant, AtspiCallError> call(std::string_view peer, std::string_view path,
                                                   std::string_view interface, std::string_view method,
                                                   GVariant* parameters, const char* replyType,
                                                   std::chrono::milliseconds timeout) const;
  // The calls pipelined, so the target answers them back to back: one reply per request, in order, each
  // what `call` would have answered, or why it got none. A target that answers nothing for a call's
  // time-out fails that call and its later ones of the batch as timed out, at once.
  std::vector<AtspiReply> callAll(std::vector<AtspiCallRequest> requests) const;
  // A call that runs the application's own code (an action), on a connection of its own to the
  // application where it offers one (atspi_application_calls.hpp); otherwise as `call`.
  std::expected<AtspiVariant, AtspiCallError> callApplicationCode(std::string_view peer, std::string_view path,
                                                                  std::string_view interface, std::string_view method,
                                                                  GVariant* parameters, const char* replyType,
                                                                  std::chrono::milliseconds timeout) const;
  // A property's value (unboxed).
  std::expected<AtspiVariant, AtspiCallError> property(std::string_view peer, std::string_view path,
                                                       std::string_view interface, std::string_view name,
                                                       std::chrono::milliseconds timeout) const;
  std::expected<void, AtspiCallError> setProperty(std::string_view peer, std::string_view path,
                                                  std::string_view interface, std::string_view name, GVariant* value,
                                                  std::chrono::milliseconds timeout) const;
  // The process of a peer, as the bus daemon knows it from the connection's credentials.
  std::expected<std::int32_t, AtspiCallError> peerProcessID(std::string_view peer,
                                                            std::chrono::milliseconds timeout) const;

 private:
  // One connection to the bus and the batches over it; batches open their own connections to
  // `address` (atspi_call_pipeline.hpp).
  struct Link;

  AtspiBus(std::shared_ptr<Link> link, std::string sessionBusAddress, std::chrono::milliseconds timeout);
  static std::expected<std::shared_ptr<Link>, std::string> openLink(const std::string& sessionBusAddress,
                                                                     std::chrono::milliseconds timeout);
  // The link calls go over: the current one, or a new one when it closed and the bus is back.
  std::shared_ptr<Link> link() const;
  // Whether a launcher other than the link's, and not yet tried, names the accessibility bus now. Under
  // the link's lock.
  bool newLauncherNamed() const;

  const std::string sessionBusAddress_;
  const std::chrono::milliseconds openTimeout_;
  mutable std::mutex linkMutex_;
  mutable std::shared_ptr<Link> link_;
  mutable std::chrono::steady_clock::time_point lastReconnection_{};
  mutable std::uint64_t reconnections_ = 0;
  mutable std::string launcherTried_;
  std::function<void()> reconnected_;
  std::unique_ptr<AtspiApplicationCalls> applicationCalls_;
};

AtspiCallError atspiCallErrorOf(const GError* error);

}  // namespace platform
