#include "platform/business_errors/corvane_known_business_error.hpp"

#include <utility>

#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

using Category = CorvaneBusinessErrorCategory;

// Our own words for a category, used for known codes whose service message we do not have. They
// describe the category; they are not the service's wording.
std::string_view categoryMessage(Category category) {
  switch (category) {
    case Category::authenticationRequired: return "Please sign in to use this feature.";
    case Category::credentialInvalid: return "Your sign-in is no longer valid. Please sign in again.";
    case Category::newPlanRequired: return "This model or feature needs the new plan.";
    case Category::upgradeRequired: return "Your credits or plan do not cover this request. Please upgrade.";
    case Category::usageLimited: return "A usage limit was reached. Please try again later.";
    case Category::providerAccess: return "The service could not reach its upstream provider.";
    case Category::busy: return "The service is busy. Please try again later.";
    case Category::invalidRequest: return "The request is not valid.";
    case Category::inputLimit: return "The input is too long or has too many items.";
    case Category::cancelled: return "The request was stopped.";
    case Category::contentPolicy: return "The content was refused by the service's content policy.";
    case Category::modelUnavailable: return "This model or voice is not available.";
    case Category::regionUnavailable: return "This service is not available in your region.";
    case Category::updateRequired: return "Please update the application to continue.";
    case Category::payment: return "The payment or subscription operation failed.";
    case Category::permission: return "You do not have access to this item.";
    case Category::notFound: return "The item was not found.";
    case Category::conflict: return "This was already done or already exists.";
    case Category::serviceFailure: return "The service failed internally. Please try again later.";
  }
  foundation::contractViolation("a business error category of no known case");
}

// The service's own messages, letter for letter.
constexpr std::pair<std::int64_t, std::string_view> kServiceMessages[] = {
    {-2, "Internal Server Error"},
    {403, "Forbidden 禁止访问"},
    {404, "Not Found 未找到"},
    {429, "Too many request. Please try later 请求过多，请稍后再试"},
    {500, "Internal Server Error 内部服务器错误"},
    {608, "Please login to use this feature. 请登录后使用此功能"},
    {700, "Insufficient Basic Credit. 基础积分不足"},
    {750, "The server is busy. Please try again later, or switch to another model."},
    {1001, "Invalid Token 无效令牌"},
    {1002, "Token Expires 令牌已过期"},
    {1003, "Please login to use it 请登录后使用"},
    {1011, "Your login has expired, please login again 您的登录已过期，请重新登录"},
    {1012, "You have been kicked out, please login again 您已被踢出，请重新登录"},
    {1018, "You are logged out. Please log in again 您已登出，请重新登录"},
    {1020, "Please update to continue using. 请更新以继续使用"},
    {5001, "User authentication failed 用户认证失败"},
};

// Texts the service sends in place of a code. Two texts of the service are not listed: its
// high-traffic notice (610) and its announcement of the newest model (706); we do not have their
// exact wording, and an approximation would never match.
constexpr std::pair<std::string_view, std::int64_t> kMessageCodes[] = {
    {"invalid hash id", 601},
    {"Too many words in the query. Please shorten it.", 603},
    {"invalid embedding id", 604},
    {"invalid conversation id", 605},
    {"Too many words in the system. Please shorten it.", 606},
    {"request canceled", 607},
    {"Your twitter gift has been deposited.", 611},
    {"ShouldBreakLLMStream", 612},
    {"Invalid language code", 613},
    {"The current language is not supported", 614},
    {"Invalid AI model", 615},
    {"Insufficient Basic Credit.", 700},
    {"BasicCreditInsufficient", 700},
    {"Insufficient Advanced Credit.", 701},
    {"AdvancedCreditInsufficient", 701},
    {"Insufficient Elite Credit.", 702},
    {"EliteCreditInsufficient", 702},
    {"Insufficient New Basic Credit.", 703},
    {"NewBasicCreditInsufficient", 703},
    {"Insufficient New Advanced Credit.", 704},
    {"NewAdvancedCreditInsufficient", 704},
    {"Please upgrade to the new plan to use this feature.", 705},
    {"NeedUpgradeToNewPlan", 705},
    {"Please login to use this feature.", 608},
    {"Please upgrade to a premium to use this feature.", 609},
    {"Please upgrade to a ultra premium to use this feature.", 616},
    {"Please upgrade to a plus premium to use this feature.", 617},
    {"You have used up all your credits. Please upgrade to obtain more, or wait for your daily backup credits to "
     "reset tomorrow.",
     5811},
    {"You have used up all your credits. Please ask your team owner to upgrade for more, or wait for your daily "
     "backup credits to reset tomorrow.",
     5812},
    {"The server is busy. Please try again later, or switch to another model.", 750},
    {"The smartest model is here! It costs a lot more to run, so even paid users need to upgrade to the new plan to "
     "keep access. Good news: your existing payment carries over, so you won't pay twice.",
     707},
};

std::unordered_map<std::int64_t, std::string_view> buildKnownCodes() {
  std::unordered_map<std::int64_t, std::string_view> messages;
  for (const auto& [code, category] : corvaneKnownBusinessCodeCategories()) {
    messages.emplace(code, categoryMessage(category));
  }
  // A service message for a code the category table lacks would be a code without a category.
  for (const auto& [code, message] : kServiceMessages) {
    const auto found = messages.find(code);
    if (found == messages.end()) {
      foundation::contractViolation("a service message for a business code without a category");
    }
    found->second = message;
  }
  return messages;
}

std::unordered_map<std::string_view, std::int64_t> buildMessageCodes() {
  std::unordered_map<std::string_view, std::int64_t> codes;
  for (const auto& [message, code] : kMessageCodes) {
    if (!corvaneKnownBusinessCodeCategories().contains(code) || !codes.emplace(message, code).second) {
      foundation::contractViolation("a business message twice, or for a code without a category");
    }
  }
  return codes;
}

}  // namespace

const std::unordered_map<std::int64_t, std::string_view>& corvaneKnownBusinessCodes() {
  static const std::unordered_map<std::int64_t, std::string_view> messages = buildKnownCodes();
  return messages;
}

const std::unordered_map<std::string_view, std::int64_t>& corvaneBusinessMessageCodes() {
  static const std::unordered_map<std::string_view, std::int64_t> codes = buildMessageCodes();
  return codes;
}

std::optional<CorvaneKnownBusinessError> corvaneKnownBusinessError(std::int64_t code) {
  const auto& messages = corvaneKnownBusinessCodes();
  const auto message = messages.find(code);
  const auto category = corvaneBusinessErrorCategoryFromBusinessCode(code);
  if (message == messages.end() || !category) return std::nullopt;
  return CorvaneKnownBusinessError{code, std::string(message->second), *category};
}

std::optional<CorvaneKnownBusinessError> corvaneKnownBusinessError(std::string_view message) {
  const auto& codes = corvaneBusinessMessageCodes();
  const auto code = codes.find(message);
  if (code == codes.end()) return std::nullopt;
  return corvaneKnownBusinessError(code->second);
}

}  // namespace wayfern
