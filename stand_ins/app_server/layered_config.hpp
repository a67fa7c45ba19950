#pragma once
// The runtime's layered configuration as a stand-in keeps it when its scenario asks for one: built-in
// defaults, an optional system layer, the user layer (the one the application writes) and an optional
// higher layer that shadows keys. "config/read" answers the effective configuration and the layers,
// "config/batchWrite" changes the user layer by key path against the version the writer read, and
// "memory/reset" answers {}. The user layer is kept in a file of the stand-in's own, so it outlives a
// restart of the runtime.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json/json.hpp"
#include "stand_ins/app_server/layered_config_behaviour.hpp"

namespace stand_in {

inline constexpr const char* kStoredUserConfigFileName = "user-config.json";

class LayeredConfig {
 public:
  // `userFile`: the path the user layer names (the agent home's "config.toml"). `storage`: where the user
  // layer is kept between runs (none: in memory only); `note` hears of a damaged or unwritable one.
  LayeredConfig(LayeredConfigBehaviour behaviour, std::string userFile, std::optional<std::filesystem::path> storage,
                std::function<void(std::string_view)> note);

  static bool answers(std::string_view method);
  // The response to the request `id`.
  foundation::Json answer(const foundation::Json& id, std::string_view method, const foundation::Json& params);
  // The user layer as "config/read" shows it, or null when the read shows none.
  const foundation::Json* shownUserLayer() const { return behaviour_.userLayer ? &user_ : nullptr; }

 private:
  foundation::Json read() const;
  foundation::Json batchWrite(const foundation::Json& id, const foundation::Json& params);
  std::string versionText() const;
  void keep();

  LayeredConfigBehaviour behaviour_;
  std::string userFile_;
  foundation::Json user_;
  std::uint64_t version_ = 1;
  std::optional<std::filesystem::path> storage_;
  std::function<void(std::string_view)> note_;
};

}  // namespace stand_in
