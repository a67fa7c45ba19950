#include "platform/accessibility/atspi/atspi_call_pipeline.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Enough calls in flight that the target always has the next one queued, few enough that the bus's
// limit of pending replies per connection is never near.
constexpr std::size_t kCallsInFlight = 256;
// How often a wait looks whether the connection has closed under it.
constexpr std::chrono::milliseconds kClosedCheckInterval{250};

// The replies of one batch that came in since its thread last took them.
struct BatchMailbox {
  std::condition_variable arrived;
  std::vector<std::pair<std::size_t, GDBusMessage*>> replies;
};

struct WaitingCall {
  BatchMailbox* mailbox;
  std::size_t index;
};

AtspiReply replyOf(GDBusMessage* message, const char* replyType) {
  if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_ERROR) {
    GError* error = nullptr;
    g_dbus_message_to_gerror(message, &error);
    auto failure = atspiCallErrorOf(error);
    if (error != nullptr) g_error_free(error);
    return std::unexpected(std::move(failure));
  }
  GVariant* body = g_dbus_message_get_body(message);
  AtspiVariant value(body != nullptr ? g_variant_ref(body) : g_variant_ref_sink(g_variant_new_tuple(nullptr, 0)));
  if (replyType != nullptr && !g_variant_is_of_type(value.get(), G_VARIANT_TYPE(replyType))) {
    return std::unexpected(AtspiCallError{AtspiCallFailure::refused, std::string("the reply is of type ") +
                                                                         g_variant_get_type_string(value.get()) +
                                                                         ", not the " + replyType + " asked for"});
  }
  return value;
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

class PipelinedBatch {
 public:
  PipelinedBatch(GDBusConnection* connection, AtspiCallPipeline::Shared& shared, std::vector<AtspiCallRequest> requests,
                 std::optional<Clock::time_point> deadline)
      : connection_(connection),
        shared_(shared),
        requests_(std::move(requests)),
        deadline_(deadline),
        serials_(requests_.size(), 0),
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
      std::vector<std::pair<std::size_t, GDBusMessage*>> arrived;
      {
        std::unique_lock lock(shared_.mutex);
        mailbox_.arrived.wait_until(lock, nextWake(), [&] { return !mailbox_.replies.empty(); });
        arrived.swap(mailbox_.replies);
      }
      const auto now = Clock::now();
      for (const auto& [index, message] : arrived) {
        finish(index, replyOf(message, requests_[index].replyType));
        g_object_unref(message);
        peers_[requests_[index].peer].lastReply = now;
      }
      if (deadline_ && now >= *deadline_) {
        abandonAll({AtspiCallFailure::timedOut, "no reply before the deadline of the call it serves"},
                   notSent(AtspiCallFailure::timedOut, "the deadline of the call it serves has passed"));
      } else if (g_dbus_connection_is_closed(connection_)) {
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
    if (!sent) {
      auto failure = atspiCallErrorOf(error);
      if (error != nullptr) g_error_free(error);
      return fail(std::move(failure));
    }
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
    std::vector<std::size_t> ended;
    {
      std::lock_guard lock(shared_.mutex);
      for (const auto index : indices) {
        if (!done_[index] && shared_.waiting.erase(serials_[index]) == 1) ended.push_back(index);
      }
    }
    for (const auto index : ended) finish(index, std::unexpected(error));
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

  GDBusConnection* connection_;
  AtspiCallPipeline::Shared& shared_;
  std::vector<AtspiCallRequest> requests_;
  std::optional<Clock::time_point> deadline_;
  std::vector<guint32> serials_;
  std::vector<Clock::time_point> sentAt_;
  std::vector<bool> done_;
  std::vector<AtspiReply> replies_;
  BatchMailbox mailbox_;
  std::unordered_map<std::string, PeerProgress> peers_;
  std::size_t next_ = 0;
  std::size_t inFlight_ = 0;
};

}  // namespace

AtspiCallPipeline::AtspiCallPipeline(GDBusConnection* connection) : connection_(connection), shared_(new Shared()) {
  // The filter may still run while it is being removed: the state goes with the filter, not with us.
  filter_ = g_dbus_connection_add_filter(connection_, takeBatchReply, shared_,
                                         +[](gpointer data) { delete static_cast<Shared*>(data); });
}

AtspiCallPipeline::~AtspiCallPipeline() { g_dbus_connection_remove_filter(connection_, filter_); }

std::vector<AtspiReply> AtspiCallPipeline::callAll(std::vector<AtspiCallRequest> requests,
                                                   std::optional<Clock::time_point> deadline) const {
  return PipelinedBatch(connection_, *shared_, std::move(requests), deadline).run();
}

}  // namespace platform
