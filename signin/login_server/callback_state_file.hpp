#pragma once
// The state a running sign-in leaves in its home directory for a newer sign-in of the same home, whose
// cancel request must carry it. Writing and withdrawing it take one lock file beside it, so a finishing
// sign-in removes the file only while it still holds its own state, never one a newer sign-in wrote.
#include <filesystem>
#include <optional>
#include <string>

namespace vaded_login::server {

std::filesystem::path login_state_file(const std::filesystem::path& vaded_home);

// Replaces the file as a whole; a failure leaves a newer sign-in without the state (it then cannot end
// this one and falls back to the other port), so it is not fatal.
void publish_login_state(const std::filesystem::path& vaded_home, const std::string& state);
// What the running sign-in published, if anything.
std::optional<std::string> read_login_state(const std::filesystem::path& vaded_home);
// Removes the file when it holds `state`; another sign-in's state stays.
void withdraw_login_state(const std::filesystem::path& vaded_home, const std::string& state);

}  // namespace vaded_login::server
