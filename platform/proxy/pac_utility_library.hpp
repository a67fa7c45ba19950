#pragma once
// The standard PAC utility functions (dnsDomainIs, shExpMatch, isInNet, the date and time ranges and the
// rest of the Netscape convention), as ECMAScript run before every script. isPlainHostName, dnsResolve,
// myIpAddress and alert are native.
#include <string_view>

namespace platform::proxy {

std::string_view pacUtilityLibrary();

}  // namespace platform::proxy
