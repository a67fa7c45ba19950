#include "stand_ins/app_server/session_stop_hooks.hpp"

#include <optional>
#include <string_view>

#include "foundation/crypto/sha256.hpp"
#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::string_view kStopHooksPrefix = "hooks.Stop=";
constexpr std::string_view kCommandMember = "command=\"";

// The JSON string literal starting at `at` (its opening quote), decoded, and the position after it.
std::optional<std::pair<std::string, std::size_t>> stringLiteralAt(std::string_view text, std::size_t at) {
  for (std::size_t index = at + 1; index < text.size(); ++index) {
    if (text[index] == '\\') {
      ++index;
    } else if (text[index] == '"') {
      const auto decoded = foundation::readJson(text.substr(at, index + 1 - at));
      if (!decoded || decoded->ifString() == nullptr) return std::nullopt;
      return std::pair{*decoded->ifString(), index + 1};
    }
  }
  return std::nullopt;
}

// The table's "timeout=N" (seconds, 1 to 86400), or the default.
int timeoutOf(std::string_view table) {
  constexpr std::string_view member = "timeout=";
  const std::size_t at = table.find(member);
  if (at == std::string_view::npos) return SessionStopHook::kDefaultTimeoutSeconds;
  int seconds = 0;
  for (std::size_t index = at + member.size(); index < table.size() && table[index] >= '0' && table[index] <= '9';
       ++index) {
    seconds = seconds * 10 + (table[index] - '0');
    if (seconds > 86'400) return SessionStopHook::kDefaultTimeoutSeconds;
  }
  return seconds > 0 ? seconds : SessionStopHook::kDefaultTimeoutSeconds;
}

// Each hook table's "command" literal; "async=true" before it in the same table makes it asynchronous,
// and its "timeout" before or after it bounds its run.
void addHooksOf(std::string_view value, std::vector<SessionStopHook>& hooks) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t member = value.find(kCommandMember, from);
    if (member == std::string_view::npos) return;
    const auto literal = stringLiteralAt(value, member + kCommandMember.size() - 1);
    if (!literal) return;
    const std::size_t table = value.rfind('{', member);
    const std::string_view before = value.substr(table == std::string_view::npos ? 0 : table, member - table);
    const std::size_t tableEnd = value.find('}', literal->second);
    const std::string_view after = value.substr(
        literal->second, tableEnd == std::string_view::npos ? std::string_view::npos : tableEnd - literal->second);
    const int timeout = before.find("timeout=") != std::string_view::npos ? timeoutOf(before) : timeoutOf(after);
    hooks.push_back({literal->first, before.find("async=true") != std::string_view::npos, timeout});
    from = literal->second;
  }
}

std::string keyOf(std::size_t index) { return "sessionFlags/stop/" + std::to_string(index); }

std::string trustStatus(const Json& userLayer, const std::string& key, const std::string& currentHash) {
  const Json* state = userLayer.find("hooks");
  state = state != nullptr ? state->find("state") : nullptr;
  const Json* entry = state != nullptr ? state->find(key) : nullptr;
  const std::string* trusted = entry != nullptr ? entry->findString("trusted_hash") : nullptr;
  if (trusted == nullptr) return "untrusted";
  return *trusted == currentHash ? "trusted" : "modified";
}

}  // namespace

std::vector<SessionStopHook> sessionStopHooks(const std::vector<std::string>& arguments) {
  std::vector<SessionStopHook> hooks;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    if (arguments[index - 1] != "-c" || !arguments[index].starts_with(kStopHooksPrefix)) continue;
    addHooksOf(std::string_view(arguments[index]).substr(kStopHooksPrefix.size()), hooks);
  }
  return hooks;
}

std::string stopHookTrustStatus(const std::vector<SessionStopHook>& hooks, std::size_t index, const Json& userLayer) {
  return trustStatus(userLayer, keyOf(index), "sha256:" + foundation::sha256Hex(hooks[index].command));
}

Json listedHooks(const std::vector<SessionStopHook>& hooks, const Json& userLayer, const Json& params) {
  const Json* cwds = params.find("cwds");
  const Json* cwd =
      cwds != nullptr && cwds->ifArray() != nullptr && !cwds->ifArray()->empty() ? &cwds->ifArray()->front() : nullptr;
  JsonArray listed;
  for (std::size_t index = 0; index < hooks.size(); ++index) {
    const std::string key = keyOf(index);
    const std::string hash = "sha256:" + foundation::sha256Hex(hooks[index].command);
    listed.push_back(JsonObject{{"async", Json(hooks[index].async)},
                                {"command", Json(hooks[index].command)},
                                {"currentHash", Json(hash)},
                                {"enabled", Json(true)},
                                {"eventName", Json("stop")},
                                {"handlerType", Json("command")},
                                {"key", Json(key)},
                                {"source", Json("sessionFlags")},
                                {"timeoutSec", Json(15)},
                                {"trustStatus", Json(trustStatus(userLayer, key, hash))}});
  }
  JsonObject entry{{"cwd", cwd != nullptr ? *cwd : Json()},
                   {"errors", JsonArray{}},
                   {"hooks", Json(std::move(listed))},
                   {"warnings", JsonArray{}}};
  return JsonObject{{"data", JsonArray{Json(std::move(entry))}}};
}

}  // namespace stand_in
