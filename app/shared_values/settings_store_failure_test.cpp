#include "app/shared_values/settings_store_failure.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace wayfern {
namespace {

using Store = SettingsStoreFailure;

TEST(SettingsStoreFailure, CodeIsSettingsAndTheCaseNameExceptForTwoCases) {
  struct Case {
    SettingsStoreFailure failure;
    std::string caseName;
  };
  const Case cases[] = {
      {Store::directoryCreationFailed("/s", 13), "directoryCreationFailed"},
      {Store::metadataReadFailed("/s/f", 2), "metadataReadFailed"},
      {Store::insecurePermissions("/s/f", 0644), "insecurePermissions"},
      {Store::fileReadFailed("/s/f", 5), "fileReadFailed"},
      {Store::fileTooLarge("/s/f", 1 << 30), "fileTooLarge"},
      {Store::decodingFailed("/s/f"), "decodingFailed"},
      {Store::revisionConflict(SettingsRevision{1}, SettingsRevision{2}), "revisionConflict"},
      {Store::temporaryFileCreationFailed("/s/t", 28), "temporaryFileCreationFailed"},
      {Store::temporaryFileWriteFailed("/s/t", 28), "temporaryFileWriteFailed"},
      {Store::temporaryFileSyncFailed("/s/t", 5), "temporaryFileSyncFailed"},
      {Store::atomicReplaceFailed("/s/f", 18), "atomicReplaceFailed"},
      {Store::directorySyncFailed("/s", 5), "directorySyncFailed"},
      {Store::revisionExhausted(), "revisionExhausted"},
      {Store::encodingFailed(), "encodingFailed"},
      {Store::threadPermissionSnapshotLimitReached(), "threadPermissionSnapshotLimitReached"},
  };
  for (const auto& c : cases) {
    std::string expected = "settings" + c.caseName;
    expected[8] = static_cast<char>(std::toupper(static_cast<unsigned char>(expected[8])));
    EXPECT_EQ(c.failure.code(), expected);
  }
  EXPECT_EQ(Store::unsupportedSchemaVersion(3, 2).code(), "settingsSchemaVersionUnsupported");
  EXPECT_EQ(Store::validation(SettingsValidationFailure::invalidAgentMode()).code(), "settingsValidationFailed");
}

TEST(SettingsStoreFailure, EqualWhenCaseAndPayloadAreEqual) {
  EXPECT_EQ(Store::fileReadFailed("/s/f", 5), Store::fileReadFailed("/s/f", 5));
  EXPECT_NE(Store::fileReadFailed("/s/f", 5), Store::fileReadFailed("/s/f", 13));
  EXPECT_NE(Store::fileReadFailed("/s/f", 5), Store::fileReadFailed("/s/g", 5));
  // Same payload shape, different case.
  EXPECT_NE(Store::fileReadFailed("/s/f", 5), Store::metadataReadFailed("/s/f", 5));
  EXPECT_NE(Store::temporaryFileWriteFailed("/s/t", 5), Store::temporaryFileSyncFailed("/s/t", 5));
  EXPECT_NE(Store::revisionConflict(SettingsRevision{1}, SettingsRevision{2}),
            Store::revisionConflict(SettingsRevision{2}, SettingsRevision{1}));
  EXPECT_NE(Store::validation(SettingsValidationFailure::invalidHomeMascotAppearanceCount(6)),
            Store::validation(SettingsValidationFailure::invalidHomeMascotAppearanceCount(8)));
  EXPECT_EQ(Store::insecurePermissions("/s/f", 0644).payload(),
            Store::Payload(Store::InsecurePermissions{"/s/f", 0644}));
}

}  // namespace
}  // namespace wayfern
