#include "app/conversation/desktop_services/links/link_download_transfer.hpp"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <vector>

#include <boost/system/system_error.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "app/shared_values/conversation_external_url.hpp"
#include "foundation/concurrency/deadline.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/files/write_all.hpp"
#include "platform/http/http_transfer_thread.hpp"

namespace wayfern {
namespace {

using TransferFailure = ConversationLinkDownloadFailure;

struct HopEnd {
  platform::http::HttpTransferOutcome outcome;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last head
  int writeError = 0;                                        // the body could not be stored
};

bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// When the transfer last received anything, on the download's clock; read by the waiting task.
struct HopActivity {
  explicit HopActivity(foundation::Clock& activityClock)
      : clock(activityClock), last(activityClock.now().time_since_epoch().count()) {}
  void note() { last.store(clock.now().time_since_epoch().count()); }
  foundation::Clock::TimePoint lastTime() const { return foundation::Clock::TimePoint(foundation::Clock::Duration(last.load())); }

  foundation::Clock& clock;
  std::atomic<foundation::Clock::Duration::rep> last;
};

// One transfer; its body goes to the file only when the answer is a success.
class LinkDownloadHop final : public platform::http::HttpTransferHandler {
 public:
  LinkDownloadHop(std::shared_ptr<foundation::UniqueDescriptor> file, std::shared_ptr<foundation::OneShot<HopEnd>> end,
                  std::shared_ptr<HopActivity> activity)
      : file_(std::move(file)), end_(std::move(end)), activity_(std::move(activity)) {}

  void onHeaderLine(std::string_view line) override {
    activity_->note();
    if (line.starts_with("HTTP/")) {
      headers_.clear();
      const auto blank = line.find(' ');
      status_ = blank == std::string_view::npos ? 0 : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
      return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    headers_.emplace_back(lowercase(line.substr(0, colon)), std::string(value));
  }

  BodyVerdict onBody(std::string_view piece) override {
    activity_->note();
    if (!isSuccessStatus(status_)) return BodyVerdict::take;
    if (const auto written = foundation::writeAll(file_->get(), piece); !written) {
      writeError_ = written.error();
      return BodyVerdict::stop;
    }
    return BodyVerdict::take;
  }

  void onFinished(const platform::http::HttpTransferOutcome& outcome) override {
    if (outcome.succeeded() && isSuccessStatus(outcome.status) && ::fsync(file_->get()) != 0) writeError_ = errno;
    end_->resume(HopEnd{outcome, std::move(headers_), writeError_});
  }

 private:
  std::shared_ptr<foundation::UniqueDescriptor> file_;
  std::shared_ptr<foundation::OneShot<HopEnd>> end_;
  std::shared_ptr<HopActivity> activity_;
  long status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
  int writeError_ = 0;
};

std::optional<std::string> header(const HopEnd& end, std::string_view name) {
  for (const auto& [field, value] : end.headers) {
    if (field == name) return value;
  }
  return std::nullopt;
}

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The Location resolved against the address it answered, when it is one.
std::optional<std::string> redirectTarget(const std::string& from, const std::string& location) {
  const auto base = boost::urls::parse_uri(from);
  const auto reference = boost::urls::parse_uri_reference(location);
  if (!base || !reference) return std::nullopt;
  boost::urls::url target;
  if (!boost::urls::resolve(*base, *reference, target)) return std::nullopt;
  target.remove_fragment();
  return std::string(target.buffer());
}

using platform::http::HttpTransferFailure;
using platform::http::HttpTransferOutcome;

HopEnd endedAs(HttpTransferFailure failure) {
  HopEnd ended;
  ended.outcome = HttpTransferOutcome::endedAs(failure);
  return ended;
}

// The transfer's end; it is ended as timed out once nothing arrived for the idle limit.
boost::asio::awaitable<HopEnd> runHop(platform::http::HttpMulti& multi, platform::http::HttpTransferRequest request,
                                      std::shared_ptr<foundation::UniqueDescriptor> file, foundation::Clock& clock) {
  auto end = std::make_shared<foundation::OneShot<HopEnd>>();
  auto activity = std::make_shared<HopActivity>(clock);
  const auto transfer = multi.start(std::move(request), std::make_shared<LinkDownloadHop>(std::move(file), end, activity));
  try {
    for (;;) {
      auto ended = co_await foundation::withDeadline(clock, activity->lastTime() + kLinkDownloadIdleLimit, end->wait());
      if (ended) co_return std::move(*ended);
      // Something may have arrived while the deadline passed: the wait then starts again from it.
      if (clock.now() >= activity->lastTime() + kLinkDownloadIdleLimit) {
        multi.cancel(transfer);
        co_return endedAs(HttpTransferFailure::timedOut);
      }
    }
  } catch (const boost::system::system_error&) {
    // The waiting task was cancelled: so is the transfer, and the download ends as aborted.
    multi.cancel(transfer);
    co_return endedAs(HttpTransferFailure::cancelled);
  }
}

}  // namespace

boost::asio::awaitable<std::expected<LinkDownloadResponse, ConversationLinkDownloadFailure>> transferLinkDownload(
    std::shared_ptr<platform::http::HttpTransferThread> transfers, platform::http::HttpClientProfile profile,
    std::string url, std::shared_ptr<foundation::UniqueDescriptor> file, foundation::Clock& clock) {
  // Redirects are decided here, one by one, never by the library.
  profile.redirectLimit.reset();
  for (int redirects = 0;; ++redirects) {
    platform::http::HttpTransferRequest request;
    request.url = url;
    request.profile = profile;
    const HopEnd end = co_await runHop(transfers->multi(), std::move(request), file, clock);
    if (end.writeError != 0) co_return std::unexpected(TransferFailure{TransferFailure::Case::fileWriteFailed, std::nullopt, end.writeError});
    if (!end.outcome.succeeded()) {
      co_return std::unexpected(TransferFailure{TransferFailure::Case::requestFailed, std::nullopt, static_cast<std::int64_t>(end.outcome.code)});
    }
    if (isSuccessStatus(end.outcome.status)) co_return LinkDownloadResponse{url, header(end, "content-disposition")};
    const auto location = header(end, "location");
    const auto target = location && isRedirectStatus(end.outcome.status) ? redirectTarget(url, *location) : std::nullopt;
    // A refused redirect ends the download with the redirect's own answer, which is no success.
    if (!target) break;
    const auto followed = validateConversationExternalURL(
        {ConversationExternalURLSource{ConversationExternalURLSource::Markdown{}}, *target});
    if (!followed) break;
    if (redirects == kLinkDownloadRedirectLimit) {
      co_return std::unexpected(TransferFailure{TransferFailure::Case::requestFailed, std::nullopt,
                                                HttpTransferOutcome::endedAs(HttpTransferFailure::tooManyRedirects).code});
    }
    url = *followed;
  }
  co_return std::unexpected(TransferFailure{TransferFailure::Case::invalidResponse, std::nullopt, std::nullopt});
}

}  // namespace wayfern
