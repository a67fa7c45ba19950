#include "app/shared_values/conversation_turn_cost_snapshot_store_failure.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

using StoreFailure = ConversationTurnCostSnapshotStoreFailure;
using ValidationFailure = ConversationTurnCostSnapshotValidationFailure;

TEST(ConversationTurnCostSnapshotStoreFailure, CodeIsTheCaseNameExceptForValidation) {
  const struct {
    StoreFailure failure;
    std::string_view code;
  } cases[] = {
      {{StoreFailure::Validation{{ValidationFailure::Case::duplicateTurn}}}, "validationFailed"},
      {{StoreFailure::DirectoryCreationFailed{13}}, "directoryCreationFailed"},
      {{StoreFailure::InsecurePermissions{0644}}, "insecurePermissions"},
      {{StoreFailure::FileTooLarge{1024, 2048}}, "fileTooLarge"},
      {{StoreFailure::UnsupportedSchemaVersion{2}}, "unsupportedSchemaVersion"},
      {{StoreFailure::TemporaryFileRemovalFailed{2}}, "temporaryFileRemovalFailed"},
      {{StoreFailure::ConflictingSnapshot{}}, "conflictingSnapshot"},
      {{StoreFailure::PayloadEncodingFailed{}}, "payloadEncodingFailed"},
  };
  for (const auto& [failure, code] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(failure.code(), code);
  }
}

TEST(ConversationTurnCostSnapshotStoreFailure, EqualWhenCaseAndPayloadAreEqual) {
  EXPECT_EQ(StoreFailure{StoreFailure::FileReadFailed{5}}, StoreFailure{StoreFailure::FileReadFailed{5}});
  EXPECT_NE(StoreFailure{StoreFailure::FileReadFailed{5}}, StoreFailure{StoreFailure::FileReadFailed{6}});
  // Same payload, different case.
  EXPECT_NE(StoreFailure{StoreFailure::FileReadFailed{5}}, StoreFailure{StoreFailure::MetadataReadFailed{5}});
  using Case = ValidationFailure::Case;
  const auto tooMany = [](std::int64_t actual) {
    return StoreFailure{StoreFailure::Validation{{Case::snapshotLimitExceeded, 100000, actual}}};
  };
  EXPECT_EQ(tooMany(100001), tooMany(100001));
  EXPECT_NE(tooMany(100001), tooMany(100002));
}

}  // namespace
}  // namespace wayfern
