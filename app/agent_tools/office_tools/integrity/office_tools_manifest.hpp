#pragma once
// The runtime's "manifest.json": every regular file of the runtime directory but itself, with its size,
// permissions, content digest and the digests of its signature attributes.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json/json_coding.hpp"

namespace wayfern {

struct OfficeToolsManifest {
  struct Entry {
    std::string path;  // relative to the runtime directory, pieces separated by "/"
    std::string kind;  // "file"
    std::int64_t size = 0;
    std::string mode;  // two characters not examined, then the permission bits in octal
    std::string sha256;
    // Attribute name to the SHA-256 of its value.
    std::optional<std::map<std::string, std::string>> extendedAttributes;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  std::int64_t schemaVersion = 0;
  std::vector<Entry> files;
  friend bool operator==(const OfficeToolsManifest&, const OfficeToolsManifest&) = default;
};

// A missing required member or one of another JSON type fails; members not named here are ignored.
foundation::Json toJSON(const OfficeToolsManifest& manifest);
foundation::Decoded<OfficeToolsManifest> fromJSON(const foundation::Json& json,
                                                  foundation::JsonTag<OfficeToolsManifest>);

// The permission bits a mode text gives: the digits after its first two characters, octal, within 16
// bits; nothing for an empty or other text.
std::optional<std::uint16_t> officeToolsManifestPermissions(const std::string& mode);

}  // namespace wayfern
