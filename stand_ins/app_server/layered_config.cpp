#include "stand_ins/app_server/layered_config.hpp"

#include <algorithm>
#include <expected>
#include <utility>

#include "foundation/files/atomic_file.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"

namespace stand_in {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

constexpr std::int64_t kConfigVersionConflictCode = -32600;
constexpr std::int64_t kConfigInvalidParamsCode = -32602;
constexpr std::size_t kLargestStoredUserConfig = std::size_t{16} << 20;
constexpr std::size_t kStoredUserConfigDepth = 128;
constexpr const char* kSystemConfigFile = "/etc/vaded/config.toml";

Json configResponse(const Json& id, Json result) { return JsonObject{{"id", id}, {"result", std::move(result)}}; }

Json configErrorResponse(const Json& id, std::int64_t code, std::string message, std::optional<Json> data = std::nullopt) {
  JsonObject error{{"code", Json(code)}, {"message", Json(std::move(message))}};
  if (data) error.emplace("data", std::move(*data));
  return JsonObject{{"error", Json(std::move(error))}, {"id", id}};
}

// Members of `upper` win; objects merge member by member.
void mergeInto(Json& lower, const Json& upper) {
  JsonObject* into = lower.ifObject();
  const JsonObject* from = upper.ifObject();
  if (into == nullptr || from == nullptr) {
    lower = upper;
    return;
  }
  for (const auto& [name, value] : *from) {
    auto existing = into->find(name);
    if (existing == into->end()) {
      into->emplace(name, value);
    } else {
      mergeInto(existing->second, value);
    }
  }
}

bool isBareKey(std::string_view segment) {
  return !segment.empty() && std::ranges::all_of(segment, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The keys of a key path: bare keys of letters, digits, "_" and "-", or JSON string literals (a key that
// holds dots or other characters, as in hooks.state."a.b".trusted_hash), between dots. None for a
// malformed path.
std::optional<std::vector<std::string>> splitKeyPath(std::string_view keyPath) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = 0;
    if (at < keyPath.size() && keyPath[at] == '"') {
      end = at + 1;
      while (end < keyPath.size() && keyPath[end] != '"') end += keyPath[end] == '\\' ? 2 : 1;
      if (end >= keyPath.size()) return std::nullopt;
      const auto key = foundation::readJson(keyPath.substr(at, end + 1 - at));
      if (!key || key->ifString() == nullptr) return std::nullopt;
      parts.push_back(*key->ifString());
      ++end;
    } else {
      end = std::min(keyPath.find('.', at), keyPath.size());
      if (!isBareKey(keyPath.substr(at, end - at))) return std::nullopt;
      parts.emplace_back(keyPath.substr(at, end - at));
    }
    if (end == keyPath.size()) return parts;
    if (keyPath[end] != '.') return std::nullopt;
    at = end + 1;
  }
}

// Sets (or, with null, removes) the value at `parts` in `config`, making the tables on the way.
void replaceAt(Json& config, const std::vector<std::string>& parts, const Json& value) {
  Json* table = &config;
  for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
    JsonObject* object = table->ifObject();
    if (object == nullptr) {
      if (value.isNull()) return;
      *table = JsonObject{};
      object = table->ifObject();
    }
    auto [member, made] = object->try_emplace(parts[index], JsonObject{});
    (void)made;
    table = &member->second;
  }
  JsonObject* object = table->ifObject();
  if (object == nullptr) {
    if (value.isNull()) return;
    *table = JsonObject{};
    object = table->ifObject();
  }
  if (value.isNull()) {
    object->erase(parts.back());
  } else {
    (*object)[parts.back()] = value;
  }
}

// Whether `layer` sets the key path itself, a table above it or a key below it.
bool shadows(const Json& layer, const std::vector<std::string>& parts) {
  const Json* value = &layer;
  for (const std::string& part : parts) {
    value = value->find(part);
    if (value == nullptr) return false;
    if (value->ifObject() == nullptr) return true;
  }
  return true;
}

Json describedLayer(JsonObject name, std::string version, const Json& config) {
  return JsonObject{{"config", config}, {"name", Json(std::move(name))}, {"version", Json(std::move(version))}};
}

struct ConfigEdit {
  std::string keyPath;
  std::vector<std::string> parts;
  Json value;
};

// The edits of a batch, or what is wrong with them.
std::expected<std::vector<ConfigEdit>, std::string> readEdits(const Json& params) {
  const Json* edits = params.find("edits");
  const JsonArray* entries = edits ? edits->ifArray() : nullptr;
  if (entries == nullptr || entries->empty()) return std::unexpected("\"edits\" must be a non-empty array");
  std::vector<ConfigEdit> read;
  for (const Json& entry : *entries) {
    const std::string* keyPath = entry.findString("keyPath");
    auto parts = keyPath != nullptr ? splitKeyPath(*keyPath) : std::nullopt;
    if (!parts) return std::unexpected("an edit has no valid \"keyPath\"");
    const Json* value = entry.find("value");
    if (value == nullptr) return std::unexpected("edit of " + *keyPath + " has no \"value\"");
    // "upsert" merges objects into what is there; for any other value it is a replacement.
    const std::string* strategy = entry.findString("mergeStrategy");
    if (strategy == nullptr || (*strategy != "replace" && (*strategy != "upsert" || value->ifObject() != nullptr))) {
      return std::unexpected("edit of " + *keyPath +
                             ": the stand-in knows only the merge strategies \"replace\" and \"upsert\" of a non-object");
    }
    read.push_back({*keyPath, std::move(*parts), *value});
  }
  return read;
}

}  // namespace

LayeredConfig::LayeredConfig(LayeredConfigBehaviour behaviour, std::string userFile,
                             std::optional<std::filesystem::path> storage, std::function<void(std::string_view)> note)
    : behaviour_(std::move(behaviour)),
      userFile_(std::move(userFile)),
      user_(behaviour_.user),
      storage_(std::move(storage)),
      note_(std::move(note)) {
  if (!storage_) return;
  const auto contents = foundation::readRegularFile(*storage_, kLargestStoredUserConfig, foundation::SymbolicLinks::refuse);
  if (!contents) {
    if (contents.error().kind != foundation::FileReadFailure::Kind::notFound) {
      note_("cannot read the user configuration: " + contents.error().describe() + "; starting from the scenario's");
    }
    return;
  }
  const auto document = foundation::readJson(contents->bytes, {.maximumDepth = kStoredUserConfigDepth});
  const Json* config = document ? document->find("config") : nullptr;
  const Json* version = document ? document->find("version") : nullptr;
  if (config == nullptr || config->ifObject() == nullptr || version == nullptr || version->ifInteger() == nullptr ||
      *version->ifInteger() < 1) {
    note_("the user configuration in " + storage_->string() + " is damaged; starting from the scenario's");
    return;
  }
  user_ = *config;
  version_ = static_cast<std::uint64_t>(*version->ifInteger());
}

bool LayeredConfig::answers(std::string_view method) {
  return method == "config/read" || method == "config/batchWrite" || method == "memory/reset";
}

Json LayeredConfig::answer(const Json& id, std::string_view method, const Json& params) {
  if (method == "config/read") return configResponse(id, read());
  if (method == "config/batchWrite") return batchWrite(id, params);
  // What the runtime forgets is not the stand-in's to keep: a reset is acknowledged with {}.
  return configResponse(id, JsonObject{});
}

std::string LayeredConfig::versionText() const { return "stand-in-v" + std::to_string(version_); }

Json LayeredConfig::read() const {
  Json effective = JsonObject{{"features", JsonObject{{"memories", Json(true)}}}};
  JsonArray layers;
  // Highest precedence first, as the runtime lists them.
  if (behaviour_.overrides) layers.push_back(describedLayer({{"type", Json("sessionFlags")}}, "session", *behaviour_.overrides));
  if (behaviour_.userLayer) {
    layers.push_back(describedLayer({{"file", Json(userFile_)}, {"type", Json("user")}}, versionText(), user_));
  }
  if (behaviour_.system) {
    layers.push_back(describedLayer({{"file", Json(kSystemConfigFile)}, {"type", Json("system")}}, "system", *behaviour_.system));
    mergeInto(effective, *behaviour_.system);
  }
  if (behaviour_.userLayer) mergeInto(effective, user_);
  if (behaviour_.overrides) mergeInto(effective, *behaviour_.overrides);
  return JsonObject{{"config", std::move(effective)}, {"layers", Json(std::move(layers))}, {"origins", JsonObject{}}};
}

Json LayeredConfig::batchWrite(const Json& id, const Json& params) {
  auto edits = readEdits(params);
  if (!edits) return configErrorResponse(id, kConfigInvalidParamsCode, edits.error());
  const std::string* filePath = params.findString("filePath");
  if (filePath != nullptr && std::filesystem::path(*filePath).lexically_normal() != std::filesystem::path(userFile_)) {
    return configErrorResponse(id, kConfigInvalidParamsCode, "not the user configuration file: " + *filePath);
  }
  const Json* expected = params.find("expectedVersion");
  if (expected != nullptr && !expected->isNull() && *expected != Json(versionText())) {
    const std::string expectedText = expected->ifString() ? *expected->ifString() : "(not a text)";
    return configErrorResponse(id, kConfigVersionConflictCode,
                         "Configuration was modified since last read (expected version " + expectedText +
                             ", current " + versionText() + ")",
                         Json(JsonObject{{"config_write_error_code", Json("configVersionConflict")}}));
  }
  bool overridden = false;
  for (const ConfigEdit& edit : *edits) {
    if (behaviour_.overrides && shadows(*behaviour_.overrides, edit.parts)) overridden = true;
    if (std::ranges::find(behaviour_.unappliedKeyPaths, edit.keyPath) != behaviour_.unappliedKeyPaths.end()) continue;
    replaceAt(user_, edit.parts, edit.value);
  }
  ++version_;
  keep();
  return configResponse(id, JsonObject{{"filePath", Json(userFile_)},
                                 {"overriddenMetadata", Json()},
                                 {"status", Json(overridden ? "okOverridden" : "ok")},
                                 {"version", Json(versionText())}});
}

void LayeredConfig::keep() {
  if (!storage_) return;
  const auto text = foundation::writeJson(
      Json(JsonObject{{"config", user_}, {"version", Json(static_cast<std::int64_t>(version_))}}));
  if (!text) {
    note_("the user configuration holds a value JSON cannot carry");
    return;
  }
  if (auto written = foundation::writeFileAtomically(*storage_, *text, {.mode = 0600}); !written) {
    note_("cannot keep the user configuration: " + written.error().describe());
  }
}

}  // namespace stand_in
