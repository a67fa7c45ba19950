#include "app/browser_integration/native_messaging/macos_corvane_zurirevi_native_messaging_manifest_store.hpp"

#include <sys/stat.h>

#include <utility>

#include "app/browser_integration/native_messaging/corvane_zurirevi_extension_catalog.hpp"
#include "app/browser_integration/native_messaging/native_messaging_paths.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

using Store = MacOSCorvaneZurireviNativeMessagingManifestStore;
using Failure = Store::Failure;
using Policy = OwnedPathPolicy;
namespace paths = native_messaging_paths;

namespace {

template <class T>
std::unexpected<Failure> failureOf(const std::expected<T, Failure>& result) {
  return std::unexpected(result.error());
}

}  // namespace

std::string Store::receiptFileName(std::string_view manifestPath) {
  return "corvane-operator-native-messaging." + foundation::sha256Hex(manifestPath) + ".receipt.json";
}

std::expected<Store, Failure> Store::make(MacOSCorvaneZurireviNativeMessagingDestination destination,
                                          std::string_view ownershipDirectoryPath,
                                          std::optional<std::string_view> previousOwnershipDirectoryPath,
                                          OwnedFileSystemCalls& calls) {
  const auto fileName = paths::lastComponent(destination.manifestPath);
  if (fileName != MacOSCorvaneZurireviNativeMessagingDestination::kManifestFileName) {
    return std::unexpected(Failure::destinationFilenameMismatch(
        {std::string(MacOSCorvaneZurireviNativeMessagingDestination::kManifestFileName), std::string(fileName)}));
  }
  auto ownershipDirectory = OwnedFileOperations::validatedOwnershipDirectoryPath(ownershipDirectoryPath);
  if (!ownershipDirectory) return failureOf(ownershipDirectory);
  auto ownershipRoot = OwnedFileOperations::validatedOwnershipDirectoryPath(paths::parent(*ownershipDirectory));
  if (!ownershipRoot) return failureOf(ownershipRoot);
  Store store;
  if (previousOwnershipDirectoryPath) {
    auto previous = OwnedFileOperations::validatedOwnershipDirectoryPath(*previousOwnershipDirectoryPath);
    if (!previous) return failureOf(previous);
    store.previousOwnershipDirectoryPath_ = std::move(*previous);
  }
  store.legacyManifestPath_ = paths::child(destination.directoryPath, kLegacyManifestFileName);
  store.ownershipReceiptPath_ = paths::child(*ownershipDirectory, receiptFileName(destination.manifestPath));
  store.legacyOwnershipReceiptPath_ = paths::child(*ownershipDirectory, receiptFileName(store.legacyManifestPath_));
  store.ownershipDirectoryPath_ = std::move(*ownershipDirectory);
  store.ownershipRootDirectoryPath_ = std::move(*ownershipRoot);
  store.destination_ = std::move(destination);
  store.files_ = OwnedFileOperations(calls);
  return store;
}

std::expected<Store::Files, Failure> Store::readFiles(const std::string& manifestPath,
                                                      const std::string& receiptPath) const {
  auto destinationExists = files_.ownedDirectoryExists(destination_.directoryPath, Policy::manifestReadable);
  if (!destinationExists) return failureOf(destinationExists);
  auto rootExists = files_.ownedDirectoryExists(ownershipRootDirectoryPath_, Policy::ownerFullAccess);
  if (!rootExists) return failureOf(rootExists);
  bool ownershipExists = false;
  if (*rootExists) {
    auto exists = files_.ownedDirectoryExists(ownershipDirectoryPath_, Policy::ownerFullAccess);
    if (!exists) return failureOf(exists);
    ownershipExists = *exists;
  }
  Files found;
  if (*destinationExists) {
    auto manifest = files_.readOwnedFileIfPresent(manifestPath, Policy::manifestReadable);
    if (!manifest) return failureOf(manifest);
    found.manifest = std::move(*manifest);
  }
  if (ownershipExists) {
    auto receipt = files_.readOwnedFileIfPresent(receiptPath, Policy::exactPrivate);
    if (!receipt) return failureOf(receipt);
    found.receipt = std::move(*receipt);
  }
  return found;
}

std::expected<Store::Files, Failure> Store::readCurrentFiles() const {
  return readFiles(destination_.manifestPath, ownershipReceiptPath_);
}

std::expected<Store::Files, Failure> Store::readLegacyFiles() const {
  return readFiles(legacyManifestPath_, legacyOwnershipReceiptPath_);
}

std::expected<Store::Receipt, Failure> Store::validatedOwnershipReceipt(std::string_view manifest,
                                                                        std::string_view receipt) const {
  return Receipt::validatedBinding(manifest, receipt, destination_.manifestPath);
}

std::expected<std::optional<Store::PreviousReceipt>, Failure> Store::previousOwnershipReceipt(
    std::string_view manifest) const {
  if (!previousOwnershipDirectoryPath_) return std::nullopt;
  for (const auto& directory : {paths::parent(*previousOwnershipDirectoryPath_), *previousOwnershipDirectoryPath_}) {
    auto exists = files_.ownedDirectoryExists(directory, Policy::ownerFullAccess);
    if (!exists) return failureOf(exists);
    if (!*exists) return std::nullopt;
  }
  auto bytes = files_.readOwnedFileIfPresent(
      paths::child(*previousOwnershipDirectoryPath_, receiptFileName(destination_.manifestPath)), Policy::exactPrivate);
  if (!bytes) return failureOf(bytes);
  if (!*bytes) return std::nullopt;
  auto receipt = validatedOwnershipReceipt(manifest, **bytes);
  if (!receipt) return failureOf(receipt);
  return PreviousReceipt{std::move(**bytes), std::move(*receipt)};
}

std::expected<std::optional<Store::LegacyOwnedPair>, Failure> Store::legacyOwnedPair() const {
  auto legacy = readLegacyFiles();
  if (!legacy) return failureOf(legacy);
  // A legacy manifest without its receipt is not the application's; a receipt without its manifest is
  // ignored.
  if (!legacy->manifest || !legacy->receipt) return std::nullopt;
  auto manifest = decodeManifest(*legacy->manifest);
  if (!manifest) return failureOf(manifest);
  auto receipt = decodeOwnershipReceipt(*legacy->receipt);
  if (!receipt) return failureOf(receipt);
  const auto invalid = [](const char* reason) { return std::unexpected(Failure::ownershipReceiptInvalid(reason)); };
  if (receipt->schemaVersion != Receipt::kSchemaVersion) return invalid("legacy-schema-version");
  if (!isLowercaseCanonicalUUID(receipt->installationID)) return invalid("legacy-installation-id");
  if (manifest->name != kLegacyHostName || manifest->description != Manifest::kDescription ||
      manifest->type != Manifest::kTransportType) {
    return invalid("legacy-fixed-fields");
  }
  auto path = Manifest::validatedHostExecutablePath(manifest->path, Manifest::kHostExecutableFileName);
  if (!path) return failureOf(path);
  if (manifest->allowedOrigins.size() != 1) {
    return std::unexpected(Failure::invalidAllowedOrigins(manifest->allowedOrigins));
  }
  auto identifier = CorvaneZurireviExtensionCatalog::extensionIDFromOrigin(manifest->allowedOrigins.front());
  if (!identifier) return failureOf(identifier);
  auto catalog = CorvaneZurireviExtensionCatalog::makeCatalog(receipt->catalogIdentity, *identifier);
  if (!catalog) return failureOf(catalog);
  const bool bound = receipt->manifestPath == legacyManifestPath_ &&
                     receipt->manifestSHA256 == foundation::sha256Hex(*legacy->manifest) &&
                     receipt->hostName == kLegacyHostName && receipt->hostName == manifest->name &&
                     receipt->origin == manifest->allowedOrigins.front() &&
                     receipt->hostExecutablePath == manifest->path;
  if (!bound) return invalid("legacy-binding");
  return LegacyOwnedPair{std::move(*legacy->manifest), std::move(*legacy->receipt), std::move(*receipt)};
}

bool Store::ownershipDirectoriesNeedPermissionRepair() const {
  for (const auto* directory : {&ownershipRootDirectoryPath_, &ownershipDirectoryPath_}) {
    struct stat status {};
    if (::lstat(directory->c_str(), &status) == 0 && (status.st_mode & 07777) != 0700) return true;
  }
  return false;
}

std::expected<Store::Desired, Failure> Store::checkedDesired(const Manifest& desired,
                                                             std::string_view expectedOrigin) const {
  if (auto valid = Manifest::validate(desired, false); !valid) return failureOf(valid);
  if (desired.allowedOrigins.size() != 1 || desired.allowedOrigins.front() != expectedOrigin) {
    return std::unexpected(Failure::originDoesNotMatchCatalog({std::string(expectedOrigin), desired.allowedOrigins}));
  }
  auto bytes = encodeManifest(desired);
  if (!bytes) return failureOf(bytes);
  std::string digest = foundation::sha256Hex(*bytes);
  return Desired{std::move(*bytes), std::move(digest)};
}

Store::RegistrationState Store::registrationState(const Manifest& desired, std::string_view expectedOrigin) const {
  using State = RegistrationState;
  const auto conflict = [](Failure failure) { return State{State::Conflict{std::move(failure)}}; };
  auto checked = checkedDesired(desired, expectedOrigin);
  if (!checked) return conflict(checked.error());
  auto current = readCurrentFiles();
  if (!current) return conflict(current.error());
  auto legacy = legacyOwnedPair();
  if (!legacy) return conflict(legacy.error());
  const auto updateRequired = [&](const Receipt& receipt) {
    return State{State::UpdateRequired{receipt, checked->digest}};
  };

  if (!current->manifest) {
    if (current->receipt) return conflict(Failure::orphanedOwnershipReceipt(ownershipReceiptPath_));
    if (*legacy) return updateRequired((*legacy)->receipt);
    return State{State::Absent{}};
  }
  if (current->receipt) {
    auto receipt = validatedOwnershipReceipt(*current->manifest, *current->receipt);
    if (!receipt) return conflict(receipt.error());
    if (*current->manifest != checked->bytes || *legacy || ownershipDirectoriesNeedPermissionRepair()) {
      return updateRequired(*receipt);
    }
    return State{State::Registered{std::move(*receipt)}};
  }
  auto previous = previousOwnershipReceipt(*current->manifest);
  if (!previous) return conflict(previous.error());
  if (*previous) return updateRequired((*previous)->receipt);
  return conflict(Failure::foreignManifestConflict(destination_.manifestPath));
}

std::expected<Store::InstallOutcome, Failure> Store::install(const Manifest& desired,
                                                             CorvaneZurireviExtensionCatalogIdentity identity,
                                                             std::string_view expectedOrigin) const {
  auto checked = checkedDesired(desired, expectedOrigin);
  if (!checked) return failureOf(checked);
  for (const auto* directory : {&ownershipRootDirectoryPath_, &ownershipDirectoryPath_}) {
    if (auto ensured = files_.ensureOwnedDirectory(*directory, Policy::exactPrivate); !ensured) return failureOf(ensured);
  }
  if (auto ensured = files_.ensureOwnedDirectory(destination_.directoryPath, Policy::manifestReadable); !ensured) {
    return failureOf(ensured);
  }
  auto current = readCurrentFiles();
  if (!current) return failureOf(current);

  if (current->manifest && !current->receipt) {
    auto previous = previousOwnershipReceipt(*current->manifest);
    if (!previous) return failureOf(previous);
    if (*previous) {
      auto reread = files_.readOwnedFileIfPresent(destination_.manifestPath, Policy::manifestReadable);
      if (!reread) return failureOf(reread);
      if (!*reread || **reread != *current->manifest) {
        return std::unexpected(
            Failure::fileSecurityViolation({destination_.manifestPath, "content-changed-before-receipt-migration"}));
      }
      // Adopted byte for byte; the previous folder keeps its copy.
      if (auto adopted = files_.replaceOwnedFile((*previous)->bytes, ownershipReceiptPath_, std::nullopt,
                                                 Policy::exactPrivate);
          !adopted) {
        return failureOf(adopted);
      }
      current = readCurrentFiles();
      if (!current) return failureOf(current);
    }
  }
  auto legacy = legacyOwnedPair();
  if (!legacy) return failureOf(legacy);
  return installOver(*checked, desired, identity, expectedOrigin, *current, *legacy);
}

std::expected<Store::InstallOutcome, Failure> Store::installOver(const Desired& desired, const Manifest& manifest,
                                                                 CorvaneZurireviExtensionCatalogIdentity identity,
                                                                 std::string_view expectedOrigin, const Files& current,
                                                                 const std::optional<LegacyOwnedPair>& legacy) const {
  using Kind = InstallOutcome::Kind;
  const auto finish = [&](Kind kind, Receipt receipt) -> std::expected<InstallOutcome, Failure> {
    if (legacy) {
      if (auto removed = removeLegacyPair(*legacy); !removed) return failureOf(removed);
    }
    return InstallOutcome{kind, std::move(receipt)};
  };
  const auto receiptFor = [&](std::string installationID) {
    return Receipt::binding(manifest, desired.bytes, std::move(installationID), destination_.manifestPath, identity,
                            std::string(expectedOrigin));
  };

  if (current.manifest) {
    if (!current.receipt) return std::unexpected(Failure::foreignManifestConflict(destination_.manifestPath));
    auto receipt = validatedOwnershipReceipt(*current.manifest, *current.receipt);
    if (!receipt) return failureOf(receipt);
    if (*current.manifest == desired.bytes) return finish(Kind::unchanged, std::move(*receipt));
    Receipt updated = receiptFor(receipt->installationID);
    auto updatedBytes = encodeOwnershipReceipt(updated);
    if (!updatedBytes) return failureOf(updatedBytes);
    if (auto replaced = files_.replaceOwnedFile(desired.bytes, destination_.manifestPath,
                                                std::string_view(*current.manifest), Policy::manifestReadable);
        !replaced) {
      return failureOf(replaced);
    }
    if (auto written = files_.replaceOwnedFile(*updatedBytes, ownershipReceiptPath_, std::string_view(*current.receipt),
                                               Policy::exactPrivate);
        !written) {
      auto rolledBack = files_.replaceOwnedFile(*current.manifest, destination_.manifestPath,
                                                std::string_view(desired.bytes), Policy::manifestReadable);
      return std::unexpected(rolledBack ? written.error() : rolledBack.error());
    }
    return finish(Kind::updated, std::move(updated));
  }

  if (current.receipt) return std::unexpected(Failure::orphanedOwnershipReceipt(ownershipReceiptPath_));
  Receipt created = receiptFor(legacy ? legacy->receipt.installationID : foundation::Uuid::random().lowercaseText());
  auto createdBytes = encodeOwnershipReceipt(created);
  if (!createdBytes) return failureOf(createdBytes);
  if (auto written = files_.replaceOwnedFile(desired.bytes, destination_.manifestPath, std::nullopt,
                                             Policy::manifestReadable);
      !written) {
    return failureOf(written);
  }
  if (auto written = files_.replaceOwnedFile(*createdBytes, ownershipReceiptPath_, std::nullopt, Policy::exactPrivate);
      !written) {
    auto removed = files_.removeOwnedFile(destination_.manifestPath, desired.bytes, Policy::manifestReadable);
    return std::unexpected(removed ? written.error() : removed.error());
  }
  return finish(Kind::installed, std::move(created));
}

std::expected<void, Failure> Store::removeLegacyPair(const LegacyOwnedPair& pair) const {
  if (auto removed = files_.removeOwnedFile(legacyManifestPath_, pair.manifestData, Policy::manifestReadable); !removed) {
    return removed;
  }
  if (auto removed = files_.removeOwnedFile(legacyOwnershipReceiptPath_, pair.receiptData, Policy::exactPrivate);
      !removed) {
    auto restored = files_.replaceOwnedFile(pair.manifestData, legacyManifestPath_, std::nullopt, Policy::manifestReadable);
    return restored ? removed : restored;
  }
  return {};
}

}  // namespace wayfern
