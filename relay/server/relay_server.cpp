#include "relay/server/relay_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <charconv>
#include <limits>
#include <list>
#include <mutex>

#include <fmt/format.h>

#include "relay/body/json_object.hpp"
#include "relay/body/model_from_body.hpp"
#include "relay/business/business_failure.hpp"
#include "relay/business/business_failure_stream.hpp"
#include "relay/diagnostics/relay_diagnostic_sink.hpp"
#include "relay/diagnostics/relay_request_observation.hpp"
#include "relay/diagnostics/transport_error_redaction.hpp"
#include "relay/routing/hop_by_hop_headers.hpp"
#include "relay/routing/inbound_request.hpp"
#include "relay/routing/search_adaptation.hpp"
#include "relay/control/turn_metadata.hpp"
#include "relay/recovery/indexed_summary_stream.hpp"
#include "relay/recovery/media_rejection.hpp"
#include "relay/recovery/reasoning_repair.hpp"
#include "relay/recovery/recovery_archive_retention.hpp"
#include "relay/recovery/recovery_image_archive.hpp"
#include "relay/recovery/recovery_summary_input.hpp"
#include "relay/routing/upstream_rewrites.hpp"
#include "relay/server/upstream_client.hpp"
#include "relay/server/upstream_flight.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::size_t kRequestSlots = 32;
constexpr std::int64_t kBodyBudgetLimit = 1073741824;
constexpr std::size_t kHeaderByteLimit = 65536;
constexpr std::size_t kHeaderLineLimit = 128;
constexpr auto kHeaderReadTimeout = 5s;
constexpr auto kRequestReadTimeout = 30s;
constexpr auto kIdleTimeout = 90s;
constexpr auto kResponseHeaderTimeout = 300s;
constexpr auto kGracefulShutdownDeadline = 2s;
// While the process has no descriptor left, accepting again at once would only fail again.
constexpr auto kAcceptPauseFirst = 5ms;
constexpr auto kAcceptPauseLimit = 1s;
constexpr std::size_t kTransportCauseLimit = 4096;
constexpr std::size_t kTransportCauseCut = 4084;
constexpr std::size_t kVodiDUDAnnotationReadLimit = kVodiDUDAnnotationExcerpt + 1;
constexpr std::size_t kBusinessCaptureLimit = 65536;
constexpr std::size_t kCoalescedWriteLimit = 65536;

std::string statusLine(int status) {
  const auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return fmt::format("HTTP/1.1 {} {}\r\n", status, reason.empty() ? std::string_view("status code") : std::string_view(reason.data(), reason.size()));
}

std::string completeAnswer(int status, const HeaderList& headers, std::string_view body, bool close) {
  std::string text = statusLine(status);
  for (const auto& [name, value] : headers.fields()) text += name + ": " + value + "\r\n";
  text += fmt::format("Content-Length: {}\r\n", body.size());
  if (close) text += "Connection: close\r\n";
  text += "\r\n";
  text += body;
  return text;
}

std::string localErrorAnswer(int status, std::string_view message) {
  HeaderList headers;
  headers.add("Content-Type", "application/json");
  headers.add("Cache-Control", "no-store");
  return completeAnswer(status, headers, localErrorBody(message), true);
}

class BodyBudget {
 public:
  bool acquire(std::int64_t amount) {
    const std::lock_guard lock(mutex_);
    if (amount < 0 || amount > kBodyBudgetLimit - used_) return false;
    used_ += amount;
    return true;
  }
  void release(std::int64_t amount) {
    const std::lock_guard lock(mutex_);
    used_ -= amount;
  }

 private:
  std::mutex mutex_;
  std::int64_t used_ = 0;
};

// Runs `action` when the scope ends, whatever the way out.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

// A JSON answer of the maker whose status a business failure may change: looked at through a prefix.
bool isBusinessJSONCandidate(const UpstreamHead& head) {
  if (head.status != 200 && (head.status < 400 || head.status > 999)) return false;
  if (mediaType(head.headers.value("Content-Type")) != "application/json" || head.headers.count("Content-Encoding") > 0) {
    return false;
  }
  const std::string length = head.headers.value("Content-Length");
  if (length.empty()) return true;
  std::size_t declared = 0;
  const auto [end, failure] = std::from_chars(length.data(), length.data() + length.size(), declared);
  return failure == std::errc() && end == length.data() + length.size() && declared <= kBusinessCaptureLimit;
}

// An event stream of the maker whose error events may carry business failures.
bool isBusinessStreamCandidate(const UpstreamHead& head) {
  const auto encodings = head.headers.values("Content-Encoding");
  return head.status == 200 && mediaType(head.headers.value("Content-Type")) == "text/event-stream" &&
         (encodings.empty() || (encodings.size() == 1 && encodings.front() == "identity"));
}

struct Connection {
  beast::tcp_stream* stream = nullptr;
  bool busy = false;
};

struct PreparedRequest {
  std::string service;
  RelayRouteSnapshot route;
  UpstreamRequest upstream;
  std::vector<std::string> secrets;  // what redaction removes from failure texts
  bool clientWantsClose = false;
  RelayRequestObservation* observation = nullptr;
  bool* cancelled = nullptr;  // set when the client went away during the exchange
  std::shared_ptr<MediaRecoveryScope> recoveryScope;  // a media recovery's compaction
};

// A refusal the relay answers in place of the upstream: status 400, JSON, these exact bytes.
UpstreamFlight localRefusalFlight(std::vector<std::pair<std::string, std::string>> headers, std::string body) {
  UpstreamHead head{400, {}};
  for (auto& [name, value] : headers) head.headers.add(std::move(name), std::move(value));
  std::deque<UpstreamEvent> events;
  events.emplace_back(std::move(head));
  events.emplace_back(UpstreamData{std::move(body)});
  events.emplace_back(UpstreamEnd{});
  return UpstreamFlight(std::move(events));
}

UpstreamFlight localRefusalFlight(std::string body) {
  return localRefusalFlight({{"Content-Type", "application/json"}}, std::move(body));
}

// What a capture of a refusal may look at: a 400 answer that is not compressed, of at most 65,536 bytes.
bool isCapturableRefusal(const UpstreamHead& head) {
  if (head.status != 400) return false;
  const auto encodings = head.headers.values("Content-Encoding");
  if (!encodings.empty() && !(encodings.size() == 1 && (encodings.front().empty() || encodings.front() == "identity"))) {
    return false;
  }
  const std::string length = head.headers.value("Content-Length");
  if (length.empty()) return true;
  std::size_t declared = 0;
  const auto [end, failure] = std::from_chars(length.data(), length.data() + length.size(), declared);
  return failure == std::errc() && end == length.data() + length.size() && declared <= kMediaRejectionCaptureLimit;
}

// Waits until the request is woken: by the wake it leaves in `line`, by its client's watch or by an
// upstream event. A wake that came before the wait ends it at once.
asio::awaitable<void> waitInLine(const RequestWatch& watch, std::vector<std::function<void()>>& line) {
  auto& wakeUp = *watch.wakeUp;
  if (!wakeUp.notified) {
    line.push_back([weakWakeUp = std::weak_ptr(watch.wakeUp)] {
      if (auto target = weakWakeUp.lock()) target->ring();
    });
    wakeUp.timer.expires_at(asio::steady_timer::time_point::max());
    boost::system::error_code ignored;
    co_await wakeUp.timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  wakeUp.notified = false;
}

// One upstream attempt and, for a 400 refusal, its whole body when it fits the capture.
struct UpstreamAttempt {
  UpstreamFlight flight;
  std::optional<UpstreamHead> head;
  std::optional<std::string> refusalBody;
};

}  // namespace

struct RelayServer::State {
  asio::io_context& io;
  RelayConfiguration configuration;
  RelayUpstreams upstreams;
  tcp::acceptor acceptor;
  UpstreamClient client;
  std::atomic<std::size_t> activeRequests{0};
  BodyBudget budget;
  std::list<Connection> connections;
  asio::steady_timer acceptPause;
  asio::steady_timer connectionEnded;  // cancelled whenever a connection ends: the shutdown waits on it
  bool stopping = false;

  State(asio::io_context& context, RelayConfiguration config, RelayUpstreams routes)
      : io(context),
        configuration(std::move(config)),
        upstreams(std::move(routes)),
        acceptor(context),
        client(configuration.transport),
        acceptPause(context),
        connectionEnded(context) {}

  asio::awaitable<void> write(beast::tcp_stream& stream, std::string_view bytes, boost::system::error_code& error) {
    co_await asio::async_write(stream, asio::buffer(bytes.data(), bytes.size()),
                               asio::redirect_error(asio::use_awaitable, error));
  }

  const std::string& upstreamURL(const PreparedRequest& request) const {
    return request.service == kVodiDUDService ? upstreams.vodiDUDResponsesURL : upstreams.makerResponsesURL;
  }

  std::string transportErrorAnswer(const PreparedRequest& request, const UpstreamFailure& failure) {
    std::string cause = redactTransportError(failure.text.empty() ? "transport failed without an error" : failure.text,
                                             request.secrets);
    bool causeTruncated = false;
    if (cause.size() > kTransportCauseLimit) {
      cause = std::string(utf8Prefix(cause, kTransportCauseCut)) + " [truncated]";
      causeTruncated = true;
    }
    const std::string& upstream = upstreamURL(request);
    std::string types = "[";
    for (const auto& type : failure.errorTypes) {
      if (types.size() > 1) types += ',';
      types += encodeJsonString(type);
    }
    types += ']';
    const std::string body = fmt::format(
        "{{\"error\":{},\"corvaneTalvoTransport\":{{\"source\":\"responsesRelay\",\"service\":{},\"upstream\":{},"
        "\"cause\":{},\"errorTypes\":{},\"timeout\":{},\"cancelled\":{},\"causeTruncated\":{},\"chainTruncated\":false}}}}\n",
        encodeJsonString("upstream transport failed: " + cause), encodeJsonString(request.service),
        encodeJsonString(upstream), encodeJsonString(cause), types, failure.timeout, failure.cancelled, causeTruncated);
    HeaderList headers;
    headers.add("Content-Type", "application/json");
    headers.add("Cache-Control", "no-store");
    return completeAnswer(502, headers, body, true);
  }

  // One attempt: start it, wait for the head, capture a refusal's body.
  asio::awaitable<UpstreamAttempt> attempt(UpstreamRequest request, const RequestWatch& watch) {
    UpstreamAttempt result{UpstreamFlight(client, std::move(request), watch), std::nullopt, std::nullopt};
    result.head = co_await result.flight.head(watch);
    if (result.head && isCapturableRefusal(*result.head)) {
      result.refusalBody = co_await result.flight.captureBody(watch, kMediaRejectionCaptureLimit);
    }
    co_return result;
  }

  // An attempt of a maker request with the encrypted reasoning repair: a refusal naming one reasoning
  // item that cannot be verified is answered by one resend without that item. Once an item was
  // rejected, every later attempt of the request goes without it.
  asio::awaitable<UpstreamAttempt> repairedAttempt(UpstreamRequest request, const PreparedRequest& prepared,
                                                   const RequestWatch& watch, std::string& rejectedID) {
    auto withoutRejected = [&](UpstreamRequest& retry, const std::string& id) {
      if (auto body = withoutRejectedReasoning(retry.body, id)) {
        retry.body = std::move(*body);
        deriveIdempotencyKeys(retry.headers, "reasoning-repair:" + id);
        return true;
      }
      return false;
    };
    if (!rejectedID.empty()) {
      withoutRejected(request, rejectedID);
      co_return co_await attempt(std::move(request), watch);
    }
    UpstreamRequest retry = request;
    auto first = co_await attempt(std::move(request), watch);
    if (!first.refusalBody || mediaType(first.head->headers.value("Content-Type")) != "application/json") co_return first;
    const std::string declared = first.head->headers.value("Content-Length");
    if (!declared.empty() && declared != std::to_string(first.refusalBody->size())) co_return first;
    const std::string id = rejectedReasoningID(*first.refusalBody);
    if (id.empty() || !withoutRejected(retry, id) || *watch.clientGone) co_return first;
    if (configuration.control->recoveryAdmission(prepared.route, prepared.recoveryScope.get(),
                                                 configuration.clock->now()) != MediaRecoveryAdmission::admitted) {
      co_return first;
    }
    rejectedID = id;
    co_return co_await attempt(std::move(retry), watch);
  }

  // A media-budget refusal of an ordinary turn is remembered for the thread, so that the application
  // may begin a recovery of it.
  void observeMediaRejection(const PreparedRequest& prepared, const HeaderList& inboundHeaders, const UpstreamAttempt& answer) {
    if (configuration.mediaDirectory.empty() || !answer.refusalBody) return;
    if (inboundHeaders.count(kTurnMetadataHeader) != 1) return;
    const auto metadata = decodeTurnMetadata(inboundHeaders.value(kTurnMetadataHeader));
    if (!metadata || metadata->requestKind != "turn" || !metadata->recoveryEpoch.empty() ||
        inboundHeaders.value("Session-ID") != metadata->threadID || !isUUIDShaped(metadata->threadID) ||
        !isUUIDShaped(metadata->turnID) || !isMediaBudgetRefusal(*answer.refusalBody)) {
      return;
    }
    configuration.control->recordMediaRejection(metadata->threadID, metadata->turnID, prepared.route.corvaneEpoch,
                                                configuration.clock->now());
  }

  // The answer of a maker request outside any recovery. A continuation is judged again before it goes
  // upstream: the maker credential may have changed while its body arrived.
  asio::awaitable<UpstreamFlight> makerFlight(const PreparedRequest& prepared, const HeaderList& inboundHeaders,
                                              const RequestWatch& watch) {
    if (!configuration.control->allowsMediaContinuation(inboundHeaders.value(kTurnMetadataHeader), prepared.route)) {
      co_return localRefusalFlight(accountChangedRefusalBody());
    }
    std::string rejectedID;
    auto answer = co_await repairedAttempt(prepared.upstream, prepared, watch, rejectedID);
    observeMediaRejection(prepared, inboundHeaders, answer);
    co_return std::move(answer.flight);
  }

  static UpstreamFlight refusalFlight(MediaRecoveryAdmission admission) {
    return localRefusalFlight(admission == MediaRecoveryAdmission::accountChanged ? accountChangedRefusalBody()
                                                                                  : recoveryExpiredRefusalBody());
  }

  static UpstreamFlight replayedRejection(const MediaRecoveryScope::Rejection& rejection) {
    return localRefusalFlight(rejection.headers, rejection.body);
  }

  // The compaction of a thread in media recovery, sent as summary attempts with fewer and fewer images
  // keeping their pixels until one fits the model's media budget. Gives the answer and, when the
  // summary was accepted with archived images, the index path to append to it.
  asio::awaitable<std::pair<UpstreamFlight, std::string>> summaryFlight(const PreparedRequest& prepared,
                                                                        const RequestWatch& watch) {
    auto& scope = *prepared.recoveryScope;
    // The scope's summary round trips run one after another: a request waits in the scope's line until
    // the holder lets go, or until its own client goes away.
    while (scope.held) {
      co_await waitInLine(watch, scope.waiting);
      if (*watch.clientGone) co_return std::pair(UpstreamFlight(), std::string());
    }
    scope.held = true;
    ScopeExit release([&scope] {
      scope.held = false;
      // Whoever of the line runs first takes the scope; the others queue up again.
      for (auto& wake : std::exchange(scope.waiting, {})) wake();
    });
    auto& control = *configuration.control;
    const auto admission = control.recoveryAdmission(prepared.route, &scope, configuration.clock->now());
    if (admission != MediaRecoveryAdmission::admitted) co_return std::pair(refusalFlight(admission), std::string());
    if (scope.rejection) co_return std::pair(replayedRejection(*scope.rejection), std::string());

    pruneRecoveryArchive(configuration.mediaDirectory, RecoveryArchiveRetention{}, std::chrono::system_clock::now());
    RecoverySummaryInput input(prepared.upstream.body, configuration.mediaDirectory, scope.identity.thread,
                               scope.identity.failedTurn);
    std::string rejectedID;
    std::optional<UpstreamAttempt> previous;
    std::string lastSent;
    for (std::uint8_t policy = scope.policy; policy <= 2; ++policy) {
      if (*watch.clientGone) co_return std::pair(UpstreamFlight(), std::string());
      const auto current = control.recoveryAdmission(prepared.route, &scope, configuration.clock->now());
      if (current != MediaRecoveryAdmission::admitted) {
        co_return std::pair(previous ? std::move(previous->flight) : refusalFlight(current), std::string());
      }
      auto projected = input.project(static_cast<RecoveryImagePolicy>(policy));
      if (!projected) {
        scope.rejection = MediaRecoveryScope::Rejection{{{"Content-Type", "application/json"}}, summaryUnpreparedRefusalBody()};
        co_return std::pair(replayedRejection(*scope.rejection), std::string());
      }
      if (previous && *projected == lastSent) continue;
      UpstreamRequest summary = prepared.upstream;
      summary.body = *projected;
      if (policy == 1 || policy == 2) {
        const std::string seed = policy == 1 ? "media-recovery:user-images:" : "media-recovery:text-only:";
        deriveIdempotencyKeys(summary.headers, seed + summary.headers.value("X-Turn-ID"));
      }
      scope.policy = policy;
      auto answer = co_await repairedAttempt(std::move(summary), prepared, watch, rejectedID);
      if (!answer.refusalBody || !isMediaBudgetRefusal(*answer.refusalBody)) {
        const bool indexed = answer.head && answer.head->status == 200 && input.indexed();
        co_return std::pair(std::move(answer.flight),
                            indexed ? recoveryIndexPath(configuration.mediaDirectory, scope.identity.thread,
                                                        scope.identity.failedTurn)
                                    : std::string());
      }
      lastSent = std::move(*projected);
      previous = std::move(answer);
    }
    // Every policy was refused for the media budget: that refusal is final for the scope.
    MediaRecoveryScope::Rejection rejection;
    for (const auto& field : previous->head->headers.fields()) rejection.headers.push_back(field);
    rejection.body = *previous->refusalBody;
    scope.rejection = std::move(rejection);
    co_return std::pair(std::move(previous->flight), std::string());
  }

  // Sends the request upstream and streams the answer back. True when the connection may carry another request.
  asio::awaitable<bool> forward(beast::tcp_stream& stream, PreparedRequest request, const HeaderList& inboundHeaders) {
    RequestWatch watch{std::make_shared<RequestWakeUp>(stream.get_executor()), std::make_shared<bool>(false),
                       std::chrono::steady_clock::now() + kResponseHeaderTimeout};
    std::weak_ptr<RequestWakeUp> weakWakeUp = watch.wakeUp;

    // The client going away shows as the end of its side of the connection, or as the connection being
    // closed by a shutdown. `watching` ends before this request's frame does.
    auto watching = std::make_shared<bool>(true);
    stream.socket().async_wait(tcp::socket::wait_read,
                               [clientGone = watch.clientGone, watching, weakWakeUp, &stream](boost::system::error_code) {
      if (!*watching) return;
      char peek;
      if (!stream.socket().is_open() ||
          ::recv(stream.socket().native_handle(), &peek, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
        *clientGone = true;
      }
      if (auto target = weakWakeUp.lock()) target->ring();
    });
    ScopeExit stopWatching([&] {
      *watching = false;
      boost::system::error_code ignored;
      if (stream.socket().is_open()) stream.socket().cancel(ignored);
    });

    UpstreamFlight flight;
    std::string indexPath;
    if (request.service == kVodiDUDService) {
      flight = UpstreamFlight(client, request.upstream, watch);
    } else if (request.recoveryScope) {
      std::tie(flight, indexPath) = co_await summaryFlight(request, watch);
    } else {
      flight = co_await makerFlight(request, inboundHeaders, watch);
    }
    co_return co_await streamAnswer(stream, request, flight, watch, indexPath);
  }

  // Streams one upstream answer (or the relay's own refusal in its place) to the client.
  asio::awaitable<bool> streamAnswer(beast::tcp_stream& stream, PreparedRequest& request, UpstreamFlight& flight,
                                     const RequestWatch& watch, const std::string& indexPath) {
    // What the answer's modifiers hold back before the head can be written.
    enum class Held { nothing, vodiDUD401, businessJSON };
    Held held = Held::nothing;
    bool headWritten = false;
    std::optional<BusinessFailureStream> businessStream;
    std::optional<IndexedSummaryStream> indexedStream;
    std::string captured;
    UpstreamHead heldHead;
    boost::system::error_code error;
    auto writeHead = [&](UpstreamHead& head) -> asio::awaitable<bool> {
      removeHopByHopHeaders(head.headers);
      std::string text = statusLine(head.status);
      for (const auto& [name, value] : head.headers.fields()) text += name + ": " + value + "\r\n";
      text += "Transfer-Encoding: chunked\r\n";
      if (request.clientWantsClose) text += "Connection: close\r\n";
      text += "\r\n";
      co_await write(stream, text, error);
      headWritten = !error;
      co_return headWritten;
    };
    auto writeChunk = [&](std::string_view bytes) -> asio::awaitable<bool> {
      if (bytes.empty()) co_return true;
      char sizeLine[24];
      const auto sizeEnd = fmt::format_to(sizeLine, "{:x}\r\n", bytes.size());
      const std::array<asio::const_buffer, 3> chunk = {
          asio::buffer(sizeLine, static_cast<std::size_t>(sizeEnd - sizeLine)), asio::buffer(bytes.data(), bytes.size()),
          asio::buffer("\r\n", 2)};
      co_await asio::async_write(stream, chunk, asio::redirect_error(asio::use_awaitable, error));
      if (request.observation != nullptr) {
        if (error) {
          request.observation->downstreamWriteFailed(error.message());
        } else {
          request.observation->downstreamWritten(bytes);
        }
      }
      co_return !error;
    };
    // A held business JSON answer goes out with the status its captured bytes call for.
    auto releaseBusinessJSON = [&](bool complete) -> asio::awaitable<bool> {
      held = Held::nothing;
      if (complete) {
        if (const auto changed = normalizedBusinessStatus(heldHead.status, captured)) {
          heldHead.headers.set("X-Corvane-Original-Status", std::to_string(heldHead.status));
          heldHead.status = *changed;
        }
      }
      if (!co_await writeHead(heldHead)) co_return false;
      co_return co_await writeChunk(captured);
    };
    for (;;) {
      UpstreamEvent event;
      const bool waitingForHead = !headWritten && held == Held::nothing;
      const auto wait = co_await flight.next(watch, waitingForHead, event);
      if (wait == UpstreamFlight::Wait::clientGone) {
        if (request.cancelled != nullptr) *request.cancelled = true;
        co_return false;
      }
      if (wait == UpstreamFlight::Wait::headTimeout) {
        if (request.observation != nullptr) {
          request.observation->roundTripFailed(request.service, upstreamURL(request), "timeout awaiting response headers");
        }
        const std::string answer = transportErrorAnswer(
            request, UpstreamFailure{"timeout awaiting response headers", {"response_header_timeout"}, true, false});
        co_await write(stream, answer, error);
        co_return false;
      }
      if (auto* head = std::get_if<UpstreamHead>(&event)) {
        if (request.observation != nullptr) {
          request.observation->roundTripAnswered(request.service, upstreamURL(request), head->status, head->headers);
        }
        if (!indexPath.empty()) {
          if (head->status != 200 || mediaType(head->headers.value("Content-Type")) != "text/event-stream") {
            const std::string answer =
                transportErrorAnswer(request, UpstreamFailure{"media recovery expected a summary event stream", {}, false, false});
            co_await write(stream, answer, error);
            co_return false;
          }
          indexedStream.emplace(indexPath);
        }
        if (request.service == kVodiDUDService) {
          if (head->status == 401 && isCredentialRevisionShape(request.route.credentialRevision)) {
            held = Held::vodiDUD401;
            heldHead = std::move(*head);
            continue;
          }
        } else if (isBusinessJSONCandidate(*head)) {
          held = Held::businessJSON;
          heldHead = std::move(*head);
          continue;
        } else if (isBusinessStreamCandidate(*head)) {
          businessStream.emplace();
        }
        if (businessStream || indexedStream) {
          for (const auto name : {"Content-Length", "ETag", "Content-MD5", "Digest"}) head->headers.remove(name);
        }
        if (!co_await writeHead(*head)) co_return false;
        continue;
      }
      if (auto* data = std::get_if<UpstreamData>(&event)) {
        // What else has arrived meanwhile goes out in the same write.
        if (held == Held::nothing) flight.takeQueuedData(data->bytes, kCoalescedWriteLimit);
        if (request.observation != nullptr) request.observation->upstreamRead(data->bytes);
        if (held == Held::vodiDUD401) {
          captured += data->bytes;
          if (captured.size() < kVodiDUDAnnotationReadLimit) continue;
          co_return co_await writeAnnotated401(stream, request, heldHead, captured, false);
        }
        if (held == Held::businessJSON) {
          captured += data->bytes;
          if (captured.size() <= kBusinessCaptureLimit) continue;
          if (!co_await releaseBusinessJSON(false)) co_return false;
          continue;
        }
        // Named, not a temporary: g++ 12 destroys some temporaries of a co_await operand twice.
        std::string passed = businessStream ? businessStream->feed(data->bytes) : std::move(data->bytes);
        if (indexedStream) {
          auto indexed = indexedStream->feed(passed);
          if (!indexed) co_return false;  // the summary cannot go on: the connection is cut
          passed = std::move(*indexed);
        }
        if (!co_await writeChunk(passed)) co_return false;
        continue;
      }
      const auto& end = std::get<UpstreamEnd>(event);
      if (request.observation != nullptr) {
        if (!end.failure) {
          request.observation->upstreamEnded();
        } else if (!headWritten && held == Held::nothing) {
          request.observation->roundTripFailed(request.service, upstreamURL(request), end.failure->text);
        } else {
          request.observation->upstreamReadFailed(end.failure->text);
        }
      }
      if (held == Held::vodiDUD401) {
        co_return co_await writeAnnotated401(stream, request, heldHead, captured, end.failure.has_value());
      }
      if (held == Held::businessJSON && !co_await releaseBusinessJSON(!end.failure)) co_return false;
      if (end.failure) {
        if (!headWritten) {
          const std::string answer = transportErrorAnswer(request, *end.failure);
          co_await write(stream, answer, error);
        }
        // After the answer has begun, a failed upstream read cuts the connection.
        co_return false;
      }
      std::string rest = businessStream ? businessStream->finish() : std::string();
      if (indexedStream) {
        auto indexed = indexedStream->feed(rest);
        auto tail = indexed ? indexedStream->finish() : std::move(indexed);
        if (!indexed || !tail) co_return false;
        rest = *indexed + *tail;
      }
      if (!co_await writeChunk(rest)) co_return false;
      co_await write(stream, "0\r\n\r\n", error);
      co_return !error && !request.clientWantsClose;
    }
  }

  asio::awaitable<bool> writeAnnotated401(beast::tcp_stream& stream, const PreparedRequest& request, UpstreamHead head,
                                          const std::string& captured, bool readFailed) {
    removeHopByHopHeaders(head.headers);
    head.headers.remove("Content-Encoding");
    head.headers.set("Content-Type", "application/json");
    const std::string body = annotatedVodiDUDAuthenticationBody(
        request.route.credentialRevision, std::string_view(captured).substr(0, kVodiDUDAnnotationReadLimit), readFailed);
    boost::system::error_code error;
    const std::string answer = completeAnswer(401, head.headers, body, request.clientWantsClose);
    co_await write(stream, answer, error);
    co_return !error && !request.clientWantsClose;
  }

  // Handles one request whose header has been read. True when the connection may carry another.
  asio::awaitable<bool> handle(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                               http::request_parser<http::string_body>& parser,
                               std::chrono::steady_clock::time_point started) {
    const auto& header = parser.get();
    InboundRequest inbound{std::string(header.method_string()), std::string(header.target()), {}, std::nullopt};
    for (const auto& field : header) inbound.headers.add(std::string(field.name_string()), std::string(field.value()));
    if (parser.content_length()) inbound.declaredLength = *parser.content_length();
    if (parser.chunked()) inbound.declaredLength.reset();
    boost::system::error_code error;
    auto refuse = [&](int status, std::string_view message) -> asio::awaitable<bool> {
      boost::system::error_code ignored;
      const std::string answer = localErrorAnswer(status, message);
      co_await write(stream, answer, ignored);
      co_return false;
    };
    if (inbound.headers.fields().size() > kHeaderLineLimit) co_return co_await refuse(431, "request header too large");
    if (auto failure = validateInboundRequest(inbound)) co_return co_await refuse(failure->statusCode, failure->message);
    if (inbound.headers.count(kModelServiceHeader) != 1) co_return co_await refuse(400, "conversationServiceUnresolved");
    const std::string authorization = inbound.headers.value("Authorization");
    const auto decision = configuration.control->snapshot(authorization, inbound.headers.value(kModelServiceHeader));
    if (!decision.failureCode.empty()) {
      const int status = decision.failureCode == "vodiDUDNotConnected"            ? 503
                         : decision.failureCode == "conversationServiceUnresolved" ? 400
                                                                                    : 401;
      co_return co_await refuse(status, decision.failureCode);
    }
    if (!configuration.control->allowsMediaContinuation(inbound.headers.value(kTurnMetadataHeader), decision.snapshot)) {
      co_return co_await refuse(400, "The account for automatic context recovery has changed.");
    }
    if (activeRequests.fetch_add(1) >= kRequestSlots) {
      activeRequests.fetch_sub(1);
      co_return co_await refuse(503, "relay capacity exhausted");
    }
    ScopeExit freeSlot([this] { activeRequests.fetch_sub(1); });
    std::optional<RelayRequestObservation> observation;
    bool cancelled = false;
    if (configuration.diagnosticSink != nullptr) observation.emplace(inbound.headers, std::vector<std::string>{authorization, decision.snapshot.accessToken});
    ScopeExit finishObservation([&] {
      if (!observation) return;
      if (auto record = observation->finish(cancelled)) configuration.diagnosticSink->submit(std::move(*record));
    });

    const bool vodiDUD = decision.snapshot.service == kVodiDUDService;
    const auto declared = static_cast<std::int64_t>(*inbound.declaredLength);
    if (!budget.acquire(declared * 8)) co_return co_await refuse(503, "relay body capacity exhausted");
    ScopeExit releaseBudget([this, declared] { budget.release(declared * 8); });
    const auto encodings = inbound.headers.values("Content-Encoding");
    if (!encodings.empty() && !(encodings.size() == 1 && (encodings.front().empty() || encodings.front() == "identity"))) {
      // co_await-temporary: trivial
      co_return co_await refuse(vodiDUD ? 400 : 415, "request content encoding unsupported");
    }
    // Admitted: a client waiting to be invited sends its body now rather than after its own pause.
    if (header.version() >= 11 && equalsIgnoringASCIICase(inbound.headers.value("Expect"), "100-continue")) {
      co_await write(stream, "HTTP/1.1 100 Continue\r\n\r\n", error);
      if (error) co_return false;
    }
    parser.body_limit(kRequestBodyLimit);
    stream.expires_at(started + kRequestReadTimeout);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
    stream.expires_never();
    if (error) {
      const bool shortBody = error == http::error::partial_message || error == beast::error::timeout;
      // co_await-temporary: trivial
      co_return co_await refuse(400, shortBody && !vodiDUD ? "request length mismatch" : "request body unreadable");
    }
    std::string body = std::move(parser.get().body());
    if (body.size() != *inbound.declaredLength) {
      // co_await-temporary: trivial
      co_return co_await refuse(400, vodiDUD ? "request body unreadable" : "request length mismatch");
    }
    const auto model = modelFromBody(body);
    if (!model) co_return co_await refuse(400, "invalid model request");

    PreparedRequest prepared;
    prepared.service = decision.snapshot.service;
    prepared.route = decision.snapshot;
    prepared.secrets = {authorization, decision.snapshot.accessToken};
    prepared.clientWantsClose = !parser.get().keep_alive();
    prepared.observation = observation ? &*observation : nullptr;
    prepared.cancelled = &cancelled;
    if (vodiDUD) {
      auto aliased = applyVodiDUDModelAlias(body, *model);
      if (!aliased) co_return co_await refuse(400, "invalid model request");
      prepared.upstream = {upstreams.vodiDUDResponsesURL, vodiDUDUpstreamHeaders(inbound.headers, decision.snapshot),
                           std::move(*aliased)};
    } else {
      auto adapted = adaptSearchRequestWithPolicy(body, *model, productionSearchPolicy(), kProductionEnvironment);
      if (!adapted) {
        const std::string message = "search capability adaptation failed: " + adapted.error();
        co_return co_await refuse(400, message);
      }
      prepared.upstream = {upstreams.makerResponsesURL, makerUpstreamHeaders(inbound.headers, configuration.serviceName),
                           std::move(*adapted)};
      if (inbound.headers.count(kTurnMetadataHeader) == 1) {
        prepared.recoveryScope = configuration.control->matchMediaRecovery(inbound.headers.value("Session-ID"),
                                                                           inbound.headers.value(kTurnMetadataHeader));
      }
    }
    if (observation) observation->observeModel(prepared.upstream.body);
    co_return co_await forward(stream, std::move(prepared), inbound.headers);
  }

  asio::awaitable<void> serveConnection(tcp::socket socket) {
    // Heads and event chunks are separate small writes; each must leave at once.
    boost::system::error_code ignoredOption;
    socket.set_option(tcp::no_delay(true), ignoredOption);
    beast::tcp_stream stream(std::move(socket));
    connections.push_back(Connection{&stream, false});
    const auto self = std::prev(connections.end());
    ScopeExit forget([&] {
      connections.erase(self);
      connectionEnded.cancel();
    });
    beast::flat_buffer buffer;
    bool first = true;
    while (!stopping) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(kHeaderByteLimit);
      // The declared length is judged by the handler, after the header has been read.
      parser.body_limit(std::numeric_limits<std::uint64_t>::max());
      stream.expires_after(first || buffer.size() > 0 ? std::chrono::steady_clock::duration(kHeaderReadTimeout)
                                                     : std::chrono::steady_clock::duration(kIdleTimeout));
      boost::system::error_code error;
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
      if (error == http::error::header_limit) {
        const std::string answer = localErrorAnswer(431, "request header too large");
        co_await write(stream, answer, error);
        break;
      }
      if (error) break;
      first = false;
      self->busy = true;
      const bool keepAlive = co_await handle(stream, buffer, parser, std::chrono::steady_clock::now());
      self->busy = false;
      if (!keepAlive) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
};

RelayServer::RelayServer(std::unique_ptr<State> state) : state_(std::move(state)) {}
RelayServer::~RelayServer() = default;

std::expected<std::unique_ptr<RelayServer>, std::string> RelayServer::open(asio::io_context& io,
                                                                           RelayConfiguration configuration) {
  auto upstreams = validateRelayConfiguration(configuration);
  if (!upstreams) return std::unexpected(upstreams.error());
  auto state = std::make_unique<State>(io, std::move(configuration), std::move(*upstreams));
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  state->acceptor.open(endpoint.protocol(), error);
  if (!error) state->acceptor.bind(endpoint, error);
  if (!error) state->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected("listen failed: " + error.message());
  return std::unique_ptr<RelayServer>(new RelayServer(std::move(state)));
}

std::uint16_t RelayServer::port() const {
  boost::system::error_code error;
  return state_->acceptor.local_endpoint(error).port();
}

bool RelayServer::listensOnLoopback() const {
  boost::system::error_code error;
  const auto endpoint = state_->acceptor.local_endpoint(error);
  return !error && endpoint.address().is_loopback() && endpoint.port() >= 1;
}

asio::awaitable<std::string> RelayServer::serve() {
  std::chrono::steady_clock::duration pause = kAcceptPauseFirst;
  for (;;) {
    boost::system::error_code error;
    tcp::socket socket = co_await state_->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
    if (error == asio::error::operation_aborted || state_->stopping) co_return std::string();
    if (error == asio::error::no_descriptors) {
      // Connections already open go on being served meanwhile; the pause grows while none frees up.
      state_->acceptPause.expires_after(pause);
      co_await state_->acceptPause.async_wait(asio::redirect_error(asio::use_awaitable, error));
      pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kAcceptPauseLimit);
      continue;
    }
    if (error) {
      if (error == asio::error::connection_aborted) continue;
      co_return error.message();
    }
    pause = kAcceptPauseFirst;
    foundation::spawnTask(state_->io, state_->serveConnection(std::move(socket)), "relay connection");
  }
}

asio::awaitable<std::expected<void, std::string>> RelayServer::shutdown() {
  auto& state = *state_;
  state.stopping = true;
  boost::system::error_code ignored;
  state.acceptor.close(ignored);
  state.acceptPause.cancel();
  const auto deadline = std::chrono::steady_clock::now() + kGracefulShutdownDeadline;
  for (;;) {
    for (auto& connection : state.connections) {
      if (!connection.busy) connection.stream->socket().close(ignored);
    }
    if (state.connections.empty()) co_return std::expected<void, std::string>();
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Woken when a connection ends, or at the deadline.
    state.connectionEnded.expires_at(deadline);
    co_await state.connectionEnded.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
  }
  for (auto& connection : state.connections) connection.stream->socket().close(ignored);
  co_return std::unexpected(std::string("context deadline exceeded"));
}

}  // namespace relay
