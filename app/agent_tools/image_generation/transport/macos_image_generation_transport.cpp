#include "app/agent_tools/image_generation/transport/macos_image_generation_transport.hpp"

#include <sys/stat.h>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <variant>

#include "platform/http/url_loading_error.hpp"
#include "app/agent_tools/image_generation/transport/image_transfer_evidence.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/files/write_all.hpp"
#include "platform/http/http_exchange.hpp"

namespace wayfern {
namespace {

using TransportOutcome = std::expected<ImageGenerationTransportResponse, ImageGenerationFailure>;

// The size the file system states for the body file; -1 when it cannot say.
std::int64_t statedFileSize(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

std::int64_t inMemoryBodySize(const platform::http::HttpTransferRequest& request) {
  if (request.sharedBody) return static_cast<std::int64_t>(request.sharedBody->size());
  if (request.body) return static_cast<std::int64_t>(request.body->size());
  return -1;
}

// The error that ended the transfer and what lies under it: the library's own code, then the system
// error number when there is one.
std::vector<ImageTransferError> transferErrorChain(const platform::http::HttpTransferOutcome& outcome) {
  std::vector<ImageTransferError> chain{
      {std::string(kURLLoadingErrorDomain), URLLoadingError::fromTransferOutcome(outcome).code},
      {std::string(kTransferLibraryErrorDomain), static_cast<std::int64_t>(outcome.code)}};
  if (outcome.systemError != 0) chain.push_back({std::string(kPOSIXErrorDomain), outcome.systemError});
  return chain;
}

}  // namespace

// Every field below `lock` is read and written only under it. The HTTP callbacks run on the multi's
// serial executor; `send` and `cancel` on their callers' threads. Nothing that can call back into the
// transport (the multi, the waiting coroutine) is called while the lock is held.
struct MacOSImageGenerationTransport::State {
  State(foundation::Clock& transportClock, std::int64_t maximum, std::optional<foundation::UniqueDescriptor> file)
      : clock(transportClock), maximumResponseBytes(maximum), responseFile(std::move(file)), startedAt(clock.now()) {}

  foundation::Clock& clock;
  foundation::OneShot<TransportOutcome> continuation;

  std::mutex lock;
  // Where the request is: not sent yet, sent (with its transfer once the multi started it), or
  // completed. A cancel is asked at any of them.
  struct NotSent {};
  struct Sent {
    std::optional<platform::http::HttpMulti::TransferId> transfer;
  };
  struct Completed {};
  std::variant<NotSent, Sent, Completed> stage;
  bool cancelled = false;
  std::string body;
  std::optional<ImageGenerationFailure> terminalError;
  const std::int64_t maximumResponseBytes;
  std::optional<foundation::UniqueDescriptor> responseFile;
  bool bufferExceeded = false;
  foundation::Clock::TimePoint startedAt;
  std::int64_t receivedBytes = 0;
  std::optional<long> receivedHTTPStatus;
  std::int64_t networkReceivedBytes = 0;
  std::int64_t sentBytes = 0;
  std::int64_t expectedSendBytes = -1;
  platform::http::HttpResponse head;

  // One hold of the lock from the end of the transfer to the decision, so that a cancel arriving
  // meanwhile cannot turn a finished answer into a cancellation.
  void complete(const platform::http::HttpTransferOutcome& outcome) {
    std::optional<TransportOutcome> result;
    {
      const std::lock_guard guard(lock);
      if (std::holds_alternative<Completed>(stage)) return;
      stage = Completed{};
      if (responseFile && responseFile->isOpen() && responseFile->close() != 0 && !terminalError) {
        terminalError = ImageGenerationFailure::responseCaptureFailed(errno);
      }
      responseFile.reset();
      result = decide(outcome);
    }
    continuation.resume(std::move(*result));
  }

  // Under the lock.
  TransportOutcome decide(const platform::http::HttpTransferOutcome& outcome) {
    sentBytes = std::max(sentBytes, outcome.bodyBytesSent);
    networkReceivedBytes = std::max(networkReceivedBytes, outcome.bodyBytesReceived);
    if (outcome.status != 0) receivedHTTPStatus = outcome.status;
    std::string kept = std::exchange(body, {});
    if (terminalError) return std::unexpected(*terminalError);
    if (cancelled) return std::unexpected(ImageGenerationFailure::cancelled(!std::holds_alternative<NotSent>(stage)));
    if (!outcome.succeeded()) {
      const ImageTransferCounts counts{receivedHTTPStatus, sentBytes, expectedSendBytes, receivedBytes,
                                       networkReceivedBytes, clock.now() - startedAt};
      const auto chain = transferErrorChain(outcome);
      return std::unexpected(ImageGenerationFailure::transport(chain.front().code, imageTransferEvidence(counts, chain)));
    }
    if (outcome.status == 0) return std::unexpected(ImageGenerationFailure::plain(ImageGenerationFailure::Case::responseNotHTTP));
    return ImageGenerationTransportResponse{outcome.status, std::move(head.headers), std::move(kept), bufferExceeded};
  }
};

// What the multi tells the transport. A transfer its multi drops without a word (the multi went away)
// still ends the transport's wait: as an abort.
class MacOSImageGenerationTransport::Delegate final : public platform::http::HttpTransferHandler {
 public:
  explicit Delegate(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~Delegate() override {
    auto dropped = platform::http::HttpTransferOutcome::endedAs(platform::http::HttpTransferFailure::cancelled);
    dropped.errorText = "the transfer ended with its HTTP client";
    state_->complete(std::move(dropped));
  }
  Delegate(const Delegate&) = delete;
  Delegate& operator=(const Delegate&) = delete;

  void onHeaderLine(std::string_view line) override {
    const std::lock_guard guard(state_->lock);
    platform::http::takeHeaderLine(state_->head, line);
    if (line.starts_with("HTTP/")) {
      state_->receivedHTTPStatus = state_->head.status != 0 ? std::optional<long>(state_->head.status) : std::nullopt;
    }
  }

  void onProgress(const platform::http::HttpTransferProgress& progress) override {
    const std::lock_guard guard(state_->lock);
    state_->sentBytes = std::max(state_->sentBytes, progress.sent);
    // The library says 0 for a total it does not know.
    if (progress.toSend > 0) state_->expectedSendBytes = std::max(state_->expectedSendBytes, progress.toSend);
  }

  BodyVerdict onBody(std::string_view piece) override {
    const auto size = static_cast<std::int64_t>(piece.size());
    int file = -1;
    {
      const std::lock_guard guard(state_->lock);
      // Bytes after the end was decided are neither counted nor kept.
      if (state_->terminalError || state_->cancelled) return BodyVerdict::take;
      state_->receivedBytes += size;
      if (state_->responseFile) file = state_->responseFile->get();
    }
    // Only this serial executor touches the capture file until the transfer completes.
    if (file >= 0) {
      if (const auto written = foundation::writeAll(file, piece); !written) {
        const std::lock_guard guard(state_->lock);
        if (!state_->terminalError) state_->terminalError = ImageGenerationFailure::responseCaptureFailed(written.error());
        return BodyVerdict::stop;
      }
    }
    const std::lock_guard guard(state_->lock);
    if (state_->bufferExceeded) return BodyVerdict::take;
    if (state_->maximumResponseBytes - static_cast<std::int64_t>(state_->body.size()) >= size) {
      state_->body.append(piece);
      return BodyVerdict::take;
    }
    if (file >= 0) {
      state_->bufferExceeded = true;
      std::string().swap(state_->body);
      return BodyVerdict::take;
    }
    state_->terminalError = ImageGenerationFailure::responseTooLarge(state_->maximumResponseBytes);
    return BodyVerdict::stop;
  }

  void onFinished(const platform::http::HttpTransferOutcome& outcome) override { state_->complete(outcome); }

 private:
  std::shared_ptr<State> state_;
};

MacOSImageGenerationTransport::MacOSImageGenerationTransport(platform::http::HttpMulti& multi, foundation::Clock& clock,
                                                             std::int64_t maximumResponseBytes,
                                                             std::optional<foundation::UniqueDescriptor> responseFile)
    : multi_(multi), state_(std::make_shared<State>(clock, maximumResponseBytes, std::move(responseFile))) {}

MacOSImageGenerationTransport::~MacOSImageGenerationTransport() { cancel(); }

boost::asio::awaitable<std::expected<ImageGenerationTransportResponse, ImageGenerationFailure>>
MacOSImageGenerationTransport::send(platform::http::HttpTransferRequest request,
                                    std::optional<std::filesystem::path> bodyFile,
                                    platform::http::HttpClientProfile configuration) {
  const std::int64_t expected = bodyFile ? statedFileSize(*bodyFile) : inMemoryBodySize(request);
  {
    const std::lock_guard guard(state_->lock);
    if (state_->cancelled) co_return std::unexpected(ImageGenerationFailure::cancelled(false));
    state_->expectedSendBytes = expected;
    state_->stage = State::Sent{};
    state_->startedAt = state_->clock.now();
  }
  request.profile = std::move(configuration);
  request.profile.redirectLimit.reset();
  // A proxy's answer to CONNECT is no answer of the service: it must not count as response headers.
  request.profile.tuning.hideProxyConnectHeaders = true;
  request.reportsProgress = true;
  // The body goes out at once rather than after a wait for "100 Continue".
  request.headerLines.emplace_back("Expect:");
  if (bodyFile) {
    request.bodyFile = platform::http::HttpBodyFile{*bodyFile, expected >= 0 ? std::optional(expected) : std::nullopt};
    request.body.reset();
    request.sharedBody.reset();
  }
  const auto transfer = multi_.start(std::move(request), std::make_shared<Delegate>(state_));
  bool abortNow = false;
  {
    const std::lock_guard guard(state_->lock);
    auto* sent = std::get_if<State::Sent>(&state_->stage);
    if (sent) sent->transfer = transfer;
    abortNow = state_->cancelled && sent != nullptr;
  }
  if (abortNow) multi_.abort(transfer);
  // A cancelled awaiting coroutine cancels the transfer and still waits for its end, which an abort
  // brings at once.
  for (;;) {
    try {
      co_return co_await state_->continuation.wait();
    } catch (const boost::system::system_error& failure) {
      if (failure.code() != boost::asio::error::operation_aborted) throw;
    }
    cancel();
    co_await boost::asio::this_coro::reset_cancellation_state();
  }
}

void MacOSImageGenerationTransport::cancel() {
  std::optional<platform::http::HttpMulti::TransferId> transfer;
  {
    const std::lock_guard guard(state_->lock);
    state_->cancelled = true;
    if (const auto* sent = std::get_if<State::Sent>(&state_->stage)) transfer = sent->transfer;
  }
  if (transfer) multi_.abort(*transfer);
}

}  // namespace wayfern
