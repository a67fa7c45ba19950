#pragma once
// The app-server client: speaks the JSON Lines protocol over the standard input and output pipes of a
// running app-server once the initialize exchange is done. It sends requests and waits for their
// answers by id, answers server requests, and hands server requests, notifications and late responses
// to its bounded event queue. The first transport or protocol failure ends the connection: every
// waiting request fails with it, the queue ends with it, and the owner's handler learns it.
//
// An actor: its state lives on its own strand. A reader thread reads standard output one line at a
// time; it has the client resolve answers on the strand and offers events to the queue itself, waiting
// while the queue is full, so the app-server's further output stays in the pipe.
//
// Lines are written without blocking any thread, whole and one after another in the order their
// writers came. A writer waits for as long as its caller does: a request's deadline reaches the client
// as the cancellation of its caller, and a line cut short by it leaves part of a line in the pipe, so
// the connection then ends with disconnected(standardInputWriteFailed(ECANCELED)). A runtime that stops
// reading holds up only the writers; the owner ends it, and with it their writes.
//
// The pipes belong to the owner. The client writes through a duplicate of standard input that it
// closes itself, never the owner's descriptors, and the owner closes standard output only once
// `waitForReaderEnd()` has returned (after `disconnect`, which stops the reader at once). Programs
// ignore SIGPIPE at start (platform/broken_pipe_signal.hpp); `connect` does it as well.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "app/agent_runtime/client/client_reader_control.hpp"
#include "app/agent_runtime/client/macos_vaded_client_event_queue.hpp"
#include "app/agent_runtime/client/vaded_client_event.hpp"
#include "app/agent_runtime/client/vaded_client_failure.hpp"
#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {

class MacOSVadedAppServerClient final : public foundation::Actor,
                                        public std::enable_shared_from_this<MacOSVadedAppServerClient> {
 public:
  // Called on the client's strand, once, when the connection ends with notification requested.
  using DisconnectHandler = std::function<void(VadedClientFailure)>;

  // `maximumPendingRequestCount` must be at least 1: a smaller one is a programming error and aborts.
  // Nothing starts before `connect`.
  static std::shared_ptr<MacOSVadedAppServerClient> create(const boost::asio::any_io_executor& executor,
                                                           VadedJSONLCodec codec,
                                                           std::shared_ptr<MacOSVadedClientEventQueue> events,
                                                           DisconnectHandler disconnectHandler,
                                                           std::int64_t maximumPendingRequestCount);
  // Stops and joins a reader that still runs; a queue still open ends with disconnected(shutdown).
  ~MacOSVadedAppServerClient();

  // Starts the reader on the given descriptors (standard input's write end, standard output's read end).
  // Does nothing when already connected. Fails with standardInputWriteFailed(errno) when the connection
  // cannot be prepared (no duplicate of standard input, no wake-up descriptor, no thread); the client
  // then stays disconnected.
  boost::asio::awaitable<std::expected<void, VadedClientFailure>> connect(int standardInputDescriptor,
                                                                          int standardOutputDescriptor);

  // Sends a request with the next integer id (2 first) and waits for its answer. Cancelling the caller
  // ends the wait with requestCancelled: requestMayHaveExecuted tells whether the whole line had been
  // written, and the answer that comes later is queued as a late response carrying `originID`.
  // Parameters deeper than the codec's depth limit fail with protocolFailure(maximumDepthExceeded).
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> request(
      std::string method, VadedJSONValue params, std::optional<VadedRequestOriginID> originID = std::nullopt);
  // The same with parameters the caller encoded already, so they are not written again here.
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> request(
      std::string method, VadedEncodedParams params, std::optional<VadedRequestOriginID> originID = std::nullopt);

  // Answers a server request with the id exactly as it was received.
  boost::asio::awaitable<std::expected<void, VadedClientFailure>> respond(VadedRequestID id, VadedJSONValue result);

  // Writes one encoded line, whole, before any other line starts. A failed write fails with
  // standardInputWriteFailed but does not end the connection by itself (unless cut short). For this and
  // `respond`, a cancelled caller's write fails with standardInputWriteFailed(ECANCELED), and a
  // connection that ended while the line waited or was written gives notConnected.
  boost::asio::awaitable<std::expected<void, VadedClientFailure>> writeLine(std::string line);

  // Ends the connection with `failure` (the first end wins): waiting requests fail with it, the event
  // queue ends with it after what it holds, the reader is stopped, and the handler is called when
  // `notifyHandler` is set.
  boost::asio::awaitable<void> disconnect(VadedClientFailure failure, bool notifyHandler);

  // Ends the wait of a request whose caller stopped waiting; its entry stays until its answer arrives.
  boost::asio::awaitable<void> abandonPendingRequest(VadedRequestID id);

  const std::shared_ptr<MacOSVadedClientEventQueue>& events() const noexcept { return events_; }

  // Returns once the reader of the latest connection has ended (at once when none was started). One
  // waiter at a time.
  boost::asio::awaitable<void> waitForReaderEnd();

 private:
  struct ConstructionToken {};

 public:
  MacOSVadedAppServerClient(ConstructionToken, const boost::asio::any_io_executor& executor, VadedJSONLCodec codec,
                            std::shared_ptr<MacOSVadedClientEventQueue> events, DisconnectHandler disconnectHandler,
                            std::int64_t maximumPendingRequestCount);

 private:
  using Waiter = foundation::OneShot<std::expected<VadedJSONValue, VadedClientFailure>>;
  struct PendingRequest {
    std::optional<VadedRequestOriginID> originID;
    std::shared_ptr<Waiter> continuation;  // null once the caller stopped waiting
  };
  struct SentRequest {
    VadedRequestID id;
    std::shared_ptr<Waiter> waiter;
    std::string line;
  };
  // How the write of one line ended.
  struct LineWrite {
    enum class End {
      written,
      notStarted,       // the caller was cancelled before any byte went out
      cutShort,         // the caller was cancelled after part of the line; the connection has ended
      failed,           // the pipe refused it, with `errorNumber`
      connectionEnded,  // the connection ended while the line waited or was written
    };
    End end = End::written;
    std::int32_t errorNumber = 0;
  };
  using WriteTurn = foundation::OneShot<bool>;
  struct ReaderTask {
    std::shared_ptr<ClientReaderControl> control;
    std::thread thread;
  };

  // Parameters, or why they could not be encoded: the failure is the request's once it has its id.
  using RequestParams = std::expected<VadedEncodedParams, VadedProtocolFailure>;
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> requestOnStrand(
      std::string method, RequestParams params, std::optional<VadedRequestOriginID> originID);
  boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> sendRequest(
      std::string method, RequestParams params, std::optional<VadedRequestOriginID> originID, bool callerCancelled);
  boost::asio::awaitable<std::expected<void, VadedClientFailure>> respondOnStrand(VadedRequestID id,
                                                                               VadedJSONValue result);
  // Waits for the line's turn, then writes it whole or until the caller is cancelled.
  boost::asio::awaitable<LineWrite> writeWholeLine(std::string line);
  // False when the caller was cancelled before its turn came.
  boost::asio::awaitable<bool> awaitWriteTurn();
  void passWriteTurn();
  // The failure a caller of writeLine or respond gets for a write that did not go through.
  static VadedClientFailure writeLineFailure(const LineWrite& write);

  // Strand-only steps; none of them suspends.
  // A request's checks, id, encoding and registration, in that order.
  std::expected<SentRequest, VadedClientFailure> registerRequest(std::string_view method, const RequestParams& params,
                                                                 const std::optional<VadedRequestOriginID>& originID,
                                                                 bool cancelled);
  std::expected<void, VadedClientFailure> connectNow(int standardInputDescriptor, int standardOutputDescriptor);
  // A failed write ends the connection, then fails the caller with the write's failure.
  VadedClientFailure failedWrite(std::int32_t errorNumber);
  void disconnectNow(const VadedClientFailure& failure, bool notifyHandler);
  void abandonPendingRequestNow(const VadedRequestID& id);
  InboundResolution resolveAnswer(VadedInboundEnvelope answer);

  // The reader thread's body: it holds the client only weakly.
  static void readStandardOutput(std::weak_ptr<MacOSVadedAppServerClient> client, Strand strand,
                                 std::shared_ptr<ClientReaderControl> control, int standardOutputDescriptor,
                                 VadedJSONLCodec codec, std::shared_ptr<MacOSVadedClientEventQueue> events);
  // Ends the connection from the reader thread, on the strand, if the client still exists and the reader
  // still belongs to its latest connection.
  static void endConnectionFromReader(const std::weak_ptr<MacOSVadedAppServerClient>& client, const Strand& strand,
                                      const std::shared_ptr<ClientReaderControl>& control,
                                      const VadedClientFailure& failure);
  // Work a reader posted before the client moved on to another connection must not touch the new one.
  bool isCurrentReader(const ClientReaderControl& control) const;

  const VadedJSONLCodec codec_;
  const std::shared_ptr<MacOSVadedClientEventQueue> events_;
  const DisconnectHandler disconnectHandler_;
  const std::int64_t maximumPendingRequestCount_;
  // The client's own duplicate of standard input; closed and dropped when the connection ends.
  std::shared_ptr<boost::asio::posix::stream_descriptor> standardInput_;
  std::optional<int> standardOutputDescriptor_;
  // Writers waiting for their turn, oldest first, and whether a line is being written.
  std::deque<std::shared_ptr<WriteTurn>> writeTurns_;
  bool lineInProgress_ = false;
  // The reader of the latest connection: stopped when the connection ends, joined when another
  // connection starts or the client goes.
  std::optional<ReaderTask> readerTask_;
  std::int64_t nextRequestID_ = 2;
  std::unordered_map<VadedRequestID, PendingRequest> pendingRequests_;
  bool isConnected_ = false;
};

}  // namespace wayfern
