#pragma once
// Refusals around media-budget recovery: recognising the maker's media-budget refusal, and the relay's
// own refusals, each a 400 JSON answer of fixed bytes.
#include <string>
#include <string_view>

namespace relay {

inline constexpr std::size_t kMediaRejectionCaptureLimit = 65536;

// The maker's refusal for images beyond the model's encoded media budget.
bool isMediaBudgetRefusal(std::string_view body);

// 110 bytes: the maker credential that admitted the recovery or continuation is no longer current.
std::string accountChangedRefusalBody();
// 61 bytes: the recovery scope ended or expired.
std::string recoveryExpiredRefusalBody();
// 139 bytes: an image could not be archived or the request could not be projected.
std::string summaryUnpreparedRefusalBody();

}  // namespace relay
