#include "app/bug_report/session/feedback_record.hpp"

#include "app/account/account_services/account_service/corvane_account_service.hpp"

namespace wayfern {

foundation::Json feedbackRecord(const ResponseFeedbackEnvironment& environment, const FeedbackRecordText& text) {
  using foundation::JsonObject;
  return JsonObject{{"email", text.email},
                    {"language", environment.language},
                    {"title", text.title},
                    {"data", JsonObject{{"type", text.type},
                                        {"field", JsonObject{{"IssueTitle", text.title}, {"Details", text.details}}}}},
                    {"meta", JsonObject{{"from", "talvo_mac_" + environment.version},
                                        {"os_name", "Linux"},
                                        {"os_version", environment.systemVersion},
                                        {"platform", "desktop"}}},
                    {"app_name", "corvane_talvo_mac"},
                    {"app_version", environment.version}};
}

boost::asio::awaitable<std::string> feedbackAccountEmail(CorvaneAccountAccess accounts) {
  const auto service = accounts.service();
  if (!service) co_return std::string();
  const CorvaneAccountState state = co_await service->state();
  const auto account = state.account();
  const CorvaneUserProfile* profile = account ? account->userProfile() : nullptr;
  co_return profile != nullptr ? profile->email : std::string();
}

boost::asio::awaitable<std::expected<std::optional<std::string>, ReportableError>> feedbackAccessToken(
    CorvaneAccountAccess accounts) {
  const auto service = accounts.service();
  if (!service) co_return std::optional<std::string>();
  auto current = co_await service->currentAccessToken();
  if (!current) {
    co_return std::unexpected(
        reportableErrorOfCase(current.error(), "CorvaneAccessTokenFailure", current.error().code()));
  }
  co_return std::move(*current);
}

}  // namespace wayfern
