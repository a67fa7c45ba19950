#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#include "app/agent_runtime/client/standard_output_line_reader.hpp"
#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/waitable_descriptor.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "platform/broken_pipe_signal.hpp"

namespace wayfern {
namespace {

using Failure = VadedClientFailure;
using Reason = VadedClientDisconnectReason;

// The failure that ends the connection for one met while reading or handling a line.
Failure connectionEndFor(const Failure& failure) {
  switch (failure.kind()) {
    case Failure::Case::standardInputWriteFailed:
      return Failure::disconnected(
          Reason::standardInputWriteFailed(std::get<Failure::SystemError>(failure.payload()).code));
    case Failure::Case::disconnected:
      return failure;
    case Failure::Case::protocolFailure:
      return Failure::disconnected(Reason::protocolFailure(std::get<VadedProtocolFailure>(failure.payload())));
    default:
      return Failure::disconnected(Reason::standardOutputReadFailed(EIO));
  }
}

std::optional<VadedClientEvent> eventFor(VadedInboundEnvelope& envelope) {
  if (auto* request = std::get_if<VadedInboundEnvelope::ServerRequest>(&envelope.value())) {
    return VadedClientEvent::serverRequest(std::move(request->id), std::move(request->method),
                                           std::move(request->params));
  }
  if (auto* notification = std::get_if<VadedInboundEnvelope::Notification>(&envelope.value())) {
    return VadedClientEvent::notification(std::move(notification->method), std::move(notification->params));
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<MacOSVadedAppServerClient> MacOSVadedAppServerClient::create(
    const boost::asio::any_io_executor& executor, VadedJSONLCodec codec,
    std::shared_ptr<MacOSVadedClientEventQueue> events, DisconnectHandler disconnectHandler,
    std::int64_t maximumPendingRequestCount) {
  return std::make_shared<MacOSVadedAppServerClient>(ConstructionToken{}, executor, std::move(codec), std::move(events),
                                                     std::move(disconnectHandler), maximumPendingRequestCount);
}

MacOSVadedAppServerClient::MacOSVadedAppServerClient(ConstructionToken, const boost::asio::any_io_executor& executor,
                                                     VadedJSONLCodec codec,
                                                     std::shared_ptr<MacOSVadedClientEventQueue> events,
                                                     DisconnectHandler disconnectHandler,
                                                     std::int64_t maximumPendingRequestCount)
    : Actor(executor),
      codec_(std::move(codec)),
      events_(std::move(events)),
      disconnectHandler_(std::move(disconnectHandler)),
      maximumPendingRequestCount_(foundation::requireAtLeastOne(
          maximumPendingRequestCount, "the pending request limit of the app-server client")) {}

MacOSVadedAppServerClient::~MacOSVadedAppServerClient() {
  // Nothing else can hold the client now, so its state is ours to read off the strand.
  if (!readerTask_) return;
  readerTask_->control->requestStop();
  // Releases a reader that waits for room in the queue.
  if (isConnected_) events_->finish(Failure::disconnected(Reason::shutdown()));
  if (readerTask_->thread.joinable()) readerTask_->thread.join();
}

boost::asio::awaitable<std::expected<void, VadedClientFailure>> MacOSVadedAppServerClient::connect(
    int standardInputDescriptor, int standardOutputDescriptor) {
  return onStrand([self = shared_from_this(), standardInputDescriptor,
                   standardOutputDescriptor]() -> boost::asio::awaitable<std::expected<void, VadedClientFailure>> {
    co_return self->connectNow(standardInputDescriptor, standardOutputDescriptor);
  });
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> MacOSVadedAppServerClient::request(
    std::string method, VadedJSONValue params, std::optional<VadedRequestOriginID> originID) {
  // Written here, on the caller's side, rather than on the strand every other request waits for.
  return requestOnStrand(std::move(method), VadedEncodedParams::encode(params, codec_.maximumJSONDepth()),
                         std::move(originID));
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> MacOSVadedAppServerClient::request(
    std::string method, VadedEncodedParams params, std::optional<VadedRequestOriginID> originID) {
  return requestOnStrand(std::move(method), std::move(params), std::move(originID));
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> MacOSVadedAppServerClient::requestOnStrand(
    std::string method, RequestParams params, std::optional<VadedRequestOriginID> originID) {
  // A caller that no longer throws on cancellation may call while already cancelled.
  const bool callerCancelled = foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  // A named body: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto body = [self = shared_from_this(), method = std::move(method), params = std::move(params), originID,
               callerCancelled]() mutable {
    return self->sendRequest(std::move(method), std::move(params), std::move(originID), callerCancelled);
  };
  co_return co_await onStrand(std::move(body));
}

boost::asio::awaitable<std::expected<void, VadedClientFailure>> MacOSVadedAppServerClient::respond(
    VadedRequestID id, VadedJSONValue result) {
  return onStrand([self = shared_from_this(), id = std::move(id), result = std::move(result)]() mutable {
    return self->respondOnStrand(std::move(id), std::move(result));
  });
}

boost::asio::awaitable<std::expected<void, VadedClientFailure>> MacOSVadedAppServerClient::writeLine(std::string line) {
  return onStrand([self = shared_from_this(),
                   line = std::move(line)]() mutable -> boost::asio::awaitable<std::expected<void, VadedClientFailure>> {
    // Made apart from its await: g++ 12 destroys the temporaries of a co_await expression twice.
    auto writing = self->writeWholeLine(std::move(line));
    const LineWrite write = co_await std::move(writing);
    if (write.end == LineWrite::End::written) co_return std::expected<void, VadedClientFailure>();
    co_return std::unexpected(writeLineFailure(write));
  });
}

boost::asio::awaitable<void> MacOSVadedAppServerClient::disconnect(VadedClientFailure failure, bool notifyHandler) {
  return onStrand(
      [self = shared_from_this(), failure = std::move(failure), notifyHandler]() -> boost::asio::awaitable<void> {
        self->disconnectNow(failure, notifyHandler);
        co_return;
      });
}

boost::asio::awaitable<void> MacOSVadedAppServerClient::abandonPendingRequest(VadedRequestID id) {
  return onStrand([self = shared_from_this(), id = std::move(id)]() -> boost::asio::awaitable<void> {
    self->abandonPendingRequestNow(id);
    co_return;
  });
}

boost::asio::awaitable<void> MacOSVadedAppServerClient::waitForReaderEnd() {
  return onStrand([self = shared_from_this()]() -> boost::asio::awaitable<void> {
    if (!self->readerTask_) co_return;
    const std::shared_ptr<ClientReaderControl> control = self->readerTask_->control;
    co_await control->waitForEnd();
  });
}

boost::asio::awaitable<std::expected<VadedJSONValue, VadedClientFailure>> MacOSVadedAppServerClient::sendRequest(
    std::string method, RequestParams params, std::optional<VadedRequestOriginID> originID, bool callerCancelled) {
  // A cancellation ends the wait below as a value, never as an exception past this body.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  // Nothing suspends before the registration, so this is the state the registration sees.
  const bool cancelled =
      callerCancelled || foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  std::expected<SentRequest, VadedClientFailure> sent = registerRequest(method, params, originID, cancelled);
  std::optional<std::expected<VadedJSONValue, VadedClientFailure>> answer;
  if (!sent) answer.emplace(std::unexpected(std::move(sent.error())));
  if (!answer) {
    auto writing = writeWholeLine(std::move(sent->line));
    const LineWrite write = co_await std::move(writing);
    // A cancellation that came as the write ended reaches no wait: it is seen here.
    const bool cancelledMeanwhile = foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
    switch (write.end) {
      case LineWrite::End::written:
        if (cancelledMeanwhile) abandonPendingRequestNow(sent->id);
        break;
      case LineWrite::End::connectionEnded:  // the waiter holds the end
        break;
      case LineWrite::End::notStarted:
      case LineWrite::End::cutShort:
        pendingRequests_.erase(sent->id);
        answer.emplace(std::unexpected(Failure::requestCancelled(sent->id, false)));
        break;
      case LineWrite::End::failed:
        pendingRequests_.erase(sent->id);
        answer.emplace(std::unexpected(failedWrite(write.errorNumber)));
        break;
    }
  }
  if (!answer) {
    try {
      answer = co_await sent->waiter->wait();
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
    }
  }
  if (!answer) {
    // Cancelled: the waiter now holds requestCancelled, or the answer or the end that came first.
    abandonPendingRequestNow(sent->id);
    answer = co_await sent->waiter->wait();
  }
  co_return std::move(*answer);
}

std::expected<MacOSVadedAppServerClient::SentRequest, VadedClientFailure> MacOSVadedAppServerClient::registerRequest(
    std::string_view method, const RequestParams& params, const std::optional<VadedRequestOriginID>& originID,
    bool cancelled) {
  requireOwnStrand();
  if (!isConnected_) return std::unexpected(Failure::notConnected());
  if (std::ssize(pendingRequests_) >= maximumPendingRequestCount_) {
    return std::unexpected(Failure::pendingRequestCapacityExceeded(maximumPendingRequestCount_));
  }
  if (nextRequestID_ == std::numeric_limits<std::int64_t>::max()) {
    return std::unexpected(Failure::requestIdentifierExhausted());
  }
  VadedRequestID id = VadedRequestID::integer(nextRequestID_++);
  if (!params) return std::unexpected(Failure::protocolFailure(params.error()));
  auto line = encodeCanonicalJSONRequest(id, method, *params, codec_.maximumLineByteCount());
  if (!line) return std::unexpected(Failure::protocolFailure(std::move(line.error())));

  auto waiter = std::make_shared<Waiter>();
  pendingRequests_.insert_or_assign(id, PendingRequest{originID, waiter});
  if (cancelled) {
    pendingRequests_.erase(id);
    return std::unexpected(Failure::requestCancelled(std::move(id), false));
  }
  return SentRequest{std::move(id), std::move(waiter), std::move(*line)};
}

boost::asio::awaitable<std::expected<void, VadedClientFailure>> MacOSVadedAppServerClient::respondOnStrand(
    VadedRequestID id, VadedJSONValue result) {
  auto line =
      encodeCanonicalJSONLine(VadedWireResponse{std::move(id), std::move(result)}, codec_.maximumLineByteCount());
  if (!line) co_return std::unexpected(Failure::protocolFailure(std::move(line.error())));
  auto writing = writeWholeLine(std::move(*line));
  const LineWrite write = co_await std::move(writing);
  if (write.end == LineWrite::End::written) co_return std::expected<void, VadedClientFailure>();
  if (write.end == LineWrite::End::failed) co_return std::unexpected(failedWrite(write.errorNumber));
  co_return std::unexpected(writeLineFailure(write));
}

boost::asio::awaitable<MacOSVadedAppServerClient::LineWrite> MacOSVadedAppServerClient::writeWholeLine(
    std::string line) {
  requireOwnStrand();
  // A cancellation ends the waits below as values, never as an exception past this body.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  if (!isConnected_) co_return LineWrite{LineWrite::End::connectionEnded};
  const bool hasTurn = co_await awaitWriteTurn();
  if (!hasTurn) co_return LineWrite{LineWrite::End::notStarted};
  // A cancellation that came as the turn was handed over reaches no wait: it is seen here (awaits stay
  // out of conditions, which g++ 12 miscompiles).
  const bool cancelledBeforeWriting = foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state);
  if (cancelledBeforeWriting) {
    passWriteTurn();
    co_return LineWrite{LineWrite::End::notStarted};
  }
  const auto stream = standardInput_;
  if (!stream || !isConnected_) {
    passWriteTurn();
    co_return LineWrite{LineWrite::End::connectionEnded};
  }
  const auto [error, written] =
      co_await boost::asio::async_write(*stream, boost::asio::buffer(line), boost::asio::as_tuple(boost::asio::use_awaitable));
  passWriteTurn();
  if (!error) co_return LineWrite{LineWrite::End::written};
  // Closed by the connection's end.
  if (standardInput_ != stream) co_return LineWrite{LineWrite::End::connectionEnded};
  if (error != boost::asio::error::operation_aborted) co_return LineWrite{LineWrite::End::failed, error.value()};
  if (written == 0) co_return LineWrite{LineWrite::End::notStarted};
  // Part of a line is in the pipe: nothing can follow it.
  disconnectNow(Failure::disconnected(Reason::standardInputWriteFailed(ECANCELED)), true);
  co_return LineWrite{LineWrite::End::cutShort};
}

boost::asio::awaitable<bool> MacOSVadedAppServerClient::awaitWriteTurn() {
  if (!lineInProgress_) {
    lineInProgress_ = true;
    co_return true;
  }
  auto turn = std::make_shared<WriteTurn>();
  writeTurns_.push_back(turn);
  bool cancelled = false;
  try {
    co_await turn->wait();
  } catch (const boost::system::system_error& failure) {
    if (failure.code() != boost::asio::error::operation_aborted) throw;
    cancelled = true;
  }
  if (!cancelled) co_return true;
  // Still waiting: leave the queue. Handed the turn already: pass it on.
  if (const auto waiting = std::find(writeTurns_.begin(), writeTurns_.end(), turn); waiting != writeTurns_.end()) {
    writeTurns_.erase(waiting);
  } else {
    passWriteTurn();
  }
  co_return false;
}

void MacOSVadedAppServerClient::passWriteTurn() {
  requireOwnStrand();
  if (writeTurns_.empty()) {
    lineInProgress_ = false;
    return;
  }
  const auto next = writeTurns_.front();
  writeTurns_.pop_front();
  next->resume(true);
}

VadedClientFailure MacOSVadedAppServerClient::writeLineFailure(const LineWrite& write) {
  switch (write.end) {
    case LineWrite::End::failed:
      return Failure::standardInputWriteFailed(write.errorNumber);
    case LineWrite::End::connectionEnded:
      return Failure::notConnected();
    default:
      return Failure::standardInputWriteFailed(ECANCELED);
  }
}

std::expected<void, VadedClientFailure> MacOSVadedAppServerClient::connectNow(int standardInputDescriptor,
                                                                              int standardOutputDescriptor) {
  requireOwnStrand();
  if (isConnected_) return {};
  // Linux has no per-descriptor way to keep a write to a closed pipe from raising SIGPIPE.
  platform::ignoreBrokenPipeSignal();
  auto input = foundation::waitableDuplicate(strand(), standardInputDescriptor);
  if (!input) return std::unexpected(Failure::standardInputWriteFailed(input.error()));
  auto control = ClientReaderControl::create();
  if (!control) return std::unexpected(Failure::standardInputWriteFailed(control.error()));
  if (readerTask_) {
    // Stopped when its connection ended; nothing it waits for can hold it any longer.
    if (readerTask_->thread.joinable()) readerTask_->thread.join();
    readerTask_.reset();
  }
  standardInput_ = std::make_shared<boost::asio::posix::stream_descriptor>(std::move(*input));
  standardOutputDescriptor_ = standardOutputDescriptor;
  isConnected_ = true;
  try {
    std::thread reader(&MacOSVadedAppServerClient::readStandardOutput, weak_from_this(), strand(), *control,
                       standardOutputDescriptor, codec_, events_);
    readerTask_.emplace(ReaderTask{std::move(*control), std::move(reader)});
  } catch (const std::system_error& failure) {
    standardInput_.reset();
    standardOutputDescriptor_.reset();
    isConnected_ = false;
    return std::unexpected(Failure::standardInputWriteFailed(failure.code().value()));
  }
  return {};
}

VadedClientFailure MacOSVadedAppServerClient::failedWrite(std::int32_t errorNumber) {
  disconnectNow(Failure::disconnected(Reason::standardInputWriteFailed(errorNumber)), true);
  return Failure::standardInputWriteFailed(errorNumber);
}

void MacOSVadedAppServerClient::disconnectNow(const VadedClientFailure& failure, bool notifyHandler) {
  requireOwnStrand();
  if (!isConnected_) return;
  isConnected_ = false;
  // Ends a write under way; its writer still holds the stream.
  boost::system::error_code ignored;
  standardInput_->close(ignored);
  standardInput_.reset();
  standardOutputDescriptor_.reset();
  if (readerTask_) readerTask_->control->requestStop();
  // Abandoned entries go without a late response.
  auto pending = std::exchange(pendingRequests_, {});
  for (auto& [id, entry] : pending) {
    if (entry.continuation) entry.continuation->resume(std::unexpected(failure));
  }
  events_->finish(failure);
  if (notifyHandler && disconnectHandler_) disconnectHandler_(failure);
}

void MacOSVadedAppServerClient::abandonPendingRequestNow(const VadedRequestID& id) {
  requireOwnStrand();
  const auto entry = pendingRequests_.find(id);
  if (entry == pendingRequests_.end() || !entry->second.continuation) return;
  std::shared_ptr<Waiter> waiter = std::exchange(entry->second.continuation, nullptr);
  waiter->resume(std::unexpected(Failure::requestCancelled(id, true)));
}

InboundResolution MacOSVadedAppServerClient::resolveAnswer(VadedInboundEnvelope answer) {
  requireOwnStrand();
  if (!isConnected_) return InboundResolution{.keepReading = false, .lateResponse = std::nullopt};
  VadedRequestID id;
  std::expected<VadedJSONValue, VadedClientFailure> outcome;
  if (auto* response = std::get_if<VadedInboundEnvelope::Response>(&answer.value())) {
    id = response->id;
    outcome = std::move(response->result);
  } else {
    auto& error = std::get<VadedInboundEnvelope::Error>(answer.value());
    id = error.id;
    outcome =
        std::unexpected(Failure::serverError(error.id, error.code, std::move(error.message), std::move(error.data)));
  }
  const auto found = pendingRequests_.find(id);
  if (found == pendingRequests_.end()) {
    disconnectNow(connectionEndFor(Failure::protocolFailure(VadedProtocolFailure::unexpectedResponseID(id))), true);
    return InboundResolution{.keepReading = false, .lateResponse = std::nullopt};
  }
  PendingRequest entry = std::move(found->second);
  pendingRequests_.erase(found);
  if (entry.continuation) {
    entry.continuation->resume(std::move(outcome));
    return InboundResolution{};
  }
  auto lateOutcome = [&] {
    if (outcome) return VadedLateResponseOutcome::result(std::move(*outcome));
    auto& error = std::get<Failure::ServerError>(outcome.error().payload());
    return VadedLateResponseOutcome::serverError(error.code, error.message, error.data);
  }();
  return InboundResolution{
      .keepReading = true,
      .lateResponse = VadedClientEvent::lateResponse(std::move(id), std::move(entry.originID), std::move(lateOutcome))};
}

void MacOSVadedAppServerClient::readStandardOutput(std::weak_ptr<MacOSVadedAppServerClient> client, Strand strand,
                                                   std::shared_ptr<ClientReaderControl> control,
                                                   int standardOutputDescriptor, VadedJSONLCodec codec,
                                                   std::shared_ptr<MacOSVadedClientEventQueue> events) {
  StandardOutputLineReader lines(standardOutputDescriptor, control->wakeDescriptor(), codec.maximumLineByteCount());
  // One line is read and fully handled, waiting for room in the queue included, before the next.
  while (!control->isStopRequested()) {
    auto line = lines.readStandardOutputLine();
    if (!line) {
      if (line.error()) endConnectionFromReader(client, strand, control, connectionEndFor(*line.error()));
      break;
    }
    // Decoding is pure: it runs here, off the strand, which only sees what it must resolve.
    auto envelope = codec.decodeInboundLine(*line);
    if (!envelope) {
      endConnectionFromReader(client, strand, control,
                              connectionEndFor(Failure::protocolFailure(std::move(envelope.error()))));
      break;
    }
    std::optional<VadedClientEvent> event = eventFor(*envelope);
    if (!event) {
      boost::asio::post(strand, [client, control, answer = std::move(*envelope)]() mutable {
        const auto self = client.lock();
        control->deliver(self && self->isCurrentReader(*control)
                             ? self->resolveAnswer(std::move(answer))
                             : InboundResolution{.keepReading = false, .lateResponse = std::nullopt});
      });
      auto resolution = control->awaitResolution();
      if (!resolution || !resolution->keepReading) break;
      event = std::move(resolution->lateResponse);
    }
    // Waits while the queue is full; the app-server's further output stays in the pipe meanwhile.
    if (event && !control->isStopRequested()) events->send(std::move(*event));
  }
  control->markEnded();
}

void MacOSVadedAppServerClient::endConnectionFromReader(const std::weak_ptr<MacOSVadedAppServerClient>& client,
                                                        const Strand& strand,
                                                        const std::shared_ptr<ClientReaderControl>& control,
                                                        const VadedClientFailure& failure) {
  boost::asio::post(strand, [client, control, failure] {
    const auto self = client.lock();
    if (self && self->isCurrentReader(*control)) self->disconnectNow(failure, true);
  });
}

bool MacOSVadedAppServerClient::isCurrentReader(const ClientReaderControl& control) const {
  return readerTask_ && readerTask_->control.get() == &control;
}

}  // namespace wayfern
