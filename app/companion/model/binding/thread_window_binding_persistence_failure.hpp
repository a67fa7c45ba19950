#pragma once
// Why the bindings file could not be read or written: the system's error number where one exists.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "foundation/text/case_name.hpp"

namespace wayfern {

class ThreadWindowBindingPersistenceFailure {
 public:
  // The file's folder, with its missing parents, could not be made before a write.
  struct DirectoryCreationFailed {
    std::int64_t code;
    friend bool operator==(const DirectoryCreationFailed&, const DirectoryCreationFailed&) = default;
  };
  struct ReadFailed {
    std::int64_t code;
    friend bool operator==(const ReadFailed&, const ReadFailed&) = default;
  };
  // The file is replaced as a whole; this write did not happen.
  struct WriteFailed {
    std::int64_t code;
    friend bool operator==(const WriteFailed&, const WriteFailed&) = default;
  };
  // The content is not JSON of an expected shape, for the schema header, the current or an older envelope.
  struct DecodeFailed {
    friend bool operator==(const DecodeFailed&, const DecodeFailed&) = default;
  };
  struct EncodeFailed {
    friend bool operator==(const EncodeFailed&, const EncodeFailed&) = default;
  };

  // The variant's alternatives follow the cases' order.
  FOUNDATION_NAMED_NESTED_ENUM(Case, directoryCreationFailed, readFailed, writeFailed, decodeFailed, encodeFailed);
  using Value = std::variant<DirectoryCreationFailed, ReadFailed, WriteFailed, DecodeFailed, EncodeFailed>;

  template <class Payload>
    requires std::is_constructible_v<Value, Payload>
  ThreadWindowBindingPersistenceFailure(Payload payload) : value_(std::move(payload)) {}

  Case kind() const { return static_cast<Case>(value_.index()); }
  const Value& value() const { return value_; }
  // What failed and why, for logs and error reports.
  std::string describe() const;
  friend bool operator==(const ThreadWindowBindingPersistenceFailure&,
                         const ThreadWindowBindingPersistenceFailure&) = default;

 private:
  Value value_;
};

}  // namespace wayfern
