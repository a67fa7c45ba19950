#include "app/agent_tools/office_tools/download/office_tools_download.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/http/http_exchange.hpp"
#include "platform/http/http_transfer_outcome.hpp"

namespace wayfern {
namespace {

using platform::http::HttpTransferFailure;
using platform::http::HttpTransferOutcome;

// Where an interrupted transfer stopped: the partial file, how much of it is good, and the validator
// of the answer it came from. Kept in memory only and used at most once.
struct ResumeState {
  std::filesystem::path partialFile;
  std::int64_t offset = 0;
  std::string validator;  // the ETag, else the Last-Modified date
};

struct AttemptResult {
  HttpTransferOutcome outcome;
  long status = 0;
  bool bodyKept = false;          // the answer was the archive (or its rest) and is in the partial file
  bool partialFileGone = false;   // a resumption found less than its offset in the partial file
  std::string writeError;         // the file could not be written
  std::optional<ResumeState> resume;
};

std::string headerOf(const platform::http::HttpResponse& response, std::string_view name) {
  for (const auto& [field, value] : response.headers) {
    if (field.size() == name.size() && strncasecmp(field.c_str(), name.data(), name.size()) == 0) return value;
  }
  return {};
}

// Writes the answer's body to the partial file: from zero for a 200, after the kept bytes for a 206 that
// continues at the resume offset; any other answer's body is read and dropped.
class ArchiveWriter final : public platform::http::HttpTransferHandler {
 public:
  struct Shared {
    foundation::OneShot<AttemptResult> finished;
    std::mutex handOver;
    bool ended = false;
    std::atomic<std::int64_t> lastByteTicks{0};
  };

  ArchiveWriter(std::shared_ptr<Shared> shared, std::filesystem::path partialFile, std::int64_t resumeOffset,
                OfficeToolsDownload::Progress progress, foundation::Clock& clock)
      : shared_(std::move(shared)), partialFile_(std::move(partialFile)), resumeOffset_(resumeOffset),
        progress_(std::move(progress)), clock_(clock) {}
  ~ArchiveWriter() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  void onHeaderLine(std::string_view line) override {
    touch();
    if (!line.empty()) platform::http::takeHeaderLine(head_, line);
  }

  BodyVerdict onBody(std::string_view piece) override {
    touch();
    if (!opened_ && !open()) return BodyVerdict::stop;
    if (descriptor_ < 0) return BodyVerdict::take;
    for (std::size_t done = 0; done < piece.size();) {
      const ssize_t wrote = ::write(descriptor_, piece.data() + done, piece.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) {
        writeError_ = "writing " + partialFile_.string() + ": " + std::strerror(errno);
        return BodyVerdict::stop;
      }
      done += static_cast<std::size_t>(wrote);
    }
    written_ += static_cast<std::int64_t>(piece.size());
    progress_(MacOSOfficeToolsProgress::downloading(written_));
    return BodyVerdict::take;
  }

  void onFinished(const HttpTransferOutcome& outcome) override {
    // An empty body still leaves an (empty) archive for a 200.
    if (outcome.succeeded() && !opened_) open();
    AttemptResult result;
    result.outcome = outcome;
    result.status = head_.status;
    result.bodyKept = writing_;
    result.partialFileGone = partialFileGone_;
    result.writeError = writeError_;
    if (descriptor_ >= 0) {
      if (::close(descriptor_) != 0 && result.writeError.empty()) {
        result.writeError = "closing " + partialFile_.string() + ": " + std::strerror(errno);
      }
      descriptor_ = -1;
    }
    const std::string validator = validatorOf(head_);
    if (writing_ && written_ > 0 && !validator.empty()) result.resume = ResumeState{partialFile_, written_, validator};
    const std::lock_guard lock(shared_->handOver);
    shared_->ended = true;
    shared_->finished.resume(std::move(result));
  }

 private:
  static std::string validatorOf(const platform::http::HttpResponse& head) {
    std::string tag = headerOf(head, "ETag");
    // A weak tag cannot validate a range.
    if (!tag.empty() && !tag.starts_with("W/")) return tag;
    return headerOf(head, "Last-Modified");
  }

  void touch() {
    shared_->lastByteTicks.store(clock_.now().time_since_epoch().count(), std::memory_order_relaxed);
  }

  // Decides, at the first piece of the final answer's body, where the bytes go.
  bool open() {
    opened_ = true;
    std::int64_t keep = -1;
    if (head_.status == 200) {
      keep = 0;  // also the answer to a resumption when the file changed: it starts again
    } else if (head_.status == 206 && resumeOffset_ > 0 &&
               headerOf(head_, "Content-Range").starts_with("bytes " + std::to_string(resumeOffset_) + "-")) {
      keep = resumeOffset_;
    }
    if (keep < 0) return true;  // an answer that is not the archive: read and dropped
    // The rest of a file continues only the bytes that are still there.
    const int create = keep == 0 ? O_CREAT : 0;
    descriptor_ = ::open(partialFile_.c_str(), O_WRONLY | create | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat status {};
    if (keep > 0 && (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0 || status.st_size < keep)) {
      partialFileGone_ = true;
      return false;
    }
    if (descriptor_ < 0 || ::ftruncate(descriptor_, keep) != 0 || ::lseek(descriptor_, keep, SEEK_SET) < 0) {
      writeError_ = "opening " + partialFile_.string() + ": " + std::strerror(errno);
      return false;
    }
    writing_ = true;
    written_ = keep;
    if (keep > 0) progress_(MacOSOfficeToolsProgress::downloading(keep));
    return true;
  }

  std::shared_ptr<Shared> shared_;
  std::filesystem::path partialFile_;
  std::int64_t resumeOffset_;
  OfficeToolsDownload::Progress progress_;
  foundation::Clock& clock_;
  platform::http::HttpResponse head_;
  int descriptor_ = -1;
  bool opened_ = false;
  bool writing_ = false;
  bool partialFileGone_ = false;
  std::int64_t written_ = 0;
  std::string writeError_;
};

OfficeDownloadErrorCode errorCodeOf(HttpTransferFailure failure) {
  switch (failure) {
    case HttpTransferFailure::cancelled: return OfficeDownloadErrorCode::cancelled;
    case HttpTransferFailure::timedOut: return OfficeDownloadErrorCode::timedOut;
    // With the network down, names do not resolve and connections are refused.
    case HttpTransferFailure::hostNotFound:
    case HttpTransferFailure::connectFailed: return OfficeDownloadErrorCode::notConnectedToInternet;
    case HttpTransferFailure::sendFailed:
    case HttpTransferFailure::receiveFailed:
    case HttpTransferFailure::nothingReceived:
    case HttpTransferFailure::bodyCutShort:
    case HttpTransferFailure::http2Failed:
    case HttpTransferFailure::http2StreamFailed: return OfficeDownloadErrorCode::networkConnectionLost;
    default: return OfficeDownloadErrorCode::other;
  }
}

bool isConnectionError(OfficeDownloadErrorCode code) {
  return code == OfficeDownloadErrorCode::timedOut || code == OfficeDownloadErrorCode::networkConnectionLost ||
         code == OfficeDownloadErrorCode::notConnectedToInternet;
}

// The failure text of a transfer error: its code and the library's words, never the resume state.
MacOSOfficeToolsFailure transferFailure(OfficeDownloadErrorCode code, const HttpTransferOutcome& outcome) {
  std::string text = "URL error " + std::to_string(static_cast<int>(code)) + ": ";
  text += outcome.errorText.empty() ? outcome.codeText() : outcome.errorText;
  return MacOSOfficeToolsFailure::download(std::move(text));
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

OfficeToolsDownload::OfficeToolsDownload(platform::http::HttpMulti& multi, platform::http::HttpClientProfile profile,
                                         foundation::Clock& clock)
    : multi_(multi), profile_(std::move(profile)), clock_(clock) {
  profile_.protocols = "https";
  profile_.redirectLimit = kRedirectLimit;
}

namespace {

// Watches the time since the transfer's last byte (or its start) and returns once it reaches the limit.
boost::asio::awaitable<void> stallWatch(foundation::Clock& clock, std::shared_ptr<ArchiveWriter::Shared> shared) {
  for (;;) {
    const foundation::Clock::TimePoint last{
        foundation::Clock::Duration(shared->lastByteTicks.load(std::memory_order_relaxed))};
    if (clock.now() - last >= OfficeToolsDownload::kStallLimit) co_return;
    co_await clock.sleepUntil(last + OfficeToolsDownload::kStallLimit);
  }
}

struct Attempt {
  platform::http::HttpMulti& multi;
  const platform::http::HttpClientProfile& profile;
  foundation::Clock& clock;
  const OfficeToolsDownload::Progress& progress;
};

// One transfer; cancelling the awaiting task cancels it and rethrows.
boost::asio::awaitable<AttemptResult> transfer(Attempt attempt, std::string url, std::filesystem::path partialFile,
                                               const ResumeState* resume) {
  using namespace boost::asio::experimental::awaitable_operators;
  platform::http::HttpTransferRequest request;
  request.url = std::move(url);
  request.profile = attempt.profile;
  if (resume) {
    request.headerLines.push_back("Range: bytes=" + std::to_string(resume->offset) + "-");
    request.headerLines.push_back("If-Range: " + resume->validator);
  }
  auto shared = std::make_shared<ArchiveWriter::Shared>();
  shared->lastByteTicks = attempt.clock.now().time_since_epoch().count();
  const auto id = attempt.multi.start(
      std::move(request), std::make_shared<ArchiveWriter>(shared, std::move(partialFile), resume ? resume->offset : 0,
                                                          attempt.progress, attempt.clock));
  const auto stopTransfer = [&] {
    const std::lock_guard lock(shared->handOver);
    if (!shared->ended) attempt.multi.cancel(id);
  };
  try {
    auto ended = co_await (shared->finished.wait() || stallWatch(attempt.clock, shared));
    if (ended.index() == 0) co_return std::get<0>(std::move(ended));
  } catch (...) {
    stopTransfer();
    throw;
  }
  // Stalled: the transfer ends as cancelled and hands over what it kept, which a resumption continues.
  attempt.multi.abort(id);
  AttemptResult stalled = co_await shared->finished.wait();
  stalled.outcome.code = HttpTransferOutcome::endedAs(HttpTransferFailure::timedOut).code;
  stalled.outcome.errorText = "no data received for " + std::to_string(OfficeToolsDownload::kStallLimit.count()) + " s";
  co_return stalled;
}

}  // namespace

boost::asio::awaitable<std::expected<bool, OfficeToolsStepError>> OfficeToolsDownload::downloadArchive(
    std::string sourceURL, std::filesystem::path destination, Progress progress, NetworkWait networkWait) {
  using Answer = std::expected<bool, OfficeToolsStepError>;
  const std::string partialName =
      "." + destination.filename().string() + "." + foundation::Uuid::random().lowercaseText() + ".part";
  const std::filesystem::path partialFile = destination.parent_path() / partialName;
  const Attempt attempt{multi_, profile_, clock_, progress};
  const auto cancelled = [&]() -> Answer {
    removeQuietly(partialFile);
    return std::unexpected(OfficeToolsStepError(MacOSOfficeToolsFailure::cancelled()));
  };
  const auto failed = [&](OfficeToolsStepError error) -> Answer {
    removeQuietly(partialFile);
    return std::unexpected(std::move(error));
  };
  const auto isCancelledNow = [](const boost::asio::cancellation_state& state) {
    return foundation::isCancelled(state);
  };

  enum class Kind { fresh, resumed, finalFresh };
  std::optional<ResumeState> resume;
  for (Kind kind = Kind::fresh;;) {
    if (isCancelledNow(co_await boost::asio::this_coro::cancellation_state)) co_return cancelled();
    const bool resuming = kind == Kind::resumed;
    progress(resuming ? MacOSOfficeToolsProgress::of(MacOSOfficeToolsProgress::Case::resumingDownload)
                      : MacOSOfficeToolsProgress::downloading(0));
    AttemptResult result;
    std::exception_ptr escaped;
    try {
      const ResumeState* resumeFrom = resuming ? &*resume : nullptr;
      result = co_await transfer(attempt, sourceURL, partialFile, resumeFrom);
    } catch (...) {
      escaped = std::current_exception();
    }
    // A cancelled task ends the transfer and the stall watch, each with the cancellation.
    if (escaped && isCancelledNow(co_await boost::asio::this_coro::cancellation_state)) co_return cancelled();
    if (escaped) std::rethrow_exception(escaped);
    if (isCancelledNow(co_await boost::asio::this_coro::cancellation_state)) co_return cancelled();
    if (resuming && result.partialFileGone) {
      kind = Kind::finalFresh;
      continue;
    }
    if (!result.writeError.empty()) co_return failed(OfficeToolsStepError::platform(result.writeError));
    if (!result.outcome.succeeded()) {
      const OfficeDownloadErrorCode code = errorCodeOf(result.outcome.failure());
      if (code == OfficeDownloadErrorCode::cancelled) co_return cancelled();
      if (kind == Kind::fresh && isConnectionError(code)) {
        resume = std::move(result.resume);
        auto back = co_await networkWait();
        if (!back) co_return failed(std::move(back.error()));
        if (!*back) {
          removeQuietly(partialFile);
          co_return false;
        }
        kind = resume ? Kind::resumed : Kind::finalFresh;
        continue;
      }
      co_return failed(transferFailure(code, result.outcome));
    }
    if (kind == Kind::resumed && result.status == 416) {
      kind = Kind::finalFresh;
      continue;
    }
    const bool accepted = result.bodyKept && (result.status == 200 || (resuming && result.status == 206));
    if (!accepted) co_return failed(MacOSOfficeToolsFailure::httpStatus(result.status));
    if (isCancelledNow(co_await boost::asio::this_coro::cancellation_state)) co_return cancelled();
    // Never over a file already at the destination.
    if (::renameat2(AT_FDCWD, partialFile.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
      co_return failed(OfficeToolsStepError::platform("moving the archive to " + destination.string() + ": " +
                                                      std::strerror(errno)));
    }
    co_return true;
  }
}

}  // namespace wayfern
