#include "lifecycle_helper/sockets/code_identity.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/crypto/sha256.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "libs/code_identity/code_signing_key.hpp"
#include "libs/code_identity/vaded_code_signing_manifest.hpp"
#include "lifecycle_helper/sockets/identity_note.hpp"
#include "platform/child_process.hpp"

namespace lifecycle_helper {
namespace {

using foundation::testing::kWaitLimit;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string outcome(const lifecycle_protocol::Result<CodeIdentity>& identity) {
  if (!identity) return identity.error().code;
  return identity->identifier + " team=" + identity->team.value_or("-") +
         " adhoc=" + std::to_string((identity->flags & kAdhocSignatureFlag) != 0) +
         " hardened=" + std::to_string((identity->flags & kHardenedRuntimeFlag) != 0);
}

// A probe started as a listener at a socket of its own, so that it stays while the test reads it.
platform::ChildProcess startProbe(const fs::path& program, const fs::path& directory,
                                  std::vector<std::string> environment = {}) {
  auto child = platform::ChildProcess::spawn(
      program, {"listen", (directory / "s.sock").string(), "adhoc", "x", "00", "-"}, std::move(environment));
  EXPECT_TRUE(child);
  foundation::testing::PipeReader output(child->standardOutput());
  EXPECT_EQ(output.readLine(10s), "listening");
  return std::move(*child);
}

TEST(CodeIdentity, ReadsARunningProcessFromTheManifestOrItsNote) {
  foundation::testing::TemporaryDirectory directory;
  const fs::path program = directory.path() / "probe";
  fs::copy_file(foundation::testing::buildPath("CT_LIFECYCLE_SOCKET_PROBE"), program);
  const auto keys = wayfern::generateCodeSigningKeyPair().value();
  const std::string team = wayfern::codeSigningTeamIdentifier(keys.publicKey);
  const std::string digest = foundation::sha256Hex(foundation::testing::readTestFile(program));
  const fs::path manifest = directory.path() / "manifest.json";
  const auto sign = [&](bool hardened) {
    wayfern::VadedCodeSigningManifest listed{
        team, {{"probe", "ai.corvane.talvo", *wayfern::VadedRuntimeDigest::make(digest), hardened}}};
    ASSERT_TRUE(wayfern::writeSignedVadedCodeSigningManifest(listed, keys.privateKey, manifest));
  };

  auto probe = startProbe(program, directory.path());
  const CodeIdentitySource unlisted{keys.publicKey, std::nullopt};
  const CodeIdentitySource listed{keys.publicKey, manifest};
  EXPECT_EQ(outcome(readCodeIdentity(probe.processID(), unlisted)),
            "ai.corvane.talvo.browser-lifecycle team=- adhoc=1 hardened=1");
  sign(true);
  EXPECT_EQ(outcome(readCodeIdentity(probe.processID(), listed)),
            "ai.corvane.talvo team=" + team + " adhoc=0 hardened=1");
  sign(false);
  EXPECT_EQ(outcome(readCodeIdentity(probe.processID(), listed)),
            "ai.corvane.talvo team=" + team + " adhoc=0 hardened=0");
  const auto identity = readCodeIdentity(probe.processID(), unlisted);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->hash, digest);
  EXPECT_EQ(identity->code.processID, probe.processID());

  // This test program carries no note and is listed nowhere.
  EXPECT_EQ(outcome(readCodeIdentity(::getpid(), unlisted)), "peerSigningInfoInvalid");

  // An executable removed since the process started.
  const fs::path removed = directory.path() / "removed";
  fs::copy_file(program, removed);
  fs::create_directory(directory.path() / "other");
  ::chmod((directory.path() / "other").c_str(), 0700);
  auto orphan = startProbe(removed, directory.path() / "other");
  fs::remove(removed);
  EXPECT_EQ(outcome(readCodeIdentity(orphan.processID(), unlisted)), "peerCodeInvalid");

  ASSERT_TRUE(probe.sendSignal(SIGKILL));
  ASSERT_TRUE(probe.waitForExit(kWaitLimit));
  EXPECT_EQ(outcome(readCodeIdentity(probe.processID(), unlisted)), "peerCodeUnavailable");
}

TEST(IdentityNote, ReadsOnlyAWellFormedNoteOfOurs) {
  foundation::testing::TemporaryDirectory directory;
  const auto noteOf = [&](const fs::path& file) -> std::string {
    const foundation::UniqueDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    return readIdentityNote(descriptor.get()).value_or("none");
  };
  const fs::path probe = foundation::testing::buildPath("CT_LIFECYCLE_SOCKET_PROBE");
  const std::string bytes = foundation::testing::readTestFile(probe);
  foundation::testing::writeTestFile(directory.path() / "text", "#!/bin/sh\necho not ELF\n");
  foundation::testing::writeTestFile(directory.path() / "header only", bytes.substr(0, 64));
  std::string otherOwner = bytes;
  const auto at = otherOwner.find(std::string("Corvane\0ai.corvane", 18));
  ASSERT_NE(at, std::string::npos);
  otherOwner[at] = 'X';
  foundation::testing::writeTestFile(directory.path() / "other owner", otherOwner);
  const struct {
    fs::path file;
    std::string identifier;
  } cases[] = {
      {probe, "ai.corvane.talvo.browser-lifecycle"}, {"/bin/true", "none"},  // a Debian program
      {directory.path() / "text", "none"},           {directory.path() / "header only", "none"},
      {directory.path() / "other owner", "none"},
  };
  for (const auto& testCase : cases) EXPECT_EQ(noteOf(testCase.file), testCase.identifier) << testCase.file;
}

}  // namespace
}  // namespace lifecycle_helper
