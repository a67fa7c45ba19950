#pragma once
// What a person does in the browser on the account service stand-in's sign-in page: open the page,
// follow the local account's "Continue as Person" link, and take the deep link the browser is sent on to.
#include <expected>
#include <string>

#include "stand_ins/oauth_issuer/test_browser.hpp"

namespace stand_ins {

// The "corvane-talvo:" URL the page leads to, or why the sign-in did not get there.
std::expected<std::string, std::string> continueAsLocalAccount(const std::string& pageURL, const BrowserNetwork& network);

}  // namespace stand_ins
