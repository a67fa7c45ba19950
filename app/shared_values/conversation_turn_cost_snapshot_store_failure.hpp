#pragma once
// Why the turn cost store could not read or write its file. Each case carries its stable code text,
// which the conversation commands report.
#include <cstdint>
#include <string_view>
#include <variant>

#include "app/shared_values/conversation_turn_cost_snapshot_policy.hpp"

namespace wayfern {

struct ConversationTurnCostSnapshotStoreFailure {
  // `code` in a payload is the error number of the failed file operation.
  struct DirectoryCreationFailed {
    static constexpr std::string_view kCode = "directoryCreationFailed";
    std::int32_t code = 0;
    friend bool operator==(const DirectoryCreationFailed&, const DirectoryCreationFailed&) = default;
  };
  struct MetadataReadFailed {
    static constexpr std::string_view kCode = "metadataReadFailed";
    std::int32_t code = 0;
    friend bool operator==(const MetadataReadFailed&, const MetadataReadFailed&) = default;
  };
  struct InsecurePermissions {
    static constexpr std::string_view kCode = "insecurePermissions";
    std::uint16_t mode = 0;  // the permission bits found
    friend bool operator==(const InsecurePermissions&, const InsecurePermissions&) = default;
  };
  struct FileTooLarge {
    static constexpr std::string_view kCode = "fileTooLarge";
    std::int64_t limit = 0;
    std::int64_t actual = 0;
    friend bool operator==(const FileTooLarge&, const FileTooLarge&) = default;
  };
  struct FileReadFailed {
    static constexpr std::string_view kCode = "fileReadFailed";
    std::int32_t code = 0;
    friend bool operator==(const FileReadFailed&, const FileReadFailed&) = default;
  };
  struct UnsupportedSchemaVersion {
    static constexpr std::string_view kCode = "unsupportedSchemaVersion";
    std::int64_t version = 0;  // the version found
    friend bool operator==(const UnsupportedSchemaVersion&, const UnsupportedSchemaVersion&) = default;
  };
  struct Validation {
    static constexpr std::string_view kCode = "validationFailed";
    ConversationTurnCostSnapshotValidationFailure failure;
    friend bool operator==(const Validation&, const Validation&) = default;
  };
  struct TemporaryFileCreationFailed {
    static constexpr std::string_view kCode = "temporaryFileCreationFailed";
    std::int32_t code = 0;
    friend bool operator==(const TemporaryFileCreationFailed&, const TemporaryFileCreationFailed&) = default;
  };
  struct TemporaryFileOpenFailed {
    static constexpr std::string_view kCode = "temporaryFileOpenFailed";
    std::int32_t code = 0;
    friend bool operator==(const TemporaryFileOpenFailed&, const TemporaryFileOpenFailed&) = default;
  };
  struct TemporaryFileWriteFailed {
    static constexpr std::string_view kCode = "temporaryFileWriteFailed";
    std::int32_t code = 0;
    friend bool operator==(const TemporaryFileWriteFailed&, const TemporaryFileWriteFailed&) = default;
  };
  struct AtomicReplaceFailed {
    static constexpr std::string_view kCode = "atomicReplaceFailed";
    std::int32_t code = 0;
    friend bool operator==(const AtomicReplaceFailed&, const AtomicReplaceFailed&) = default;
  };
  struct DirectorySynchronizationFailed {
    static constexpr std::string_view kCode = "directorySynchronizationFailed";
    std::int32_t code = 0;
    friend bool operator==(const DirectorySynchronizationFailed&, const DirectorySynchronizationFailed&) = default;
  };
  struct TemporaryFileRemovalFailed {
    static constexpr std::string_view kCode = "temporaryFileRemovalFailed";
    std::int32_t code = 0;
    friend bool operator==(const TemporaryFileRemovalFailed&, const TemporaryFileRemovalFailed&) = default;
  };
  struct PayloadDecodingFailed {
    static constexpr std::string_view kCode = "payloadDecodingFailed";
    friend bool operator==(const PayloadDecodingFailed&, const PayloadDecodingFailed&) = default;
  };
  struct ConflictingSnapshot {
    static constexpr std::string_view kCode = "conflictingSnapshot";
    friend bool operator==(const ConflictingSnapshot&, const ConflictingSnapshot&) = default;
  };
  struct PayloadEncodingFailed {
    static constexpr std::string_view kCode = "payloadEncodingFailed";
    friend bool operator==(const PayloadEncodingFailed&, const PayloadEncodingFailed&) = default;
  };

  using Case = std::variant<DirectoryCreationFailed, MetadataReadFailed, InsecurePermissions, FileTooLarge,
                            FileReadFailed, UnsupportedSchemaVersion, Validation, TemporaryFileCreationFailed,
                            TemporaryFileOpenFailed, TemporaryFileWriteFailed, AtomicReplaceFailed,
                            DirectorySynchronizationFailed, TemporaryFileRemovalFailed, PayloadDecodingFailed,
                            ConflictingSnapshot, PayloadEncodingFailed>;

  Case value;

  // The case name, except "validationFailed" for `validation`.
  std::string_view code() const;

  // Defined in the .cpp: comparing visits every case. Copies stay trivial and inline.
  friend bool operator==(const ConversationTurnCostSnapshotStoreFailure&,
                         const ConversationTurnCostSnapshotStoreFailure&);
};

}  // namespace wayfern
