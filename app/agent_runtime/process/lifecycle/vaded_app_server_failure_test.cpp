#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace wayfern {
namespace {

using AppServerFailure = VadedAppServerFailure;

struct AppServerFailureTextCase {
  AppServerFailure failure;
  std::string plain;
};

// One value of every case, in declaration order, with its plain text form.
std::vector<AppServerFailureTextCase> everyCase() {
  return {
      {AppServerFailure::ownedBrowserRuntimeFailed("startupInvalidated"),
       R"(ownedBrowserRuntimeFailed(code: "startupInvalidated"))"},
      {AppServerFailure::runtimeResourceRootMissing("/opt/ct/Resources"),
       R"(runtimeResourceRootMissing(path: "/opt/ct/Resources"))"},
      {AppServerFailure::runtimeLockMissing("/r/lock.json"), R"(runtimeLockMissing(path: "/r/lock.json"))"},
      {AppServerFailure::runtimeLockDigestMismatch("aa", "bb"),
       R"(runtimeLockDigestMismatch(expected: "aa", actual: "bb"))"},
      {AppServerFailure::packageRootMissing("/r/p"), R"(packageRootMissing(path: "/r/p"))"},
      {AppServerFailure::packageEnumerationFailed("EACCES"), R"(packageEnumerationFailed(reason: "EACCES"))"},
      {AppServerFailure::packageFileMissing("bin/vaded-app-server"),
       R"(packageFileMissing(relativePath: "bin/vaded-app-server"))"},
      {AppServerFailure::unexpectedPackageEntry("extra"), R"(unexpectedPackageEntry(relativePath: "extra"))"},
      {AppServerFailure::packageEntryInvalid("vaded-path/rg"), R"(packageEntryInvalid(relativePath: "vaded-path/rg"))"},
      {AppServerFailure::packageFileReadFailed("bin/x", "EIO"),
       R"(packageFileReadFailed(relativePath: "bin/x", reason: "EIO"))"},
      {AppServerFailure::packageFileDigestMismatch("bin/x", "aa", "bb"),
       R"(packageFileDigestMismatch(relativePath: "bin/x", expected: "aa", actual: "bb"))"},
      {AppServerFailure::packageMetadataMismatch("version", "0.156.0", "0.155.0"),
       R"(packageMetadataMismatch(field: "version", expected: "0.156.0", actual: "0.155.0"))"},
      {AppServerFailure::codeSignatureInvalid("bin/x", "digest differs"),
       R"(codeSignatureInvalid(relativePath: "bin/x", reason: "digest differs"))"},
      {AppServerFailure::hardenedRuntimeMissing("bin/x"), R"(hardenedRuntimeMissing(relativePath: "bin/x"))"},
      {AppServerFailure::versionProbeLaunchFailed("ENOEXEC"), R"(versionProbeLaunchFailed(reason: "ENOEXEC"))"},
      {AppServerFailure::versionProbeExited(2), "versionProbeExited(status: 2)"},
      {AppServerFailure::versionProbeTimedOut(4242, false),
       "versionProbeTimedOut(processIdentifier: 4242, exited: false)"},
      {AppServerFailure::versionMismatch("0.156.0", "0.157.0"),
       R"(versionMismatch(expected: "0.156.0", actual: "0.157.0"))"},
      {AppServerFailure::responsesRelayExecutableInvalid("/r/relay", "not executable"),
       R"(responsesRelayExecutableInvalid(path: "/r/relay", reason: "not executable"))"},
      {AppServerFailure::responsesRelayVersionProbeFailed("ENOENT"),
       R"(responsesRelayVersionProbeFailed(reason: "ENOENT"))"},
      {AppServerFailure::responsesRelayVersionProbeExited(1), "responsesRelayVersionProbeExited(status: 1)"},
      {AppServerFailure::responsesRelayVersionProbeTimedOut(77),
       "responsesRelayVersionProbeTimedOut(processIdentifier: 77)"},
      {AppServerFailure::responsesRelayLaunchFailed("E2BIG"), R"(responsesRelayLaunchFailed(reason: "E2BIG"))"},
      {AppServerFailure::responsesRelayReadinessInvalid("bad port"),
       R"(responsesRelayReadinessInvalid(reason: "bad port"))"},
      {AppServerFailure::responsesRelayExited(-1), "responsesRelayExited(status: -1)"},
      {AppServerFailure::responsesRelayTerminationTimedOut(78),
       "responsesRelayTerminationTimedOut(processIdentifier: 78)"},
      {AppServerFailure::productCredentialSynchronizationFailed("x"),
       R"(productCredentialSynchronizationFailed(code: "x"))"},
      {AppServerFailure::vadedHomePreparationFailed("/h", "EROFS"),
       R"(vadedHomePreparationFailed(path: "/h", reason: "EROFS"))"},
      {AppServerFailure::agentModelCatalogSourceMissing("/r/c.json"),
       R"(agentModelCatalogSourceMissing(path: "/r/c.json"))"},
      {AppServerFailure::agentModelCatalogReadFailed("/r/c.json", 4294967296),
       R"(agentModelCatalogReadFailed(path: "/r/c.json", code: 4294967296))"},
      {AppServerFailure::agentModelCatalogDecodingFailed("/r/c.json"),
       R"(agentModelCatalogDecodingFailed(path: "/r/c.json"))"},
      {AppServerFailure::agentModelCatalogWriteFailed("/h/m.json", 28),
       R"(agentModelCatalogWriteFailed(path: "/h/m.json", code: 28))"},
      {AppServerFailure::ownershipLockOpenFailed("/h/.lock", 13),
       R"(ownershipLockOpenFailed(path: "/h/.lock", code: 13))"},
      {AppServerFailure::ownershipLockFailed("/h/.lock", 37), R"(ownershipLockFailed(path: "/h/.lock", code: 37))"},
      {AppServerFailure::ownershipProcessListFailed(12), "ownershipProcessListFailed(code: 12)"},
      {AppServerFailure::processLaunchFailed("ENOENT"), R"(processLaunchFailed(reason: "ENOENT"))"},
      {AppServerFailure::processExited(-1), "processExited(status: -1)"},
      {AppServerFailure::standardInputWriteFailed("Broken pipe"), R"(standardInputWriteFailed(reason: "Broken pipe"))"},
      {AppServerFailure::standardOutputReadFailed(5), "standardOutputReadFailed(code: 5)"},
      {AppServerFailure::unexpectedFailure("runtime bus stopped accepting work during startup"),
       R"(unexpectedFailure(reason: "runtime bus stopped accepting work during startup"))"},
      {AppServerFailure::protocolFailure(VadedProtocolFailure::lineByteLimitExceeded(65536, 65537)),
       "protocolFailure(Wayfern.VadedProtocolFailure.lineByteLimitExceeded(limit: 65536, actual: 65537))"},
      {AppServerFailure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::processExited(9))),
       "clientFailure(Wayfern.VadedClientFailure.disconnected(Wayfern.VadedClientDisconnectReason.processExited(status:"
       " 9)))"},
      {AppServerFailure::initializeResponseInvalid("platformOs", "macOS"),
       R"(initializeResponseInvalid(field: "platformOs", actual: "macOS"))"},
      {AppServerFailure::unsupportedArchitecture(), "unsupportedArchitecture"},
      {AppServerFailure::packageMetadataUnreadable(), "packageMetadataUnreadable"},
      {AppServerFailure::responsesRelayVersionMismatch(), "responsesRelayVersionMismatch"},
      {AppServerFailure::responsesRelayAlreadyRunning(), "responsesRelayAlreadyRunning"},
      {AppServerFailure::responsesRelayReadinessTimedOut(), "responsesRelayReadinessTimedOut"},
      {AppServerFailure::agentModelCatalogInvalid(), "agentModelCatalogInvalid"},
      {AppServerFailure::ownershipAlreadyHeld(), "ownershipAlreadyHeld"},
      {AppServerFailure::ownershipHeldByActiveApplication(), "ownershipHeldByActiveApplication"},
      {AppServerFailure::existingEngineUsingHome(), "existingEngineUsingHome"},
      {AppServerFailure::alreadyRunning(), "alreadyRunning"},
      {AppServerFailure::notRunning(), "notRunning"},
      {AppServerFailure::standardOutputClosed(), "standardOutputClosed"},
      {AppServerFailure::handshakeTimedOut(), "handshakeTimedOut"},
      {AppServerFailure::terminationTimedOut(), "terminationTimedOut"},
      {AppServerFailure::operationCancelled(), "operationCancelled"},
      {AppServerFailure::previousCleanupTimedOut(), "previousCleanupTimedOut"},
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
  ASSERT_EQ(cases.size(), AppServerFailure::kCaseCount);
  std::set<std::string> codes;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto& c = cases[index];
    EXPECT_EQ(static_cast<std::size_t>(c.failure.kind()), index) << c.plain;
    EXPECT_EQ(c.failure.plainText(), c.plain);
    EXPECT_EQ(c.failure.qualifiedText(), "Wayfern.VadedAppServerFailure." + c.plain);
    EXPECT_EQ(c.failure.code(), leadingIdentifier(c.plain));
    codes.insert(std::string(c.failure.code()));
  }
  EXPECT_EQ(codes.size(), AppServerFailure::kCaseCount);
}

TEST(VadedAppServerFailure, NestedFailuresAndQuotedTexts) {
  const AppServerFailureTextCase cases[] = {
      {AppServerFailure::clientFailure(VadedClientFailure::notConnected()),
       "clientFailure(Wayfern.VadedClientFailure.notConnected)"},
      {AppServerFailure::clientFailure(VadedClientFailure::requestCancelled(VadedRequestID::string("r-1"), true)),
       R"(clientFailure(Wayfern.VadedClientFailure.requestCancelled(id: Wayfern.VadedRequestID.string("r-1"), requestMayHaveExecuted: true)))"},
      {AppServerFailure::clientFailure(VadedClientFailure::relayControlFailed("rotationAbortUnknown", false)),
       R"(clientFailure(Wayfern.VadedClientFailure.relayControlFailed(code: "rotationAbortUnknown", accountRequestMayHaveExecuted: false)))"},
      {AppServerFailure::protocolFailure(VadedProtocolFailure::responseIDMismatch(VadedRequestID::integer(1),
                                                                         VadedRequestID::string("1"))),
       R"(protocolFailure(Wayfern.VadedProtocolFailure.responseIDMismatch(expected: Wayfern.VadedRequestID.integer(1), actual: Wayfern.VadedRequestID.string("1"))))"},
      {AppServerFailure::protocolFailure(VadedProtocolFailure::resultDecodingFailed()),
       "protocolFailure(Wayfern.VadedProtocolFailure.resultDecodingFailed)"},
      {AppServerFailure::unexpectedFailure(R"(path "C:\x")"), R"(unexpectedFailure(reason: "path \"C:\\x\""))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.failure.plainText(), c.plain);
    EXPECT_EQ(c.failure.qualifiedText(), "Wayfern.VadedAppServerFailure." + c.plain);
  }
  // The code carried as evidence is not the stable code.
  EXPECT_EQ(AppServerFailure::ownedBrowserRuntimeFailed("startupInvalidated").code(), "ownedBrowserRuntimeFailed");
  EXPECT_EQ(AppServerFailure::clientFailure(VadedClientFailure::notConnected()).code(), "clientFailure");
}

TEST(VadedAppServerFailure, EqualOnlyWithTheSameCaseAndEvidence) {
  const auto cases = everyCase();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (std::size_t j = 0; j < cases.size(); ++j) {
      EXPECT_EQ(cases[i].failure == cases[j].failure, i == j) << cases[i].plain << " vs " << cases[j].plain;
    }
  }
  // Same evidence shape, different cases.
  EXPECT_NE(AppServerFailure::ownershipLockOpenFailed("/h/.lock", 13),
            AppServerFailure::ownershipLockFailed("/h/.lock", 13));
  EXPECT_NE(AppServerFailure::responsesRelayExited(1), AppServerFailure::processExited(1));
  EXPECT_NE(AppServerFailure::versionProbeTimedOut(10, true), AppServerFailure::versionProbeTimedOut(10, false));
  EXPECT_NE(AppServerFailure::packageFileDigestMismatch("a", "b", "c"),
            AppServerFailure::packageFileDigestMismatch("a", "c", "b"));
  EXPECT_EQ(AppServerFailure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown())),
            AppServerFailure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown())));
  EXPECT_NE(AppServerFailure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::shutdown())),
            AppServerFailure::clientFailure(
                VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed())));
  EXPECT_NE(AppServerFailure::protocolFailure(VadedProtocolFailure::emptyLine()),
            AppServerFailure::clientFailure(VadedClientFailure::protocolFailure(VadedProtocolFailure::emptyLine())));
}

}  // namespace
}  // namespace wayfern
