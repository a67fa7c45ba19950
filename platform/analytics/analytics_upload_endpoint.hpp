#pragma once
// Where the analytics store sends what it keeps: an absolute http or https URL with a host. Made
// only by `parse`, so an endpoint that exists is one the sender can use. The text may carry
// credentials, so it never goes into a log line or a failure text.
#include <expected>
#include <string>
#include <string_view>

namespace platform {

class AnalyticsUploadEndpoint {
 public:
  enum class Refusal { notAURL, notHTTP, noHost };

  static std::expected<AnalyticsUploadEndpoint, Refusal> parse(std::string_view text);

  // The URL as the HTTP library reads it.
  const std::string& url() const { return url_; }

  friend bool operator==(const AnalyticsUploadEndpoint&, const AnalyticsUploadEndpoint&) = default;

 private:
  explicit AnalyticsUploadEndpoint(std::string url) : url_(std::move(url)) {}

  std::string url_;
};

// Why the endpoint was refused, without the text itself.
std::string_view describe(AnalyticsUploadEndpoint::Refusal refusal);

}  // namespace platform
