#pragma once
// The one keychain item of the stored VodiDUD credential, written by the sign-in program and read by the
// application: both address it with this service, account and access group (the signing team's
// identifier, a build setting, then ".ai.corvane.talvo").
#include <string_view>

#include "platform/keychain/generic_password_keychain.hpp"

namespace platform {

GenericPasswordItem vodidudSessionItem();
// Given to the item when it is added; an update keeps it.
inline constexpr std::string_view kVodidudSessionLabel = "Corvane Talvo VodiDUD Session";
// The item's value is 1 to this many bytes.
inline constexpr std::size_t kVodidudSessionMaximumBytes = 65'536;

}  // namespace platform
