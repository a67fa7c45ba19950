#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;

struct TextCase {
  Failure failure;
  std::string plain;
};

// One value of every case, in declaration order, with its plain text form.
std::vector<TextCase> everyCase() {
  return {
      {Failure::ownedBrowserRuntimeFailed("startupInvalidated"), R"(ownedBrowserRuntimeFailed(code: "startupInvalidated"))"},
      {Failure::runtimeResourceRootMissing("/opt/ct/Resources"), R"(runtimeResourceRootMissing(path: "/opt/ct/Resources"))"},
      {Failure::runtimeLockMissing("/r/lock.json"), R"(runtimeLockMissing(path: "/r/lock.json"))"},
      {Failure::runtimeLockDigestMismatch("aa", "bb"), R"(runtimeLockDigestMismatch(expected: "aa", actual: "bb"))"},
      {Failure::packageRootMissing("/r/p"), R"(packageRootMissing(path: "/r/p"))"},
      {Failure::packageEnumerationFailed("EACCES"), R"(packageEnumerationFailed(reason: "EACCES"))"},
      {Failure::packageFileMissing("bin/vaded-app-server"), R"(packageFileMissing(relativePath: "bin/vaded-app-server"))"},
      {Failure::unexpectedPackageEntry("extra"), R"(unexpectedPackageEntry(relativePath: "extra"))"},
      {Failure::packageEntryInvalid("vaded-path/rg"), R"(packageEntryInvalid(relativePath: "vaded-path/rg"))"},
      {Failure::packageFileReadFailed("bin/x", "EIO"), R"(packageFileReadFailed(relativePath: "bin/x", reason: "EIO"))"},
      {Failure::packageFileDigestMismatch("bin/x", "aa", "bb"),
       R"(packageFileDigestMismatch(relativePath: "bin/x", expected: "aa", actual: "bb"))"},
      {Failure::packageMetadataMismatch("version", "0.156.0", "0.155.0"),
       R"(packageMetadataMismatch(field: "version", expected: "0.156.0", actual: "0.155.0"))"},
      {Failure::codeSignatureInvalid("bin/x", "digest differs"),
       R"(codeSignatureInvalid(relativePath: "bin/x", reason: "digest differs"))"},
      {Failure::hardenedRuntimeMissing("bin/x"), R"(hardenedRuntimeMissing(relativePath: "bin/x"))"},
      {Failure::versionProbeLaunchFailed("ENOEXEC"), R"(versionProbeLaunchFailed(reason: "ENOEXEC"))"},
      {Failure::versionProbeExited(2), "versionProbeExited(status: 2)"},
      {Failure::versionProbeTimedOut(4242, false), "versionProbeTimedOut(processIdentifier: 4242, exited: false)"},
      {Failure::versionMismatch("0.156.0", "0.157.0"), R"(versionMismatch(expected: "0.156.0", actual: "0.157.0"))"},
      {Failure::responsesRelayExecutableInvalid("/r/relay", "not executable"),
       R"(responsesRelayExecutableInvalid(path: "/r/relay", reason: "not executable"))"},
      {Failure::responsesRelayVersionProbeFailed("ENOENT"), R"(responsesRelayVersionProbeFailed(reason: "ENOENT"))"},
      {Failure::responsesRelayVersionProbeExited(1), "responsesRelayVersionProbeExited(status: 1)"},
      {Failure::responsesRelayVersionProbeTimedOut(77), "responsesRelayVersionProbeTimedOut(processIdentifier: 77)"},
      {Failure::responsesRelayLaunchFailed("E2BIG"), R"(responsesRelayLaunchFailed(reason: "E2BIG"))"},
      {Failure::responsesRelayReadinessInvalid("bad port"), R"(responsesRelayReadinessInvalid(reason: "bad port"))"},
      {Failure::responsesRelayExited(-1), "responsesRelayExited(status: -1)"},
      {Failure::responsesRelayTerminationTimedOut(78), "responsesRelayTerminationTimedOut(processIdentifier: 78)"},
      {Failure::productCredentialSynchronizationFailed("x"), R"(productCredentialSynchronizationFailed(code: "x"))"},
      {Failure::vadedHomePreparationFailed("/h", "EROFS"), R"(vadedHomePreparationFailed(path: "/h", reason: "EROFS"))"},
      {Failure::agentModelCatalogSourceMissing("/r/c.json"), R"(agentModelCatalogSourceMissing(path: "/r/c.json"))"},
      {Failure::agentModelCatalogReadFailed("/r/c.json", 4294967296),
       R"(agentModelCatalogReadFailed(path: "/r/c.json", code: 4294967296))"},
      {Failure::agentModelCatalogDecodingFailed("/r/c.json"), R"(agentModelCatalogDecodingFailed(path: "/r/c.json"))"},
      {Failure::agentModelCatalogWriteFailed("/h/m.json", 28), R"(agentModelCatalogWriteFailed(path: "/h/m.json", code: 28))"},
      {Failure::ownershipLockOpenFailed("/h/.lock", 13), R"(ownershipLockOpenFailed(path: "/h/.lock", code: 13))"},
      {Failure::ownershipLockFailed("/h/.lock", 37), R"(ownershipLockFailed(path: "/h/.lock", code: 37))"},
      {Failure::ownershipProcessListFailed(12), "ownershipProcessListFailed(code: 12)"},
      {Failure::processLaunchFailed("ENOENT"), R"(processLaunchFailed(reason: "ENOENT"))"},
      {Failure::processExited(-1), "processExited(status: -1)"},
      {Failure::standardInputWriteFailed("Broken pipe"), R"(standardInputWriteFailed(reason: "Broken pipe"))"},
      {Failure::standardOutputReadFailed(5), "standardOutputReadFailed(code: 5)"},
      {Failure::unexpectedFailure("runtime bus stopped accepting work during startup"),
       R"(unexpectedFailure(reason: "runtime bus stopped accepting work during startup"))"},
      {Failure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(65536, 65537)),
       "protocolFailure(Wayfern.VadedProtocolFailure.lineByteLimitExceeded(limit: 65536, actual: 65537))"},
      {Failure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::processExited(9))),
       "clientFailure(Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.processExited(status: 9)))"},
      {Failure::initializeResponseInvalid("platformOs", "macOS"),
       R"(initializeResponseInvalid(field: "platformOs", actual: "macOS"))"},
      {Failure::unsupportedArchitecture(), "unsupportedArchitecture"},
      {Failure::packageMetadataUnreadable(), "packageMetadataUnreadable"},
      {Failure::responsesRelayVersionMismatch(), "responsesRelayVersionMismatch"},
      {Failure::responsesRelayAlreadyRunning(), "responsesRelayAlreadyRunning"},
      {Failure::responsesRelayReadinessTimedOut(), "responsesRelayReadinessTimedOut"},
      {Failure::agentModelCatalogInvalid(), "agentModelCatalogInvalid"},
      {Failure::ownershipAlreadyHeld(), "ownershipAlreadyHeld"},
      {Failure::ownershipHeldByActiveApplication(), "ownershipHeldByActiveApplication"},
      {Failure::existingEngineUsingHome(), "existingEngineUsingHome"},
      {Failure::alreadyRunning(), "alreadyRunning"},
      {Failure::notRunning(), "notRunning"},
      {Failure::standardOutputClosed(), "standardOutputClosed"},
      {Failure::handshakeTimedOut(), "handshakeTimedOut"},
      {Failure::terminationTimedOut(), "terminationTimedOut"},
      {Failure::operationCancelled(), "operationCancelled"},
  };
}

// The stable code as consumers read it from a text: up to the first character that is no letter,
// digit or underscore.
std::string leadingIdentifier(const std::string& text) {
  std::size_t end = 0;
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
  return text.substr(0, end);
}

TEST(VadedAppServerFailure, EveryCaseHasItsTextFormsAndStableCode) {
  const auto cases = everyCase();
  ASSERT_EQ(cases.size(), Failure::kCaseCount);
  std::set<std::string> codes;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& c = cases[index];
    EXPECT_EQ(static_cast<std::size_t>(c.failure.kind()), index) << c.plain;
    EXPECT_EQ(c.failure.plainText(), c.plain);
    EXPECT_EQ(c.failure.qualifiedText(), "Wayfern.VadedAppServerFailure." + c.plain);
    EXPECT_EQ(c.failure.code(), leadingIdentifier(c.plain));
    codes.insert(std::string(c.failure.code()));
  }
  EXPECT_EQ(codes.size(), Failure::kCaseCount);
}

TEST(VadedAppServerFailure, NestedFailuresAndQuotedTexts) {
  const TextCase cases[] = {
      {Failure::clientFailure(VadedClientFailure::notConnected()),
       "clientFailure(Wayfern.VadedClientFailure.notConnected)"},
      {Failure::clientFailure(VadedClientFailure::requestCancelled(VadedRequestID::string("r-1"), true)),
       R"(clientFailure(Wayfern.VadedClientFailure.requestCancelled(id: Wayfern.VadedRequestID.string("r-1"), requestMayHaveExecuted: true)))"},
      {Failure::clientFailure(VadedClientFailure::relayControlFailed("rotationAbortUnknown", false)),
       R"(clientFailure(Wayfern.VadedClientFailure.relayControlFailed(code: "rotationAbortUnknown", accountRequestMayHaveExecuted: false)))"},
      {Failure::protocolFailure(VadedProtocolFailure::responseIDMismatch(VadedRequestID::integer(1),
                                                                         VadedRequestID::string("1"))),
       R"(protocolFailure(Wayfern.VadedProtocolFailure.responseIDMismatch(expected: Wayfern.VadedRequestID.integer(1), actual: Wayfern.VadedRequestID.string("1"))))"},
      {Failure::protocolFailure(VadedProtocolFailure::resultDecodingFailed()),
       "protocolFailure(Wayfern.VadedProtocolFailure.resultDecodingFailed)"},
      {Failure::unexpectedFailure(R"(path "C:\x")"), R"(unexpectedFailure(reason: "path \"C:\\x\""))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure.plainText(), c.plain);
    EXPECT_EQ(c.failure.qualifiedText(), "Wayfern.VadedAppServerFailure." + c.plain);
  }
  // The code carried as evidence is not the stable code.
  EXPECT_EQ(Failure::ownedBrowserRuntimeFailed("startupInvalidated").code(), "ownedBrowserRuntimeFailed");
  EXPECT_EQ(Failure::clientFailure(VadedClientFailure::notConnected()).code(), "clientFailure");
}

TEST(VadedAppServerFailure, EqualOnlyWithTheSameCaseAndEvidence) {
  const auto cases = everyCase();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (std::size_t j = 0; j < cases.size(); ++j) {
      EXPECT_EQ(cases[i].failure == cases[j].failure, i == j) << cases[i].plain << " vs " << cases[j].plain;
    }
  }
  // Same evidence shape, different cases.
  EXPECT_NE(Failure::ownershipLockOpenFailed("/h/.lock", 13), Failure::ownershipLockFailed("/h/.lock", 13));
  EXPECT_NE(Failure::responsesRelayExited(1), Failure::processExited(1));
  EXPECT_NE(Failure::versionProbeTimedOut(10, true), Failure::versionProbeTimedOut(10, false));
  EXPECT_NE(Failure::packageFileDigestMismatch("a", "b", "c"), Failure::packageFileDigestMismatch("a", "c", "b"));
  EXPECT_EQ(Failure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown())),
            Failure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown())));
  EXPECT_NE(Failure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown())),
            Failure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed())));
  EXPECT_NE(Failure::protocolFailure(VadedProtocolFailure::emptyLine()),
            Failure::clientFailure(VadedClientFailure::protocolFailure(VadedProtocolFailure::emptyLine())));
}

}  // namespace
}  // namespace wayfern
