#pragma once
// Whether the identifying attribute texts of an input (type, autocomplete, id, name, placeholder,
// aria-label, title, joined with single blanks) look like a field for a credential or a contact detail:
// user name, email, one-time code, password, passcode, the words otp, 2fa, mfa and tel, phone, mobile.
// Letter case does not matter; the whole words stand between ASCII word boundaries.
#include <string_view>

namespace browser_provider {

bool matchesCredentialFieldPattern(std::string_view hints);

}  // namespace browser_provider
