#include "app/browser_integration/owned_runtime/stop_hook/macos_owned_browser_hook_trust.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "app/agent_runtime/client/macos_vaded_app_server_client.hpp"
#include "app/agent_runtime/protocol/vaded_jsonl_codec.hpp"
#include "foundation/text/utf8.hpp"

namespace wayfern::MacOSOwnedBrowserHookTrust {
namespace {

using Failure = MacOSOwnedBrowserHookTrustFailure;

constexpr std::size_t kLargestPathOrKey = 16'384;
constexpr std::size_t kLargestCommand = 65'536;
constexpr std::size_t kLargestVersion = 1'024;
constexpr std::string_view kHashPrefix = "sha256:";
constexpr std::size_t kHashDigits = 64;

constexpr std::string_view kHooksList = "hooks/list";
constexpr std::string_view kConfigRead = "config/read";
constexpr std::string_view kConfigBatchWrite = "config/batchWrite";

// The runtime's texts compare as the platform compares strings: canonically equivalent texts are equal.
bool sameText(std::string_view a, std::string_view b) { return foundation::text::canonicallyEquivalent(a, b); }

bool isText(const VadedJSONValue* value, std::string_view expected) {
  return value != nullptr && value->ifString() != nullptr && sameText(*value->ifString(), expected);
}

// Not empty, at most `limit` UTF-8 bytes, no scalar below U+0020 and no U+007F. Both are single bytes in
// UTF-8, so the bytes tell.
bool isBoundedText(std::string_view text, std::size_t limit) {
  return !text.empty() && text.size() <= limit &&
         std::ranges::none_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

const std::string* boundedString(const VadedJSONValue* value, std::size_t limit) {
  const std::string* text = value != nullptr ? value->ifString() : nullptr;
  return text != nullptr && isBoundedText(*text, limit) ? text : nullptr;
}

// "sha256:" and 64 lowercase hexadecimal digits.
bool isHookHash(std::string_view text) {
  if (text.size() != kHashPrefix.size() + kHashDigits || !text.starts_with(kHashPrefix)) return false;
  return std::ranges::all_of(text.substr(kHashPrefix.size()),
                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct HookRecord {
  std::string key;
  std::string currentHash;
  std::string trustStatus;
};

struct UserLayer {
  std::string filePath;
  std::string version;
};

boost::asio::awaitable<std::expected<VadedJSONValue, Failure>> send(MacOSVadedAppServerClient& client,
                                                                    std::string_view method, VadedJSONValue params) {
  auto answer = co_await client.request(std::string(method), std::move(params));
  if (!answer)
    co_return std::unexpected(Failure::requestFailed(HookTrustRequestFailure{std::string(method), answer.error()}));
  co_return std::move(*answer);
}

// The one listing entry for the home: {"cwd", "warnings": [], "errors": [], "hooks": [objects...]}.
const VadedJSONArray* listedHooks(const VadedJSONValue& result, std::string_view home) {
  const VadedJSONValue* data = result.ifObject() != nullptr ? result.find("data") : nullptr;
  const VadedJSONArray* entries = data != nullptr ? data->ifArray() : nullptr;
  if (entries == nullptr || entries->size() != 1) return nullptr;
  const VadedJSONValue& entry = entries->front();
  if (entry.ifObject() == nullptr || entry.ifObject()->empty() || !isText(entry.find("cwd"), home)) return nullptr;
  for (const char* empty : {"warnings", "errors"}) {
    const VadedJSONValue* list = entry.find(empty);
    if (list == nullptr || list->ifArray() == nullptr || !list->ifArray()->empty()) return nullptr;
  }
  const VadedJSONValue* hooks = entry.find("hooks");
  const VadedJSONArray* list = hooks != nullptr ? hooks->ifArray() : nullptr;
  if (list == nullptr ||
      !std::ranges::all_of(*list, [](const VadedJSONValue& hook) { return hook.ifObject() != nullptr; })) {
    return nullptr;
  }
  return list;
}

bool isTheStopHook(const VadedJSONValue& hook, std::string_view command) {
  const VadedJSONValue* async = hook.find("async");
  return isText(hook.find("source"), "sessionFlags") && isText(hook.find("eventName"), "stop") &&
         isText(hook.find("handlerType"), "command") && isText(hook.find("command"), command) && async != nullptr &&
         async->ifBool() != nullptr && !*async->ifBool();
}

std::expected<HookRecord, Failure> hookRecord(const VadedJSONValue& hook) {
  const VadedJSONValue* enabled = hook.find("enabled");
  if (enabled == nullptr || enabled->ifBool() == nullptr || !*enabled->ifBool()) {
    return std::unexpected(Failure::hookNotEnabled());
  }
  const std::string* key = boundedString(hook.find("key"), kLargestPathOrKey);
  const VadedJSONValue* hash = hook.find("currentHash");
  const VadedJSONValue* status = hook.find("trustStatus");
  if (key == nullptr || hash == nullptr || hash->ifString() == nullptr || !isHookHash(*hash->ifString()) ||
      status == nullptr || status->ifString() == nullptr) {
    return std::unexpected(Failure::hookIdentityInvalid());
  }
  return HookRecord{*key, *hash->ifString(), *status->ifString()};
}

// Steps of one listing: the request, the answer's shape, the one matching hook and its record.
boost::asio::awaitable<std::expected<HookRecord, Failure>> listStopHook(MacOSVadedAppServerClient& client,
                                                                        const std::string& home,
                                                                        const std::string& command) {
  VadedJSONValue params = VadedJSONObject{{"cwds", VadedJSONArray{VadedJSONValue(home)}}};
  auto answer = co_await send(client, kHooksList, std::move(params));
  if (!answer) co_return std::unexpected(answer.error());
  const VadedJSONArray* hooks = listedHooks(*answer, home);
  if (hooks == nullptr) co_return std::unexpected(Failure::invalidHookResponse());
  const VadedJSONValue* match = nullptr;
  std::size_t matches = 0;
  for (const VadedJSONValue& hook : *hooks) {
    if (!isTheStopHook(hook, command)) continue;
    match = &hook;
    ++matches;
  }
  if (matches != 1) co_return std::unexpected(Failure::hookNotUnique());
  co_return hookRecord(*match);
}

std::expected<UserLayer, Failure> userLayer(const VadedJSONValue& result) {
  const VadedJSONValue* layers = result.ifObject() != nullptr ? result.find("layers") : nullptr;
  if (layers == nullptr || layers->ifArray() == nullptr) return std::unexpected(Failure::userLayerInvalid());
  const VadedJSONValue* user = nullptr;
  for (const VadedJSONValue& layer : *layers->ifArray()) {
    const VadedJSONValue* name = layer.ifObject() != nullptr ? layer.find("name") : nullptr;
    if (layer.ifObject() == nullptr || layer.ifObject()->empty() || name == nullptr || name->ifObject() == nullptr) {
      return std::unexpected(Failure::userLayerInvalid());
    }
    if (!isText(name->find("type"), "user")) continue;
    if (user != nullptr) return std::unexpected(Failure::userLayerInvalid());
    user = &layer;
  }
  if (user == nullptr) return std::unexpected(Failure::userLayerInvalid());
  const VadedJSONValue& name = *user->find("name");
  const VadedJSONValue* profile = name.find("profile");
  const std::string* file = boundedString(name.find("file"), kLargestPathOrKey);
  const std::string* version = boundedString(user->find("version"), kLargestVersion);
  if ((profile != nullptr && !profile->isNull()) || file == nullptr || !file->starts_with('/') || version == nullptr) {
    return std::unexpected(Failure::userLayerInvalid());
  }
  return UserLayer{*file, *version};
}

bool isWrittenLayer(const VadedJSONValue& result, std::string_view filePath) {
  return result.ifObject() != nullptr && isText(result.find("status"), "ok") &&
         isText(result.find("filePath"), filePath) && boundedString(result.find("version"), kLargestVersion) != nullptr;
}

VadedJSONValue batchWriteParams(const std::string& keyPath, const HookRecord& hook, const UserLayer& layer) {
  VadedJSONObject edit{{"keyPath", VadedJSONValue(keyPath)},
                       {"mergeStrategy", VadedJSONValue("upsert")},
                       {"value", VadedJSONValue(hook.currentHash)}};
  return VadedJSONObject{{"edits", VadedJSONArray{VadedJSONValue(std::move(edit))}},
                         {"expectedVersion", VadedJSONValue(layer.version)},
                         {"filePath", VadedJSONValue(layer.filePath)},
                         {"reloadUserConfig", VadedJSONValue(true)}};
}

}  // namespace

std::expected<std::string, Failure> trustedHashKeyPath(std::string_view hookKey) {
  auto quoted = encodeCanonicalJSONText(VadedJSONValue(hookKey));
  if (!quoted) return std::unexpected(Failure::keyEncodingFailed());
  return "hooks.state." + *quoted + ".trusted_hash";
}

boost::asio::awaitable<std::expected<void, Failure>> ensureStopHookTrusted(MacOSVadedAppServerClient& client,
                                                                           std::filesystem::path runtimeHome,
                                                                           std::string stopHookCommand) {
  const std::string home = runtimeHome.string();
  if (!isBoundedText(home, kLargestPathOrKey) || !home.starts_with('/') ||
      !isBoundedText(stopHookCommand, kLargestCommand)) {
    co_return std::unexpected(Failure::invalidConfiguration());
  }
  auto hook = co_await listStopHook(client, home, stopHookCommand);
  if (!hook) co_return std::unexpected(hook.error());
  if (sameText(hook->trustStatus, "trusted")) co_return std::expected<void, Failure>{};
  if (!sameText(hook->trustStatus, "untrusted") && !sameText(hook->trustStatus, "modified")) {
    co_return std::unexpected(Failure::hookTrustStateUnsupported());
  }

  VadedJSONValue readParams = VadedJSONObject{{"includeLayers", VadedJSONValue(true)}};
  auto read = co_await send(client, kConfigRead, std::move(readParams));
  if (!read) co_return std::unexpected(read.error());
  const auto layer = userLayer(*read);
  if (!layer) co_return std::unexpected(layer.error());
  const auto keyPath = trustedHashKeyPath(hook->key);
  if (!keyPath) co_return std::unexpected(keyPath.error());

  auto written = co_await send(client, kConfigBatchWrite, batchWriteParams(*keyPath, *hook, *layer));
  if (!written) co_return std::unexpected(written.error());
  if (!isWrittenLayer(*written, layer->filePath)) co_return std::unexpected(Failure::writeResponseInvalid());

  auto confirmed = co_await listStopHook(client, home, stopHookCommand);
  if (!confirmed) co_return std::unexpected(confirmed.error());
  if (!sameText(confirmed->key, hook->key) || !sameText(confirmed->currentHash, hook->currentHash) ||
      !sameText(confirmed->trustStatus, "trusted")) {
    co_return std::unexpected(Failure::verificationFailed());
  }
  co_return std::expected<void, Failure>{};
}

}  // namespace wayfern::MacOSOwnedBrowserHookTrust
