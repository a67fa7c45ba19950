#pragma once
// The language of the web sign-in page for an interface language: the four languages the page offers
// are kept, every other interface language gets English.
#include "app/account/account_client/corvane_native_login_locale.hpp"
#include "app/shared_values/wayfern_language.hpp"

namespace wayfern {

CorvaneNativeLoginLocale corvaneNativeLoginLocale(WayfernLanguage language);

}  // namespace wayfern
