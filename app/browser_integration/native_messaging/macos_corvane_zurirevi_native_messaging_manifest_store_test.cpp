#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_manifest_store.hpp"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/native_messaging/native_messaging_locations.hpp"
#include "app/browser_integration/native_messaging/testing/manifest_failure_printing.hpp"
#include "app/browser_integration/native_messaging/testing/scripted_owned_file_calls.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using Store = MacOSCorvaneZurireviNativeMessagingManifestStore;
using Manifest = CorvaneZurireviNativeMessagingManifest;
using Receipt = CorvaneZurireviNativeMessagingOwnershipReceipt;
using State = CorvaneZurireviNativeMessagingRegistrationState;
using Outcome = CorvaneZurireviNativeMessagingInstallOutcome;
using ManifestFailure = CorvaneZurireviNativeMessagingManifestFailure;
using Identity = CorvaneZurireviExtensionCatalogIdentity;
using Distribution = CorvaneZurireviChromeDistribution;
using testing::OwnedFileCall;
using foundation::testing::permissionBits;
using foundation::testing::readTestFile;
using foundation::testing::writeTestFile;

const std::string kStoreHostPath = "/opt/Corvane Talvo/Contents/Helpers/corvane-talvo-corvane-operator-native-host";
const std::string kMovedHostPath = "/srv/Corvane Talvo/Contents/Helpers/corvane-talvo-corvane-operator-native-host";
constexpr Identity kProduction = Identity::chromeWebStoreProduction;

std::string storeOrigin() {
  return "chrome-extension://" + CorvaneZurireviExtensionIdentifiers::ofBuild().production + "/";
}

// A user's folders in a temporary directory, with the stores of both distributions.
class ManifestStoreTest : public ::testing::Test {
 protected:
  ManifestStoreTest()
      : locations_(NativeMessagingLocations::ofUser(platform::ApplicationLocations(platform::Environment::of(
                                                        {{"XDG_CONFIG_HOME", (root_.path() / "config").string()},
                                                         {"XDG_DATA_HOME", (root_.path() / "data").string() + "/"}})))
                       .value()) {}

  Store store(Distribution distribution = Distribution::chromeForTesting) {
    return locations_.store(distribution, calls_).value();
  }
  static Manifest desired(const std::string& hostPath = kStoreHostPath) {
    return Manifest::make(hostPath, storeOrigin()).value();
  }
  State stateOf(const Store& s, const Manifest& manifest = desired()) {
    return s.registrationState(manifest, storeOrigin());
  }
  std::expected<Outcome, ManifestFailure> install(const Store& s, const Manifest& manifest = desired()) {
    return s.install(manifest, kProduction, storeOrigin());
  }
  static std::string digestOf(const Manifest& manifest) { return foundation::sha256Hex(encodeManifest(manifest).value()); }
  static State conflict(ManifestFailure failure) { return State{State::Conflict{std::move(failure)}}; }
  static bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

  // A registration of the older host name as an earlier version wrote it.
  void writeLegacyPair(const Store& s, const std::function<void(Manifest&, Receipt&)>& change = {}) {
    Manifest legacy = desired();
    legacy.name = std::string(Store::kLegacyHostName);
    Receipt receipt{1, "1b4e28ba-2fa1-41d2-883f-0016d3cca427", s.legacyManifestPath(), "",
                    std::string(Store::kLegacyHostName), kProduction, storeOrigin(), kStoreHostPath};
    if (change) change(legacy, receipt);
    const std::string bytes = encodeManifest(legacy).value();
    if (receipt.manifestSHA256.empty()) receipt.manifestSHA256 = foundation::sha256Hex(bytes);
    writePrivate(s.legacyManifestPath(), bytes);
    writePrivate(s.legacyOwnershipReceiptPath(), encodeOwnershipReceipt(receipt).value());
  }
  // A file as the owned-file rules want it, in folders of mode 0700.
  static void writePrivate(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    for (auto folder = std::filesystem::path(path).parent_path(); folder.filename() != "config" && folder.filename() != "data";
         folder = folder.parent_path()) {
      ::chmod(folder.c_str(), 0700);
    }
    writeTestFile(path, bytes);
    ::chmod(path.c_str(), 0600);
  }
  static ::ino_t inodeOf(const std::string& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_ino;
  }

  foundation::testing::TemporaryDirectory root_;
  NativeMessagingLocations locations_;
  testing::ScriptedOwnedFileCalls calls_;
};

TEST_F(ManifestStoreTest, AFirstInstallWritesTheManifestAndItsReceiptAndASecondChangesNothing) {
  const Store s = store();
  EXPECT_EQ(stateOf(s), State{State::Absent{}});
  const auto outcome = install(s).value();
  EXPECT_EQ(outcome.kind, Outcome::Kind::installed);
  const std::string manifestPath = (root_.path() / "config/chromium/NativeMessagingHosts/com.corvane.zurirevi.dursabar.json").string();
  EXPECT_EQ(s.destination().manifestPath, manifestPath);
  EXPECT_EQ(readTestFile(manifestPath), encodeManifest(desired()).value());
  EXPECT_EQ(permissionBits(manifestPath), 0600u);
  EXPECT_EQ(s.ownershipDirectoryPath(), (root_.path() / "data/Corvane Talvo/Browser/Native Messaging Registrations").string());
  EXPECT_EQ(readTestFile(s.ownershipReceiptPath()), encodeOwnershipReceipt(outcome.receipt).value());
  EXPECT_EQ(permissionBits(s.ownershipReceiptPath()), 0600u);
  EXPECT_EQ(permissionBits(s.ownershipDirectoryPath()), 0700u);
  EXPECT_EQ(permissionBits(s.ownershipRootDirectoryPath()), 0700u);
  EXPECT_TRUE(isLowercaseCanonicalUUID(outcome.receipt.installationID));
  EXPECT_EQ(outcome.receipt.manifestSHA256, digestOf(desired()));
  EXPECT_EQ(stateOf(s), State{State::Registered{outcome.receipt}});

  const auto manifestInode = inodeOf(manifestPath);
  const auto receiptInode = inodeOf(s.ownershipReceiptPath());
  EXPECT_EQ(install(s).value(), (Outcome{Outcome::Kind::unchanged, outcome.receipt}));
  EXPECT_EQ(inodeOf(manifestPath), manifestInode);
  EXPECT_EQ(inodeOf(s.ownershipReceiptPath()), receiptInode);
}

TEST_F(ManifestStoreTest, WhatTheApplicationCannotProveItsOwnIsReportedAndLeftUntouched) {
  struct Case {
    const char* name;
    std::function<void(const Store&)> arrange;
    std::function<ManifestFailure(const Store&)> failure;
  };
  const Case cases[] = {
      {"a manifest another program wrote",
       [](const Store& s) { writePrivate(s.destination().manifestPath, encodeManifest(desired()).value()); },
       [](const Store& s) { return ManifestFailure::foreignManifestConflict(s.destination().manifestPath); }},
      {"one space added to an owned manifest",
       [this](const Store& s) {
         install(s).value();
         writePrivate(s.destination().manifestPath, encodeManifest(desired()).value() + " ");
       },
       [](const Store& s) { return ManifestFailure::foreignManifestConflict(s.destination().manifestPath); }},
      {"a receipt whose manifest was deleted",
       [this](const Store& s) {
         install(s).value();
         std::filesystem::remove(s.destination().manifestPath);
       },
       [](const Store& s) { return ManifestFailure::orphanedOwnershipReceipt(s.ownershipReceiptPath()); }},
      {"a receipt with an upper-case installation id",
       [this](const Store& s) {
         Receipt receipt = install(s).value().receipt;
         for (char& c : receipt.installationID) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         writePrivate(s.ownershipReceiptPath(), encodeOwnershipReceipt(receipt).value());
       },
       [](const Store&) { return ManifestFailure::ownershipReceiptInvalid("installation-id"); }},
      {"a manifest that is a link to ours",
       [this](const Store& s) {
         install(s).value();
         const std::string copy = s.destination().directoryPath + "/copy.json";
         std::filesystem::rename(s.destination().manifestPath, copy);
         std::filesystem::create_symlink(copy, s.destination().manifestPath);
       },
       [](const Store& s) { return ManifestFailure::fileSecurityViolation({s.destination().manifestPath, "symbolic-link"}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::TemporaryDirectory folder;
    const NativeMessagingLocations locations{(folder.path() / "config").string(), (folder.path() / "data/C/Browser/R").string(),
                                             (folder.path() / "data/D/Browser/R").string()};
    const Store s = locations.store(Distribution::stable, calls_).value();
    c.arrange(s);
    const auto manifestBefore = exists(s.destination().manifestPath) ? readTestFile(s.destination().manifestPath) : "";
    const auto receiptBefore = exists(s.ownershipReceiptPath()) ? readTestFile(s.ownershipReceiptPath()) : "";
    EXPECT_EQ(stateOf(s), conflict(c.failure(s)));
    EXPECT_EQ(install(s).error(), c.failure(s));
    EXPECT_EQ(exists(s.destination().manifestPath) ? readTestFile(s.destination().manifestPath) : "", manifestBefore);
    EXPECT_EQ(exists(s.ownershipReceiptPath()) ? readTestFile(s.ownershipReceiptPath()) : "", receiptBefore);
  }
}

TEST_F(ManifestStoreTest, ANewDesiredManifestReplacesTheOwnedOneKeepingTheInstallation) {
  const Store s = store();
  const Receipt first = install(s).value().receipt;
  const Manifest moved = desired(kMovedHostPath);
  EXPECT_EQ(stateOf(s, moved), (State{State::UpdateRequired{first, digestOf(moved)}}));
  const auto outcome = install(s, moved).value();
  EXPECT_EQ(outcome.kind, Outcome::Kind::updated);
  EXPECT_EQ(outcome.receipt.installationID, first.installationID);
  EXPECT_EQ(outcome.receipt.hostExecutablePath, kMovedHostPath);
  EXPECT_EQ(readTestFile(s.destination().manifestPath), encodeManifest(moved).value());
  EXPECT_EQ(stateOf(s, moved), State{State::Registered{outcome.receipt}});
}

TEST_F(ManifestStoreTest, AReceiptThatCannotBeWrittenTakesTheManifestBack) {
  struct Case {
    const char* name;
    bool update;
    bool rollbackFails;
    ManifestFailure::Case failure;
    bool registeredBefore;
  };
  const Case cases[] = {
      {"first install", false, false, ManifestFailure::Case::atomicWriteFailed, false},
      {"first install, removal fails", false, true, ManifestFailure::Case::removalFailed, false},
      {"update", true, false, ManifestFailure::Case::atomicWriteFailed, true},
      {"update, rollback fails", true, true, ManifestFailure::Case::atomicWriteFailed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::TemporaryDirectory folder;
    const NativeMessagingLocations locations{(folder.path() / "config").string(), (folder.path() / "data/C/Browser/R").string(),
                                             std::nullopt};
    testing::ScriptedOwnedFileCalls calls;
    const Store s = locations.store(Distribution::chromeForTesting, calls).value();
    const Manifest manifest = desired(kMovedHostPath);
    std::optional<Receipt> before;
    if (c.update) before = install(s).value().receipt;
    const std::string manifestBefore = c.update ? readTestFile(s.destination().manifestPath) : "";
    bool receiptTried = false;
    calls.before = [&](OwnedFileCall call, const std::string& path) {
      const bool receiptTemporary = path.find(".corvane-operator-native-messaging.") != std::string::npos;
      if (call == OwnedFileCall::open && receiptTemporary && path.ends_with(".tmp")) {
        receiptTried = true;
        return ENOSPC;
      }
      // Once the receipt failed, the manifest's way back fails too.
      const bool manifestMove = call == OwnedFileCall::renameExchange || call == OwnedFileCall::renameNoReplace;
      return receiptTried && c.rollbackFails && manifestMove ? EIO : 0;
    };
    auto installed = s.install(manifest, kProduction, storeOrigin());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), c.failure) << installed.error().describe();
    calls.before = [](OwnedFileCall, const std::string&) { return 0; };
    if (!c.rollbackFails) {
      EXPECT_EQ(exists(s.destination().manifestPath) ? readTestFile(s.destination().manifestPath) : "", manifestBefore);
      const State expected = c.update ? State{State::UpdateRequired{*before, digestOf(manifest)}} : State{State::Absent{}};
      EXPECT_EQ(s.registrationState(manifest, storeOrigin()), expected);
    } else {
      // The manifest is left without a matching receipt, which the next inspection reports.
      EXPECT_EQ(s.registrationState(manifest, storeOrigin()),
                conflict(ManifestFailure::foreignManifestConflict(s.destination().manifestPath)));
    }
  }
}

TEST_F(ManifestStoreTest, ALegacyPairMigratesToTheCurrentNameKeepingItsInstallation) {
  const Store s = store();
  writeLegacyPair(s);
  const auto state = stateOf(s);
  ASSERT_TRUE(std::holds_alternative<State::UpdateRequired>(state.value)) << state.value.index();
  EXPECT_EQ(std::get<State::UpdateRequired>(state.value).current.installationID, "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
  EXPECT_EQ(std::get<State::UpdateRequired>(state.value).desiredManifestSHA256, digestOf(desired()));

  const auto outcome = install(s).value();
  EXPECT_EQ(outcome.kind, Outcome::Kind::installed);
  EXPECT_EQ(outcome.receipt.installationID, "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
  EXPECT_FALSE(exists(s.legacyManifestPath()));
  EXPECT_FALSE(exists(s.legacyOwnershipReceiptPath()));
  EXPECT_EQ(stateOf(s), State{State::Registered{outcome.receipt}});
}

TEST_F(ManifestStoreTest, ALegacyPairBesideACurrentRegistrationIsRemovedLeavingTheRegistration) {
  const Store s = store();
  const Receipt receipt = install(s).value().receipt;
  writeLegacyPair(s);
  EXPECT_EQ(stateOf(s), (State{State::UpdateRequired{receipt, digestOf(desired())}}));
  EXPECT_EQ(install(s).value(), (Outcome{Outcome::Kind::unchanged, receipt}));
  EXPECT_FALSE(exists(s.legacyManifestPath()));
  EXPECT_FALSE(exists(s.legacyOwnershipReceiptPath()));
  EXPECT_EQ(stateOf(s), State{State::Registered{receipt}});
}

TEST_F(ManifestStoreTest, ALegacyRegistrationIsTakenOnlyWhenItsReceiptBindsIt) {
  struct Case {
    const char* name;
    std::function<void(Manifest&, Receipt&)> change;
    std::optional<ManifestFailure> failure;
  };
  const Case cases[] = {
      {"digest of other bytes", [](Manifest&, Receipt& r) { r.manifestSHA256 = std::string(64, 'a'); },
       ManifestFailure::ownershipReceiptInvalid("legacy-binding")},
      {"other host path in the receipt", [](Manifest&, Receipt& r) { r.hostExecutablePath = kMovedHostPath; },
       ManifestFailure::ownershipReceiptInvalid("legacy-binding")},
      {"schema 2", [](Manifest&, Receipt& r) { r.schemaVersion = 2; }, ManifestFailure::ownershipReceiptInvalid("legacy-schema-version")},
      {"upper-case installation", [](Manifest&, Receipt& r) { r.installationID = "1B4E28BA-2FA1-41D2-883F-0016D3CCA427"; },
       ManifestFailure::ownershipReceiptInvalid("legacy-installation-id")},
      {"earlier description", [](Manifest& m, Receipt&) { m.description = std::string(Manifest::kEarlierDescription); },
       ManifestFailure::ownershipReceiptInvalid("legacy-fixed-fields")},
      {"relative host path", [](Manifest& m, Receipt& r) { m.path = r.hostExecutablePath = "corvane-talvo-corvane-operator-native-host"; },
       ManifestFailure::invalidHostExecutablePath("corvane-talvo-corvane-operator-native-host")},
      {"two origins", [](Manifest& m, Receipt&) { m.allowedOrigins.push_back(storeOrigin()); },
       ManifestFailure::invalidAllowedOrigins({storeOrigin(), storeOrigin()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::TemporaryDirectory folder;
    const NativeMessagingLocations locations{(folder.path() / "config").string(), (folder.path() / "data/C/Browser/R").string(),
                                             std::nullopt};
    const Store s = locations.store(Distribution::chromeForTesting, calls_).value();
    writeLegacyPair(s, c.change);
    EXPECT_EQ(stateOf(s), conflict(*c.failure));
    EXPECT_EQ(install(s).error(), *c.failure);
    EXPECT_TRUE(exists(s.legacyManifestPath()));
    EXPECT_FALSE(exists(s.destination().manifestPath));
  }
}

TEST_F(ManifestStoreTest, ALegacyManifestWithoutItsReceiptIsNeitherReportedNorRemoved) {
  const Store s = store();
  writeLegacyPair(s);
  std::filesystem::remove(s.legacyOwnershipReceiptPath());
  EXPECT_EQ(stateOf(s), State{State::Absent{}});
  EXPECT_EQ(install(s).value().kind, Outcome::Kind::installed);
  EXPECT_TRUE(exists(s.legacyManifestPath()));
}

TEST_F(ManifestStoreTest, AFailedLegacyRemovalPutsTheLegacyManifestBackAndKeepsTheNewRegistration) {
  const Store s = store();
  writeLegacyPair(s);
  const std::string legacyBytes = readTestFile(s.legacyManifestPath());
  calls_.before = [&](OwnedFileCall call, const std::string& path) {
    return call == OwnedFileCall::renameNoReplace && path == s.legacyOwnershipReceiptPath() ? EBUSY : 0;
  };
  EXPECT_EQ(install(s).error(), ManifestFailure::removalFailed({s.legacyOwnershipReceiptPath(), EBUSY}));
  EXPECT_EQ(readTestFile(s.legacyManifestPath()), legacyBytes);
  EXPECT_TRUE(exists(s.destination().manifestPath));
  EXPECT_TRUE(exists(s.ownershipReceiptPath()));
}

TEST_F(ManifestStoreTest, AReceiptOfThePreviousProductIsAdoptedByteForByte) {
  const Store s = store();
  const Receipt original = install(s).value().receipt;
  const std::string receiptBytes = readTestFile(s.ownershipReceiptPath());
  const std::string previousReceipt = *locations_.previousOwnershipDirectory + "/" + Store::receiptFileName(s.destination().manifestPath);
  writePrivate(previousReceipt, receiptBytes);
  std::filesystem::remove(s.ownershipReceiptPath());

  EXPECT_EQ(stateOf(s), (State{State::UpdateRequired{original, digestOf(desired())}}));
  EXPECT_EQ(install(s).value(), (Outcome{Outcome::Kind::unchanged, original}));
  EXPECT_EQ(readTestFile(s.ownershipReceiptPath()), receiptBytes);
  EXPECT_EQ(readTestFile(previousReceipt), receiptBytes);
  EXPECT_EQ(stateOf(s), State{State::Registered{original}});
}

TEST_F(ManifestStoreTest, AManifestChangedWhileThePreviousReceiptIsAdoptedKeepsItsReceiptAway) {
  const Store s = store();
  install(s).value();
  const std::string previousReceipt = *locations_.previousOwnershipDirectory + "/" + Store::receiptFileName(s.destination().manifestPath);
  writePrivate(previousReceipt, readTestFile(s.ownershipReceiptPath()));
  std::filesystem::remove(s.ownershipReceiptPath());
  // Another program rewrites the manifest after the store read it, before it reads it again.
  int manifestReads = 0;
  calls_.before = [&](OwnedFileCall call, const std::string& path) {
    if (call == OwnedFileCall::lstat && path == s.destination().manifestPath && ++manifestReads == 2) {
      writePrivate(path, encodeManifest(desired(kMovedHostPath)).value());
    }
    return 0;
  };
  EXPECT_EQ(install(s).error(),
            ManifestFailure::fileSecurityViolation({s.destination().manifestPath, "content-changed-before-receipt-migration"}));
  EXPECT_FALSE(exists(s.ownershipReceiptPath()));
  EXPECT_EQ(readTestFile(s.destination().manifestPath), encodeManifest(desired(kMovedHostPath)).value());
}

TEST_F(ManifestStoreTest, AnOwnershipFolderOfAnotherModeIsRepaired) {
  const Store s = store();
  const Receipt receipt = install(s).value().receipt;
  for (const auto& folder : {s.ownershipDirectoryPath(), s.ownershipRootDirectoryPath()}) {
    SCOPED_TRACE(folder);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(stateOf(s), (State{State::UpdateRequired{receipt, digestOf(desired())}}));
    EXPECT_EQ(install(s).value(), (Outcome{Outcome::Kind::unchanged, receipt}));
    EXPECT_EQ(permissionBits(folder), 0700u);
    EXPECT_EQ(stateOf(s), State{State::Registered{receipt}});
  }
}

TEST_F(ManifestStoreTest, ADesiredManifestForAnotherOriginFailsBeforeTheDiskIsTouched) {
  const Store s = store();
  const Manifest other = Manifest::make(kStoreHostPath, "chrome-extension://" + std::string(32, 'a') + "/").value();
  const ManifestFailure failure = ManifestFailure::originDoesNotMatchCatalog({storeOrigin(), other.allowedOrigins});
  EXPECT_EQ(stateOf(s, other), conflict(failure));
  EXPECT_EQ(install(s, other).error(), failure);
  EXPECT_FALSE(exists((root_.path() / "config").string()));
  EXPECT_FALSE(exists((root_.path() / "data").string()));
}

TEST_F(ManifestStoreTest, TheTwoDistributionsKeepSeparateReceiptsInOneFolder) {
  const Store stable = store(Distribution::stable);
  const Store chromium = store(Distribution::chromeForTesting);
  EXPECT_EQ(stable.ownershipDirectoryPath(), chromium.ownershipDirectoryPath());
  EXPECT_NE(stable.ownershipReceiptPath(), chromium.ownershipReceiptPath());
  const auto outcome = install(chromium).value();
  EXPECT_EQ(stateOf(stable), State{State::Absent{}});
  EXPECT_EQ(stateOf(chromium), State{State::Registered{outcome.receipt}});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(chromium.ownershipDirectoryPath()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ManifestStoreTest, MakingAStoreChecksItsLocations) {
  auto destination = MacOSCorvaneZurireviNativeMessagingDestinationResolver::make("/home/u/.config")
                         .value()
                         .resolve(Distribution::stable)
                         .value();
  EXPECT_TRUE(Store::make(destination, "/home/u/.local/share/Corvane Talvo/Browser/Native Messaging Registrations", std::nullopt));
  EXPECT_EQ(Store::make(destination, "/a/../b", std::nullopt).error(), ManifestFailure::invalidOwnershipDirectoryPath("/a/../b"));
  EXPECT_EQ(Store::make(destination, "/top", std::nullopt).error(), ManifestFailure::invalidOwnershipDirectoryPath("/"));
  EXPECT_EQ(Store::make(destination, "/a/b", std::string_view("relative")).error(),
            ManifestFailure::invalidOwnershipDirectoryPath("relative"));
  destination.manifestPath = destination.directoryPath + "/com.corvane.zurirevi.wayfern.json";
  EXPECT_EQ(Store::make(destination, "/a/b", std::nullopt).error(),
            ManifestFailure::destinationFilenameMismatch({"com.corvane.zurirevi.dursabar.json", "com.corvane.zurirevi.wayfern.json"}));
}

}  // namespace
}  // namespace wayfern
