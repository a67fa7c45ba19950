#include "platform/accessibility/atspi/atspi_call_pipeline.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/concurrency/checked_condition_variable.hpp"
#include "platform/accessibility/atspi/atspi_wire_reply.hpp"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Enough calls in flight that the target always has the next one queued, few enough that the bus's
// limit of pending replies per connection is never near.
constexpr std::size_t kCallsInFlight = 256;
// How often a wait looks whether the connection has closed under it.
constexpr std::chrono::milliseconds kClosedCheckInterval{250};
// Batches run side by side from several threads each take a socket; a few are kept for the next ones.
constexpr std::size_t kIdleSocketsKept = 4;
constexpr std::chrono::milliseconds kSocketOpenTimeout{2000};

// The replies of one batch that came in since its thread last took them.
struct BatchMailbox {
  foundation::CheckedConditionVariable arrived;
  std::vector<std::pair<std::size_t, GDBusMessage*>> replies;
};

struct WaitingCall {
  BatchMailbox* mailbox;
  std::size_t index;
};

// The reply, or why it is not of the type asked for.
AtspiReply ofType(AtspiReply reply, const char* replyType) {
  if (!reply || replyType == nullptr || g_variant_is_of_type(reply->get(), G_VARIANT_TYPE(replyType))) return reply;
  return std::unexpected(AtspiCallError{AtspiCallFailure::refused, std::string("the reply is of type ") +
                                                                       g_variant_get_type_string(reply->get()) +
                                                                       ", not the " + replyType + " asked for"});
}

AtspiCallError notSent(AtspiCallFailure failure, std::string why) { return {failure, "not sent: " + std::move(why)}; }

}  // namespace

struct AtspiCallPipeline::Shared {
  std::mutex mutex;
  // The calls in flight of every batch on the connection, by their serial.
  std::unordered_map<guint32, WaitingCall> waiting;
};

namespace {

// Runs on the connection's I/O thread for every message it receives: a reply to a call of a batch goes
// to the batch, anything else on its way.
GDBusMessage* takeBatchReply(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
  if (!incoming) return message;
  const auto type = g_dbus_message_get_message_type(message);
  if (type != G_DBUS_MESSAGE_TYPE_METHOD_RETURN && type != G_DBUS_MESSAGE_TYPE_ERROR) return message;
  auto* shared = static_cast<AtspiCallPipeline::Shared*>(data);
  std::lock_guard lock(shared->mutex);
  const auto found = shared->waiting.find(g_dbus_message_get_reply_serial(message));
  if (found == shared->waiting.end()) return message;
  found->second.mailbox->replies.emplace_back(found->second.index, message);
  found->second.mailbox->arrived.notify_one();
  shared->waiting.erase(found);
  return nullptr;
}

// What one callAll keeps of each peer it calls.
struct PeerProgress {
  // Its calls in flight, in the order they were sent; answered ones leave from the front.
  std::deque<std::size_t> inFlight;
  std::optional<Clock::time_point> lastReply;
  // Set once it answered nothing for a call's time-out.
  std::optional<AtspiCallError> stalled;
};

// How a batch's calls go out and their replies come in: on the shared connection, or on a socket
// connection of the batch's own.
class BatchTransport {
 public:
  virtual ~BatchTransport() = default;
  // Sends the call of request `index`; why it was not sent.
  virtual std::optional<AtspiCallError> send(const AtspiCallRequest& request, std::size_t index) = 0;
  // The replies that came in, by request, waiting until `until` for one.
  virtual std::vector<std::pair<std::size_t, AtspiReply>> wait(Clock::time_point until) = 0;
  // Stops waiting for the reply of request `index`: false when it came in meanwhile (the next wait
  // gives it).
  virtual bool forget(std::size_t index) = 0;
  virtual bool closed() const = 0;
};

// The calls on the shared connection: its I/O thread hands each reply over through the filter.
class SharedConnectionTransport final : public BatchTransport {
 public:
  SharedConnectionTransport(GDBusConnection* connection, AtspiCallPipeline::Shared& shared, std::size_t calls)
      : connection_(connection), shared_(shared), serials_(calls, 0) {}
  ~SharedConnectionTransport() override {
    std::lock_guard lock(shared_.mutex);
    for (const auto& [index, message] : mailbox_.replies) g_object_unref(message);
  }

  std::optional<AtspiCallError> send(const AtspiCallRequest& request, std::size_t index) override {
    GDBusMessage* message = g_dbus_message_new_method_call(request.peer.c_str(), request.path.c_str(),
                                                           request.interface.c_str(), request.method.c_str());
    if (request.parameters) g_dbus_message_set_body(message, request.parameters.get());
    g_dbus_message_set_flags(message, G_DBUS_MESSAGE_FLAGS_NO_AUTO_START);
    GError* error = nullptr;
    bool sent = false;
    {
      // The serial is known only once the message is on its way: holding the lock keeps its reply from
      // being looked for before it is registered.
      std::lock_guard lock(shared_.mutex);
      guint32 serial = 0;
      sent = g_dbus_connection_send_message(connection_, message, G_DBUS_SEND_MESSAGE_FLAGS_NONE, &serial, &error);
      if (sent) {
        shared_.waiting.emplace(serial, WaitingCall{&mailbox_, index});
        serials_[index] = serial;
      }
    }
    g_object_unref(message);
    if (sent) return std::nullopt;
    auto failure = atspiCallErrorOf(error);
    if (error != nullptr) g_error_free(error);
    return failure;
  }

  std::vector<std::pair<std::size_t, AtspiReply>> wait(Clock::time_point until) override {
    std::vector<std::pair<std::size_t, GDBusMessage*>> arrived;
    {
      std::unique_lock lock(shared_.mutex);
      mailbox_.arrived.wait_until(lock, until, [&] { return !mailbox_.replies.empty(); });
      arrived.swap(mailbox_.replies);
    }
    std::vector<std::pair<std::size_t, AtspiReply>> replies;
    replies.reserve(arrived.size());
    for (const auto& [index, message] : arrived) {
      replies.emplace_back(index, atspiReplyOfMessage(message));
      g_object_unref(message);
    }
    return replies;
  }

  bool forget(std::size_t index) override {
    std::lock_guard lock(shared_.mutex);
    return shared_.waiting.erase(serials_[index]) == 1;
  }

  bool closed() const override { return g_dbus_connection_is_closed(connection_); }

 private:
  GDBusConnection* connection_;
  AtspiCallPipeline::Shared& shared_;
  BatchMailbox mailbox_;
  std::vector<guint32> serials_;
};

// The calls on a socket connection the batch holds alone: written and read on the batch's thread.
class OwnSocketTransport final : public BatchTransport {
 public:
  explicit OwnSocketTransport(AtspiSocketConnection& connection) : connection_(connection) {}

  std::optional<AtspiCallError> send(const AtspiCallRequest& request, std::size_t index) override {
    const auto serial = connection_.call(request.peer, request.path, request.interface, request.method, request.parameters.get());
    if (!serial) return AtspiCallError{AtspiCallFailure::connectionLost, serial.error()};
    waiting_.emplace(*serial, index);
    return std::nullopt;
  }

  std::vector<std::pair<std::size_t, AtspiReply>> wait(Clock::time_point until) override {
    std::vector<std::pair<std::size_t, AtspiReply>> replies;
    for (auto& arrived : connection_.receive(until)) {
      const auto found = waiting_.find(arrived.replySerial);
      if (found == waiting_.end()) continue;  // a reply to a call given up on
      replies.emplace_back(found->second, std::move(arrived.reply));
      waiting_.erase(found);
    }
    return replies;
  }

  bool forget(std::size_t index) override {
    return std::erase_if(waiting_, [&](const auto& entry) { return entry.second == index; }) == 1;
  }

  bool closed() const override { return connection_.closed(); }

 private:
  AtspiSocketConnection& connection_;
  std::unordered_map<guint32, std::size_t> waiting_;
};

class PipelinedBatch {
 public:
  PipelinedBatch(BatchTransport& transport, std::vector<AtspiCallRequest> requests, std::optional<Clock::time_point> deadline)
      : transport_(transport),
        requests_(std::move(requests)),
        deadline_(deadline),
        sentAt_(requests_.size()),
        done_(requests_.size(), false) {
    replies_.reserve(requests_.size());
    for (std::size_t index = 0; index < requests_.size(); ++index) {
      replies_.emplace_back(std::unexpected(AtspiCallError{AtspiCallFailure::refused, "not sent"}));
    }
  }

  std::vector<AtspiReply> run() {
    for (;;) {
      while (inFlight_ < kCallsInFlight && next_ < requests_.size()) send(next_++);
      if (inFlight_ == 0 && next_ == requests_.size()) break;
      auto arrived = transport_.wait(nextWake());
      const auto now = Clock::now();
      for (auto& [index, reply] : arrived) {
        finish(index, ofType(std::move(reply), requests_[index].replyType));
        peers_[requests_[index].peer].lastReply = now;
      }
      if (deadline_ && now >= *deadline_) {
        abandonAll({AtspiCallFailure::timedOut, "no reply before the deadline of the call it serves"},
                   notSent(AtspiCallFailure::timedOut, "the deadline of the call it serves has passed"));
      } else if (transport_.closed()) {
        abandonAll({AtspiCallFailure::connectionLost, "the accessibility bus closed the connection"},
                   notSent(AtspiCallFailure::connectionLost, "the accessibility bus closed the connection"));
      } else {
        stallSilentPeers(now);
      }
    }
    return std::move(replies_);
  }

 private:
  void finish(std::size_t index, AtspiReply reply) {
    if (done_[index]) return;
    replies_[index] = std::move(reply);
    done_[index] = true;
    --inFlight_;
  }

  void send(std::size_t index) {
    const auto& request = requests_[index];
    const auto fail = [&](AtspiCallError error) {
      replies_[index] = std::unexpected(std::move(error));
      done_[index] = true;
    };
    if (!g_variant_is_object_path(request.path.c_str())) {
      return fail({AtspiCallFailure::objectGone, "not an object path: " + request.path});
    }
    if (!g_dbus_is_name(request.peer.c_str())) return fail({AtspiCallFailure::objectGone, "not a bus name: " + request.peer});
    if (!g_dbus_is_interface_name(request.interface.c_str()) || !g_dbus_is_member_name(request.method.c_str())) {
      return fail({AtspiCallFailure::notOffered, "not a method name: " + request.interface + "." + request.method});
    }
    if (deadline_ && Clock::now() >= *deadline_) {
      return fail(
          notSent(AtspiCallFailure::timedOut, "the deadline of the call it serves has passed (" + request.method + ")"));
    }
    auto& peer = peers_[request.peer];
    if (peer.stalled) return fail(*peer.stalled);
    if (const auto failure = transport_.send(request, index)) return fail(*failure);
    sentAt_[index] = Clock::now();
    peer.inFlight.push_back(index);
    ++inFlight_;
  }

  // When the oldest unanswered call of a peer times out: its time-out after the later of its sending and
  // the peer's last reply.
  std::optional<Clock::time_point> silenceEnd(PeerProgress& peer) {
    while (!peer.inFlight.empty() && done_[peer.inFlight.front()]) peer.inFlight.pop_front();
    if (peer.inFlight.empty()) return std::nullopt;
    const auto oldest = peer.inFlight.front();
    const auto heardFrom = std::max(sentAt_[oldest], peer.lastReply.value_or(sentAt_[oldest]));
    return heardFrom + std::max(requests_[oldest].timeout, std::chrono::milliseconds(1));
  }

  Clock::time_point nextWake() {
    auto wake = Clock::now() + kClosedCheckInterval;
    if (deadline_) wake = std::min(wake, *deadline_);
    for (auto& [name, peer] : peers_) {
      if (const auto end = silenceEnd(peer)) wake = std::min(wake, *end);
    }
    return wake;
  }

  void stallSilentPeers(Clock::time_point now) {
    for (auto& [name, peer] : peers_) {
      const auto end = silenceEnd(peer);
      if (!end || now < *end) continue;
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(requests_[peer.inFlight.front()].timeout);
      peer.stalled = AtspiCallError{AtspiCallFailure::timedOut, name + " answered no call for " +
                                                                     std::to_string(waited.count()) + " ms"};
      std::vector<std::size_t> abandoned(peer.inFlight.begin(), peer.inFlight.end());
      abandon(abandoned, *peer.stalled);
    }
  }

  // Ends the calls in flight among `indices` with `error`; a reply that came in meanwhile is taken
  // instead, on the next round.
  void abandon(const std::vector<std::size_t>& indices, const AtspiCallError& error) {
    for (const auto index : indices) {
      if (!done_[index] && transport_.forget(index)) finish(index, std::unexpected(error));
    }
  }

  void abandonAll(const AtspiCallError& inFlight, const AtspiCallError& unsent) {
    std::vector<std::size_t> sent;
    for (std::size_t index = 0; index < next_; ++index) {
      if (!done_[index]) sent.push_back(index);
    }
    abandon(sent, inFlight);
    for (; next_ < requests_.size(); ++next_) {
      replies_[next_] = std::unexpected(unsent);
      done_[next_] = true;
    }
  }

  BatchTransport& transport_;
  std::vector<AtspiCallRequest> requests_;
  std::optional<Clock::time_point> deadline_;
  std::vector<Clock::time_point> sentAt_;
  std::vector<bool> done_;
  std::vector<AtspiReply> replies_;
  std::unordered_map<std::string, PeerProgress> peers_;
  std::size_t next_ = 0;
  std::size_t inFlight_ = 0;
};

}  // namespace

AtspiCallPipeline::AtspiCallPipeline(GDBusConnection* connection, std::string address)
    : connection_(connection), address_(std::move(address)), shared_(new Shared()) {
  // The filter may still run while it is being removed: the state goes with the filter, not with us.
  filter_ = g_dbus_connection_add_filter(connection_, takeBatchReply, shared_,
                                         +[](gpointer data) { delete static_cast<Shared*>(data); });
}

AtspiCallPipeline::~AtspiCallPipeline() { g_dbus_connection_remove_filter(connection_, filter_); }

std::vector<AtspiReply> AtspiCallPipeline::callAll(std::vector<AtspiCallRequest> requests,
                                                   std::optional<Clock::time_point> deadline) const {
  auto socket = takeSocket();
  if (!socket) {
    SharedConnectionTransport shared(connection_, *shared_, requests.size());
    return PipelinedBatch(shared, std::move(requests), deadline).run();
  }
  OwnSocketTransport own(*socket);
  auto replies = PipelinedBatch(own, std::move(requests), deadline).run();
  giveBackSocket(std::move(socket));
  return replies;
}

std::unique_ptr<AtspiSocketConnection> AtspiCallPipeline::takeSocket() const {
  {
    std::lock_guard lock(socketsMutex_);
    if (!idleSockets_.empty()) {
      auto socket = std::move(idleSockets_.back());
      idleSockets_.pop_back();
      return socket;
    }
    if (socketsRefused_ || address_.empty()) return nullptr;
  }
  auto opened = AtspiSocketConnection::open(address_, kSocketOpenTimeout);
  if (opened) return std::move(*opened);
  // A bus this client cannot reach on a socket of its own is used through the shared connection alone.
  std::lock_guard lock(socketsMutex_);
  socketsRefused_ = true;
  return nullptr;
}

void AtspiCallPipeline::giveBackSocket(std::unique_ptr<AtspiSocketConnection> socket) const {
  if (socket->closed()) return;
  std::lock_guard lock(socketsMutex_);
  if (idleSockets_.size() < kIdleSocketsKept) idleSockets_.push_back(std::move(socket));
}

}  // namespace platform
