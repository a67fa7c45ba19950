// Both ends of the turn-source socket: the application's real service, hosted alone in turn-source-host,
// and the provider's client, each checking the other against one signed manifest. The provider may not
// use the application's code, so only this test joins the two sides: what the application produces, the
// provider reads whole.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "browser_provider/targeting/turn_source/testing/signed_program_identity.hpp"
#include "browser_provider/targeting/turn_source/turn_source_context_client.hpp"
#include "browser_provider/targeting/turn_source/turn_source_socket.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/pipe_reader.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "foundation/text/base64.hpp"
#include "platform/child_process.hpp"

namespace browser_provider::turn_source_contract {
namespace {

using foundation::testing::kWaitLimit;
using Resolution = BrowserTurnSourceContextResolution;
using turn_source_fixtures::ListedProgram;

const std::string& hostProgram() { return foundation::testing::buildPath("TURN_SOURCE_HOST"); }

// How the manifest lists the host program.
enum class HostListing { application, notHardened, otherIdentifier, unlisted };

std::vector<ListedProgram> listingOf(HostListing host) {
  std::vector<ListedProgram> programs{{"/proc/self/exe", "ai.corvane.talvo.browser-program-provider"}};
  switch (host) {
    case HostListing::application: programs.push_back({hostProgram(), "ai.corvane.talvo"}); break;
    case HostListing::notHardened: programs.push_back({hostProgram(), "ai.corvane.talvo", false}); break;
    case HostListing::otherIdentifier: programs.push_back({hostProgram(), "ai.corvane.talvo.browser-lifecycle"}); break;
    case HostListing::unlisted: break;
  }
  return programs;
}

// The hosted service and the provider's client of it, with their manifest.
class HostedTurnSource {
 public:
  HostedTurnSource(const std::string& answer, HostListing listing, const std::vector<std::string>& prefix = {})
      : identity_(turn_source_fixtures::signProgramIdentity(manifests_.path(), listingOf(listing))) {
    const std::filesystem::path parent = sockets_.path() / "parent";
    std::filesystem::create_directory(parent);
    ::chmod(parent.c_str(), 0700);
    if (!prefix.empty()) {
      // The host runs as nobody: its folders and manifest must be its own or readable to it.
      ::chmod(sockets_.path().c_str(), 0755);
      ::chmod(manifests_.path().c_str(), 0755);
      for (const auto& entry : std::filesystem::directory_iterator(manifests_.path())) {
        ::chmod(entry.path().c_str(), 0644);
      }
      EXPECT_EQ(::chown(parent.c_str(), 65534, 65534), 0);
    }
    std::vector<std::string> arguments(prefix.begin() + (prefix.empty() ? 0 : 1), prefix.end());
    const std::string program = prefix.empty() ? hostProgram() : prefix.front();
    if (!prefix.empty()) arguments.push_back(hostProgram());
    const auto key = foundation::base64Encode(std::span<const std::uint8_t>(identity_.keys.publicKey));
    arguments.insert(arguments.end(), {parent.string(), identity_.manifest.string(), key, answer});
    host_.emplace(platform::ChildProcess::spawn(program, arguments, {}).value());
    foundation::testing::PipeReader output(host_->standardOutput());
    const auto line = output.readLine(std::chrono::seconds(20));
    if (!line) throw std::runtime_error("the host printed no endpoint");
    const auto endpoint = foundation::readJson(*line).value();
    client_ = {*endpoint.findString("socketPath"), *endpoint.findString("hostNonce")};
  }
  ~HostedTurnSource() {
    host_->closeStandardInput();
    (void)host_->waitForExit(kWaitLimit);
  }

  Resolution ask() const {
    const BrowserTurnSourceSocketReader reader(client_,
                                               std::make_shared<BrowserTurnSourceAppPeerValidator>(identity_.check));
    return reader.resolveTurnSource({"thread-1", "turn-1", "call-1", 0, makeBrowserSessionID("thread-1")});
  }
  const BrowserTurnSourceContextClient& client() const { return client_; }
  // The peer check alone, on a connection of its own.
  std::expected<void, BrowserTurnSourceContextClientFailure> validatePeer() const {
    const auto socket = connectTurnSourceSocket(*client_.socketPath);
    if (!socket) return std::unexpected(socket.error());
    return BrowserTurnSourceAppPeerValidator(identity_.check).validate(socket->get());
  }

 private:
  foundation::testing::TemporaryDirectory manifests_;
  foundation::testing::TemporaryDirectory sockets_;
  turn_source_fixtures::SignedProgramIdentity identity_;
  std::optional<platform::ChildProcess> host_;
  BrowserTurnSourceContextClient client_;
};

std::string outcome(const Resolution& resolution) {
  if (const auto* missing = std::get_if<Resolution::Unavailable>(&resolution.value)) return missing->reason;
  return "available";
}

const BrowserCompanionTurnSource& sourceOf(const Resolution& resolution) {
  return std::get<Resolution::Available>(resolution.value).source;
}

TEST(TurnSourceExchangeContract, TheApplicationsAnswersReadWhole) {
  const HostedTurnSource plain("base", HostListing::application);
  EXPECT_TRUE(plain.validatePeer());
  const auto base = plain.ask();
  ASSERT_EQ(outcome(base), "available");
  EXPECT_EQ(sourceOf(base), (BrowserCompanionTurnSource{"companionWindow", "5c1f8a2e-0b7d-4e6a-9c3b-1d2e3f4a5b6c", 4242,
                                                          777, "Mousepad", "org.xfce.mousepad", std::nullopt,
                                                          std::nullopt, std::nullopt}));

  // A Chrome window whose preparation finished but whose observation is no longer retained: the
  // application's evidence, its retained-observation verdict and its diagnosis all pass the strict reading.
  const HostedTurnSource prepared("prepared", HostListing::application);
  const auto chrome = prepared.ask();
  ASSERT_EQ(outcome(chrome), "available");
  const auto& source = sourceOf(chrome);
  ASSERT_TRUE(source.chromeWindowEvidence && source.connectionPreparation);
  EXPECT_EQ(*source.chromeWindowEvidence->findString("status"), "sourceWindowMetadataUnavailable");
  EXPECT_EQ(*source.chromeWindowEvidence->find("retainedObservation")->findString("reason"),
            "preparedWindowObservationInvalidated");
  EXPECT_EQ(*source.connectionPreparation->findString("status"), "needsDiagnosis");

  const HostedTurnSource none("unavailable", HostListing::application);
  EXPECT_EQ(outcome(none.ask()), "noCompanionSourceForTurn");
}

TEST(TurnSourceExchangeContract, RefusesAnApplicationNotListedAsItselfWithTheHardenedFlag) {
  using Failure = BrowserTurnSourceContextClientFailure;
  struct Case {
    const char* name;
    HostListing listing;
    bool hardenedRuntimeMissing;  // else a signature refusal
  };
  const Case cases[] = {{"not hardened", HostListing::notHardened, true},
                        {"another identifier", HostListing::otherIdentifier, false},
                        {"not signed", HostListing::unlisted, false}};
  for (const auto& c : cases) {
    const HostedTurnSource host("base", c.listing);
    const auto verdict = host.validatePeer();
    ASSERT_FALSE(verdict) << c.name;
    if (c.hardenedRuntimeMissing) {
      EXPECT_EQ(verdict.error(), Failure::plain(Failure::Plain::appPeerHardenedRuntimeMissing)) << c.name;
    } else {
      EXPECT_TRUE(std::holds_alternative<Failure::AppPeerSignatureInvalid>(verdict.error().value)) << c.name;
    }
    EXPECT_EQ(outcome(host.ask()), "contextTransportProtocolFailure") << c.name;
  }
}

TEST(TurnSourceExchangeContract, RefusesAnApplicationOfAnotherUser) {
  ASSERT_EQ(::geteuid(), 0u) << "the test switches the host to another user";
  const HostedTurnSource host("base", HostListing::application,
                              {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  // The socket is nobody's: refused before a connection is tried.
  EXPECT_EQ(outcome(host.ask()), "contextTransportUnavailable");
  // Made ours, it still leads to a peer of another user.
  ASSERT_EQ(::chown(host.client().socketPath->c_str(), 0, 0), 0);
  EXPECT_EQ(host.validatePeer().error(), BrowserTurnSourceContextClientFailure::plain(
                                             BrowserTurnSourceContextClientFailure::Plain::appPeerIdentityInvalid));
  EXPECT_EQ(outcome(host.ask()), "contextTransportProtocolFailure");
}

}  // namespace
}  // namespace browser_provider::turn_source_contract
