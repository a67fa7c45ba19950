#pragma once
// Why the packaged application descriptions could not be loaded. The case name is the stable code;
// the text forms only feed diagnostics.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define AGENT_APPLICATION_DESCRIPTION_CATALOG_FAILURE_CASES                                           \
  /* No file exists at the path. */                                                                   \
  ((resourceMissing, Path, ((std::string, path))))                                                    \
  /* The file exists but its bytes cannot be read. */                                                 \
  ((resourceUnreadable, Path, ((std::string, path))))                                                 \
  /* The bytes are not a JSON array of entries with string "identifier" and "description" members. */ \
  ((resourceInvalid, Path, ((std::string, path))))                                                    \
  ((resourceEmpty, Path, ((std::string, path))))                                                      \
  ((identifierEmpty, Index, ((std::int64_t, index))))                                                 \
  ((descriptionEmpty, Identifier, ((std::string, identifier))))                                       \
  ((identifierDuplicated, Identifier, ((std::string, identifier))))

class AgentApplicationDescriptionCatalogFailure {
 public:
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
  FOUNDATION_FAILURE_CASES(AgentApplicationDescriptionCatalogFailure,
                           AGENT_APPLICATION_DESCRIPTION_CATALOG_FAILURE_CASES);

  // The case name, e.g. "identifierDuplicated".
  FOUNDATION_FAILURE_CODE_IS_CASE_NAME
  // resourceMissing(path: "/r/AgentApplicationDescriptions.json"), identifierEmpty(index: 2),
  // identifierDuplicated("org.example.Editor").
  std::string plainText() const;
  // "Wayfern.AgentApplicationDescriptionCatalogFailure." followed by the plain form.
  std::string qualifiedText() const;
};

}  // namespace wayfern
