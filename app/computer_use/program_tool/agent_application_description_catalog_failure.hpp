#pragma once
// Why the packaged application descriptions could not be loaded. The case name is the stable code;
// the text forms only feed diagnostics.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentApplicationDescriptionCatalogFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    resourceMissing,
    resourceUnreadable,
    resourceInvalid,
    resourceEmpty,
    identifierEmpty,
    descriptionEmpty,
    identifierDuplicated
  );

  // The resource file's path, for the four cases about the file as a whole.
  struct Path {
    std::string path;
    friend bool operator==(const Path&, const Path&) = default;
  };
  // The zero-based position of the entry in the file.
  struct Index {
    std::int64_t index = 0;
    friend bool operator==(const Index&, const Index&) = default;
  };
  struct Identifier {
    std::string identifier;
    friend bool operator==(const Identifier&, const Identifier&) = default;
  };
  using Payload = std::variant<Path, Index, Identifier>;

  // No file exists at the path.
  static AgentApplicationDescriptionCatalogFailure resourceMissing(std::string path);
  // The file exists but its bytes cannot be read.
  static AgentApplicationDescriptionCatalogFailure resourceUnreadable(std::string path);
  // The bytes are not a JSON array of entries with string "identifier" and "description" members.
  static AgentApplicationDescriptionCatalogFailure resourceInvalid(std::string path);
  static AgentApplicationDescriptionCatalogFailure resourceEmpty(std::string path);
  static AgentApplicationDescriptionCatalogFailure identifierEmpty(std::int64_t index);
  static AgentApplicationDescriptionCatalogFailure descriptionEmpty(std::string identifier);
  static AgentApplicationDescriptionCatalogFailure identifierDuplicated(std::string identifier);

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  // The case name, e.g. "identifierDuplicated".
  std::string_view code() const;
  // resourceMissing(path: "/r/AgentApplicationDescriptions.json"), identifierEmpty(index: 2),
  // identifierDuplicated("org.example.Editor").
  std::string plainText() const;
  // "Wayfern.AgentApplicationDescriptionCatalogFailure." followed by the plain form.
  std::string qualifiedText() const;

  friend bool operator==(const AgentApplicationDescriptionCatalogFailure&,
                         const AgentApplicationDescriptionCatalogFailure&) = default;

 private:
  AgentApplicationDescriptionCatalogFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
