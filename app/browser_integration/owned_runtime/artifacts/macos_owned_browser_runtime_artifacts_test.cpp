#include "app/browser_integration/owned_runtime/artifacts/macos_owned_browser_runtime_artifacts.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>

#include "app/browser_integration/owned_runtime/artifacts/testing/owned_runtime_package.hpp"
#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/packaged_manifest_location.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using testing::kLaunchedArchitecture;
using testing::OwnedRuntimePackage;
using Kind = MacOSOwnedBrowserRuntimeArtifactFailure::Kind;

constexpr VadedAppServerArchitecture kOtherArchitecture = kLaunchedArchitecture == VadedAppServerArchitecture::arm64
                                                              ? VadedAppServerArchitecture::x86_64
                                                              : VadedAppServerArchitecture::arm64;
const std::string kMainScript(kOwnedRuntimeMainScriptPath);

std::string manifestOf(OwnedRuntimePackage& package) { return fs::canonical(package.manifestFile()).string(); }
std::string resourceOf(OwnedRuntimePackage& package, const std::string& relative) {
  return (fs::canonical(package.resources()) / relative).string();
}
std::string helperOf(OwnedRuntimePackage& package, std::string_view name) {
  return (fs::canonical(package.helpers()) / name).string();
}

void setManifestMember(OwnedRuntimePackage& package, const std::string& name, foundation::Json value) {
  package.manifest()[name] = std::move(value);
  package.writeManifest();
}
void setEntryMember(OwnedRuntimePackage& package, const std::string& name, foundation::Json value) {
  package.fileEntry(kMainScript)[name] = std::move(value);
  package.writeManifest();
}
void replaceHelper(OwnedRuntimePackage& package, std::string_view name, const std::string& bytes) {
  const fs::path helper = package.helpers() / name;
  fs::remove(helper);
  foundation::testing::writeTestFile(helper, bytes);
  ::chmod(helper.c_str(), 0755);
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, CompletePackageVerifiesToItsArtifacts) {
  OwnedRuntimePackage package;
  const auto artifacts = package.verify();
  ASSERT_TRUE(artifacts) << artifacts.error().description();
  const fs::path resources = fs::canonical(package.resources());
  const auto plain = [](const fs::path& file) {
    return foundation::sha256Hex(foundation::testing::readTestFile(file));
  };
  EXPECT_EQ(artifacts->node,
            (MacOSOwnedBrowserRuntimeArtifacts::Artifact{resources / OwnedRuntimePackage::nodePath(),
                                                         plain(package.resource(OwnedRuntimePackage::nodePath()))}));
  EXPECT_EQ(artifacts->mainJS.executableURL, resources / kMainScript);
  EXPECT_EQ(artifacts->mainJS.sha256, plain(package.resource(kMainScript)));
  const fs::path helpers = fs::canonical(package.helpers());
  EXPECT_EQ(artifacts->worker.executableURL, helpers / kOwnedBrowserWorkerFileName);
  EXPECT_EQ(artifacts->lifecycle.executableURL, helpers / kBrowserLifecycleHelperFileName);
  EXPECT_EQ(artifacts->lifecycle.sha256, plain(helpers / kBrowserLifecycleHelperFileName));

  // The provider is prepared under the data home and named with the packaged copy's evidence.
  const std::string providerDigest = plain(helpers / kBrowserProgramProviderFileName);
  EXPECT_TRUE(artifacts->provider.executableURL.string().starts_with(package.dataHome().string()));
  EXPECT_EQ(plain(artifacts->provider.executableURL), providerDigest);
  EXPECT_EQ(artifacts->providerEvidence,
            (MacOSBrowserProgramProviderBundledArtifactEvidence{
                std::string(kBrowserProgramProviderIdentifier), providerDigest, {kThisProgramArchitecture}, true}));
  EXPECT_EQ(artifacts->providerDesignatedRequirement,
            "identifier \"ai.corvane.talvo.browser-program-provider\" and team \"" +
                codeSigningTeamIdentifier(package.publicKey()) + "\" and sha256 \"" + providerDigest + "\"");
}

// The prepared copy lies outside the package: it finds the signed manifest where its path says, beside it,
// and that must be the launching package's, replaced when the package's changes.
TEST(MacOSOwnedBrowserRuntimeArtifactsTest, PreparedProviderVerifiesAgainstThePackagesManifestPlacedBesideIt) {
  OwnedRuntimePackage package;
  const auto verifiesBeside = [&](const fs::path& provider) {
    const auto manifest = packagedManifestOfHelper(provider);
    if (!manifest) return false;
    return ExecutableIdentityCheck(package.publicKey(), *manifest)
        .verify(provider, "provider", kBrowserProgramProviderIdentifier)
        .has_value();
  };
  const auto first = package.verify();
  ASSERT_TRUE(first) << first.error().description();
  const fs::path copy = first->provider.executableURL;
  EXPECT_TRUE(verifiesBeside(copy));
  const fs::path beside = packagedManifestOfHelper(copy).value();
  EXPECT_EQ(foundation::testing::readTestFile(beside), foundation::testing::readTestFile(package.manifestPath()));

  // A rebuilt application changes the package's manifest but not the provider's bytes, so not its copy's
  // folder; a manifest left there by someone else is replaced just the same.
  package.list("ai.corvane.talvo", "a rebuilt application", true);
  foundation::testing::writeTestFile(codeSigningSignaturePath(beside), "forged");
  const auto second = package.verify();
  ASSERT_TRUE(second) << second.error().description();
  EXPECT_EQ(second->provider.executableURL, copy);
  EXPECT_EQ(foundation::testing::readTestFile(beside), foundation::testing::readTestFile(package.manifestPath()));
  EXPECT_TRUE(verifiesBeside(copy));
  // Nothing but the pair is left beside the copy.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(copy.parent_path())) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"CodeIdentity", std::string(kBrowserProgramProviderFileName)}));
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, ManifestFormsThatAreAccepted) {
  struct Case {
    const char* name;
    std::function<void(OwnedRuntimePackage&)> change;
  };
  const Case cases[] = {
      {"schema version written 2.0", [](auto& p) { setManifestMember(p, "schemaVersion", 2.0); }},
      {"the launched architecture by name",
       [](auto& p) { setManifestMember(p, "architecture", std::string(rawValue(kLaunchedArchitecture))); }},
      {"bytes written as a whole double", [](auto& p) { setEntryMember(p, "bytes", 11.0); }},
      {"512 entries in the Owned tree",
       [](auto& p) {
         for (int index = 0; index < 508; ++index)
           fs::create_directories(p.resource("BrowserRuntime/Owned/d" + std::to_string(index)));
       }},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    OwnedRuntimePackage package;
    entry.change(package);
    const auto verified = package.verify();
    EXPECT_TRUE(verified) << verified.error().description();
  }
}

struct Tampering {
  const char* name;
  std::function<void(OwnedRuntimePackage&)> change;
  Kind kind;
  // The path the failure names, from the package.
  std::function<std::string(OwnedRuntimePackage&)> path;
  std::string reason;
};

void expectRefusals(const std::vector<Tampering>& tamperings) {
  for (const auto& tampering : tamperings) {
    SCOPED_TRACE(tampering.name);
    OwnedRuntimePackage package;
    tampering.change(package);
    const auto verified = package.verify();
    ASSERT_FALSE(verified);
    EXPECT_EQ(verified.error().description(),
              (MacOSOwnedBrowserRuntimeArtifactFailure{tampering.kind, tampering.path(package), tampering.reason})
                  .description());
  }
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, ManifestShapesOutsideTheClosedSchemaAreRefused) {
  const std::string closed = "closed-schema-version-architecture-or-count";
  const auto manifest = [](auto& p) { return manifestOf(p); };
  foundation::JsonArray tooMany;
  for (int index = 0; index < 129; ++index) {
    tooMany.push_back(foundation::JsonObject{
        {"path", "BrowserRuntime/Owned/f" + std::to_string(index)}, {"sha256", std::string(64, '0')}, {"bytes", 0}});
  }
  expectRefusals({
      {"an extra top-level key", [](auto& p) { setManifestMember(p, "extra", true); }, Kind::manifestInvalid, manifest,
       closed},
      {"schema version 3", [](auto& p) { setManifestMember(p, "schemaVersion", 3); }, Kind::manifestInvalid, manifest,
       closed},
      {"schema version true", [](auto& p) { setManifestMember(p, "schemaVersion", true); }, Kind::manifestInvalid,
       manifest, closed},
      {"schema version as text", [](auto& p) { setManifestMember(p, "schemaVersion", "2"); }, Kind::manifestInvalid,
       manifest, closed},
      {"schema version 2.5", [](auto& p) { setManifestMember(p, "schemaVersion", 2.5); }, Kind::manifestInvalid,
       manifest, closed},
      {"another Node version", [](auto& p) { setManifestMember(p, "nodeVersion", "20.20.3"); }, Kind::manifestInvalid,
       manifest, closed},
      {"the other architecture",
       [](auto& p) { setManifestMember(p, "architecture", std::string(rawValue(kOtherArchitecture))); },
       Kind::manifestInvalid, manifest, closed},
      {"no files", [](auto& p) { setManifestMember(p, "files", foundation::JsonArray{}); }, Kind::manifestInvalid,
       manifest, closed},
      {"129 files", [tooMany](auto& p) { setManifestMember(p, "files", tooMany); }, Kind::manifestInvalid, manifest,
       closed},
      {"a file that is no object",
       [](auto& p) {
         p.files().push_back("BrowserRuntime/Owned/x");
         p.writeManifest();
       },
       Kind::manifestInvalid, manifest, closed},
      {"a top-level array", [](auto& p) { foundation::testing::writeTestFile(p.manifestFile(), "[]"); },
       Kind::manifestInvalid, manifest, closed},
      {"not JSON", [](auto& p) { foundation::testing::writeTestFile(p.manifestFile(), "{\"schemaVersion\":"); },
       Kind::manifestInvalid, [](auto& p) { return p.resources().string(); },
       "the manifest is not JSON: the text is not valid JSON"},
      {"a manifest over 131,072 bytes",
       [](auto& p) { foundation::testing::writeTestFile(p.manifestFile(), std::string(131073, ' ')); },
       Kind::fileInvalid, manifest, "not-regular-or-size-limit"},
  });
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, InvalidOrRepeatedFileEntriesAreRefused) {
  const std::string invalid = "invalid-or-duplicate-file-entry";
  const auto manifest = [](auto& p) { return manifestOf(p); };
  const auto withPath = [](std::string path) { return [path](auto& p) { setEntryMember(p, "path", path); }; };
  std::vector<Tampering> tamperings;
  for (const char* path :
       {"BrowserRuntime/Owned//Execution/owned-mcp-main.mjs", "BrowserRuntime/Owned/./main.mjs",
        "BrowserRuntime/Owned/../Owned/main.mjs", "/BrowserRuntime/Owned/main.mjs", "BrowserRuntime/Other/main.mjs",
        "BrowserRuntime/Node/20.20.3/LICENSE", "", "BrowserRuntime/Owned/main script.mjs", "BrowserRuntime/Owned/"}) {
    tamperings.push_back({path, withPath(path), Kind::manifestInvalid, manifest, invalid});
  }
  tamperings.push_back({"an upper-case digit",
                        [](auto& p) {
                          auto digest = *p.fileEntry(kMainScript).at("sha256").ifString();
                          digest[0] = 'A';
                          setEntryMember(p, "sha256", digest);
                        },
                        Kind::manifestInvalid, manifest, invalid});
  tamperings.push_back({"63 digits", [](auto& p) { setEntryMember(p, "sha256", std::string(63, 'a')); },
                        Kind::manifestInvalid, manifest, invalid});
  tamperings.push_back(
      {"negative bytes", [](auto& p) { setEntryMember(p, "bytes", -1); }, Kind::manifestInvalid, manifest, invalid});
  tamperings.push_back(
      {"bytes as text", [](auto& p) { setEntryMember(p, "bytes", "11"); }, Kind::manifestInvalid, manifest, invalid});
  tamperings.push_back(
      {"a fourth key", [](auto& p) { setEntryMember(p, "mode", 420); }, Kind::manifestInvalid, manifest, invalid});
  tamperings.push_back({"a path listed twice",
                        [](auto& p) {
                          p.listFile(kMainScript);
                          p.writeManifest();
                        },
                        Kind::manifestInvalid, manifest, invalid});
  expectRefusals(tamperings);
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, ListedAndOwnedFilesThatDifferFromTheManifestAreRefused) {
  const auto main = [](auto& p) { return resourceOf(p, kMainScript); };
  const std::string mainBytes = "export {};\n";
  expectRefusals({
      {"one byte shorter", [&](auto& p) { p.place(kMainScript, mainBytes.substr(1)); }, Kind::digestMismatch, main,
       "manifest-size-or-sha256-mismatch"},
      {"one byte longer", [&](auto& p) { p.place(kMainScript, mainBytes + " "); }, Kind::fileInvalid, main,
       "not-regular-or-size-limit"},
      {"one byte changed", [&](auto& p) { p.place(kMainScript, "export {}:\n"); }, Kind::digestMismatch, main,
       "manifest-size-or-sha256-mismatch"},
      {"a listed file missing", [](auto& p) { fs::remove(p.resource(kMainScript)); }, Kind::pathInvalid, main,
       "missing-or-symbolic-path-component"},
      {"a folder of the path a symbolic link",
       [](auto& p) {
         fs::rename(p.resource("BrowserRuntime/Owned/Execution"), p.resource("BrowserRuntime/Owned/Elsewhere"));
         fs::create_directory_symlink("Elsewhere", p.resource("BrowserRuntime/Owned/Execution"));
       },
       Kind::pathInvalid, [](auto& p) { return resourceOf(p, "BrowserRuntime/Owned/Execution"); },
       "missing-or-symbolic-path-component"},
      {"an unlisted hidden file", [](auto& p) { p.place("BrowserRuntime/Owned/Execution/.hidden", "x"); },
       Kind::manifestInvalid, [](auto& p) { return resourceOf(p, "BrowserRuntime/Owned/Execution/.hidden"); },
       "unmanifested-owned-file"},
      {"a symbolic link in the tree",
       [](auto& p) { fs::create_symlink("owned-mcp-main.mjs", p.resource("BrowserRuntime/Owned/Execution/link.mjs")); },
       Kind::pathInvalid, [](auto& p) { return resourceOf(p, "BrowserRuntime/Owned/Execution/link.mjs"); },
       "owned-symbolic-link"},
      {"513 entries in the tree",
       [](auto& p) {
         for (int index = 0; index < 509; ++index)
           fs::create_directories(p.resource("BrowserRuntime/Owned/d" + std::to_string(index)));
       },
       Kind::manifestInvalid, [](auto& p) { return resourceOf(p, "BrowserRuntime/Owned"); }, "owned-entry-limit"},
  });
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, NodeLicenceAndLockMustBeThePinnedOnes) {
  const auto manifest = [](auto& p) { return manifestOf(p); };
  const auto node = [](auto& p) { return resourceOf(p, OwnedRuntimePackage::nodePath()); };
  const std::string nodePath = OwnedRuntimePackage::nodePath();
  expectRefusals({
      {"the plain SHA-256 for the Node executable",
       [&](auto& p) {
         setManifestMember(p, "architecture", "universal");
         p.fileEntry(nodePath)["sha256"] = OwnedRuntimePackage::digestOf(p.resource(nodePath));
         p.writeManifest();
       },
       Kind::digestMismatch, node, "manifest-size-or-sha256-mismatch"},
      {"a Node executable other than the pinned one, listed as it is",
       [&](auto& p) { p.pinnedNode() = std::string(64, 'e'); }, Kind::architectureMismatch, manifest,
       "pinned-node-or-main-entry-missing"},
      {"only the other architecture's Node",
       [&](auto& p) {
         const std::string other = OwnedRuntimePackage::nodePath(kOtherArchitecture);
         p.place(other, testing::withOtherArchitecture(foundation::testing::readTestFile(p.resource(nodePath))));
         ::chmod(p.resource(other).c_str(), 0755);
         p.list("node", foundation::testing::readTestFile(p.resource(other)), true);
         p.files().erase(p.files().begin());
         fs::remove(p.resource(nodePath));
         p.listFile(other);
         p.writeManifest();
       },
       Kind::architectureMismatch, manifest, "pinned-node-or-main-entry-missing"},
      {"no entry script",
       [&](auto& p) {
         std::erase_if(p.files(),
                       [&](const foundation::Json& entry) { return *entry.findString("path") == kMainScript; });
         fs::remove(p.resource(kMainScript));
         p.writeManifest();
       },
       Kind::architectureMismatch, manifest, "pinned-node-or-main-entry-missing"},
      {"a Node executable without execute permission", [&](auto& p) { ::chmod(p.resource(nodePath).c_str(), 0644); },
       Kind::fileInvalid, node, "not-executable"},
      {"a Node executable the signed manifest does not list", [&](auto& p) { p.list("node", "other bytes", true); },
       Kind::signatureInvalid, node,
       "codeSignatureInvalid(relativePath: \"node\", reason: \"validation-status=-3008\")"},
      {"another licence, listed as it is",
       [&](auto& p) {
         p.place(OwnedRuntimePackage::nodeFolder() + "LICENSE", "another licence\n");
         std::erase_if(p.files(), [&](const foundation::Json& entry) {
           return *entry.findString("path") == OwnedRuntimePackage::nodeFolder() + "LICENSE";
         });
         p.listFile(OwnedRuntimePackage::nodeFolder() + "LICENSE");
         p.writeManifest();
       },
       Kind::digestMismatch, manifest, "required-node-legal-or-lock-missing-or-mismatched"},
      {"no lock record listed",
       [&](auto& p) {
         std::erase_if(p.files(), [&](const foundation::Json& entry) {
           return *entry.findString("path") == OwnedRuntimePackage::nodeFolder() + "node-runtime-lock.json";
         });
         p.writeManifest();
       },
       Kind::digestMismatch, manifest, "required-node-legal-or-lock-missing-or-mismatched"},
  });
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest,
     HelpersMustBeExecutablesOfTheLaunchedArchitectureListedUnderTheirIdentifiers) {
  const auto worker = [](auto& p) { return helperOf(p, kOwnedBrowserWorkerFileName); };
  const auto lifecycle = [](auto& p) { return helperOf(p, kBrowserLifecycleHelperFileName); };
  const std::string program = foundation::testing::readTestFile(testing::SignedHelperPackage::kProgram);
  expectRefusals({
      {"a worker without execute permission",
       [](auto& p) { ::chmod((p.helpers() / kOwnedBrowserWorkerFileName).c_str(), 0644); }, Kind::fileInvalid, worker,
       "not-executable"},
      {"a worker of three bytes",
       [](auto& p) {
         replaceHelper(p, kOwnedBrowserWorkerFileName,
                       "\x7f"
                       "EL");
       },
       Kind::architectureMismatch, worker, "truncated-mach-o"},
      {"a worker that is a script",
       [](auto& p) { replaceHelper(p, kOwnedBrowserWorkerFileName, "#!/bin/sh\nexit 0\n# padding padding\n"); },
       Kind::architectureMismatch, worker, "invalid-fat-mach-o"},
      {"a lifecycle helper of the other architecture",
       [&](auto& p) { replaceHelper(p, kBrowserLifecycleHelperFileName, testing::withOtherArchitecture(program)); },
       Kind::architectureMismatch, lifecycle, "mach-o-current-architecture-missing"},
      {"a lifecycle helper the signed manifest does not list",
       [&](auto& p) { replaceHelper(p, kBrowserLifecycleHelperFileName, program + "appended"); },
       Kind::signatureInvalid, lifecycle,
       "codeSignatureInvalid(relativePath: \"corvane-talvo-browser-lifecycle\", reason: \"validation-status=-3008\")"},
      {"a lifecycle helper listed without the hardened runtime",
       [&](auto& p) { p.list(std::string(kBrowserLifecycleHelperIdentifier), program, false); }, Kind::signatureInvalid,
       lifecycle, "hardenedRuntimeMissing(relativePath: \"corvane-talvo-browser-lifecycle\")"},
      {"no lifecycle helper", [](auto& p) { fs::remove(p.helpers() / kBrowserLifecycleHelperFileName); },
       Kind::pathInvalid, lifecycle, "missing-or-symbolic-path-component"},
  });
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, ProviderThatCannotBePreparedIsRefusedAtTheHelpersFolder) {
  OwnedRuntimePackage package;
  package.list(std::string(kBrowserProgramProviderIdentifier), "other bytes", true);
  const auto verified = package.verify();
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().kind, Kind::providerInvalid);
  EXPECT_EQ(verified.error().path, fs::canonical(package.helpers()).string());
  EXPECT_TRUE(verified.error().reason.starts_with("signatureInvalid at ")) << verified.error().reason;
}

TEST(MacOSOwnedBrowserRuntimeArtifactsTest, ResourceFolderMustBeAnAbsolutePathThatResolves) {
  OwnedRuntimePackage package;
  const auto checks = package.checks();
  const auto relative =
      MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch("Contents/Resources", kLaunchedArchitecture, checks);
  EXPECT_EQ(relative.error().description(), "pathInvalid at Contents/Resources: file-url-required");
  const fs::path missing = package.root() / "missing";
  const auto unavailable = MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(missing, kLaunchedArchitecture, checks);
  EXPECT_EQ(unavailable.error().description(), "pathInvalid at " + missing.string() + ": resource-root-unavailable");

  // A link above the resource folder is resolved once, first.
  const fs::path linked = package.root() / "linked";
  fs::create_directory_symlink(package.package(), linked);
  const auto resolved = MacOSOwnedBrowserRuntimeArtifacts::verifiedForLaunch(linked / "Contents/Resources",
                                                                             kLaunchedArchitecture, checks);
  EXPECT_TRUE(resolved) << resolved.error().description();
}

}  // namespace
}  // namespace wayfern
