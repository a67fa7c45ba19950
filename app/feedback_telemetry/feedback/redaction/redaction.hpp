#pragma once
// The one filter every text passes before it leaves the application or is shown as evidence: it masks
// credentials, tokens, cookies and, in full mode, personal data inside free text, JSON fragments,
// header dumps and URLs. Pure and thread-safe.
#include <string>
#include <string_view>

namespace wayfern {

// The masks are part of the output format, the same in every interface language.
inline constexpr std::string_view kRedactionMask = "[已隐藏]";
inline constexpr std::string_view kRedactionCredentialMask = "[已隐藏认证凭据]";
inline constexpr std::string_view kRedactionEmailMask = "[已隐藏邮箱]";

// `secretsOnly` masks credentials, tokens, cookies, authorization values and URL user information;
// otherwise prompts, user input, phone numbers, e-mail addresses and the user name of home-folder
// paths are masked too. Never fails. Redacting a redacted text changes nothing (a text built so that
// masking never settles is hidden whole), and a JSON text stays JSON. Input bytes that are not UTF-8
// come out as U+FFFD, so the result is always valid UTF-8.
std::string redactSensitiveText(std::string_view text, bool secretsOnly);

}  // namespace wayfern
