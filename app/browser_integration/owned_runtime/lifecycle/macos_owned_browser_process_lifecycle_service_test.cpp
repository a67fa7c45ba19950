// The process-lifecycle service against real processes: the lifecycle peer as the pinned Node runtime
// and its helper child, connected over the service's real socket, identified by the signed package.
#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "app/browser_integration/owned_runtime/lifecycle/process_lifecycle_test_fixture.hpp"
#include "foundation/files/unix_socket_address.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern::process_lifecycle_test {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using testing::LifecycleServiceFixture;
using LifecycleFailure = MacOSOwnedBrowserProcessLifecycleFailure;
using State = MacOSOwnedBrowserProcessLifecycleService::RegistrationState;
using Views = std::vector<MacOSOwnedBrowserProcessLifecycleService::RegistrationView>;

const std::vector<std::string> kOrderly = {"register", "read", "read", "closed", "read", "close"};

const std::expected<void, LifecycleFailure> kWaited;

std::string newId() { return foundation::Uuid::random().lowercaseText(); }

bool connects(const std::string& socketPath) {
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = foundation::connectUnixSocket(socket, socketPath) == 0;
  ::close(socket);
  return connected;
}

std::size_t entriesIn(const std::filesystem::path& directory) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
}

TEST(ProcessLifecycleStart, AParentThatIsNotThisUsersPrivateDirectoryIsRefusedAndNothingIsMade) {
  struct Case {
    std::string name;
    std::function<std::filesystem::path(const std::filesystem::path&)> make;  // given a scratch directory
  };
  const std::vector<Case> cases = {
      {"mode 0750",
       [](const auto& scratch) {
         std::filesystem::permissions(scratch, std::filesystem::perms(0750));
         return scratch;
       }},
      {"0700 and the sticky bit",
       [](const auto& scratch) {
         ::chmod(scratch.c_str(), 01700);
         return scratch;
       }},
      {"a link to a private directory",
       [](const auto& scratch) {
         std::filesystem::create_directory(scratch / "real");
         ::chmod((scratch / "real").c_str(), 0700);
         std::filesystem::create_directory_symlink(scratch / "real", scratch / "link");
         return scratch / "link";
       }},
      {"a file",
       [](const auto& scratch) {
         foundation::testing::writeTestFile(scratch / "file", "");
         ::chmod((scratch / "file").c_str(), 0700);
         return scratch / "file";
       }},
      {"missing", [](const auto& scratch) { return scratch / "missing"; }},
      {"another user's (as root only)",
       [](const auto& scratch) {
         ::chmod(scratch.c_str(), 0700);
         if (::geteuid() == 0 && ::chown(scratch.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown failed";
         return ::geteuid() == 0 ? scratch : scratch / "missing";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    foundation::testing::TemporaryDirectory scratch;
    const auto parent = c.make(scratch.path());
    LifecycleServiceFixture fixture;
    const auto before =
        std::filesystem::exists(parent) && std::filesystem::is_directory(parent) ? entriesIn(parent) : 0;
    EXPECT_EQ(fixture.service().start(parent), std::unexpected(LifecycleFailure::invalidProductRoot()));
    if (std::filesystem::is_directory(parent)) {
      EXPECT_EQ(entriesIn(parent), before);
    }
  }
}

TEST(ProcessLifecycleStart, ServesAPrivateSocketWithAFreshNonceOnceAndRemovesItWhenStopped) {
  LifecycleServiceFixture first;
  LifecycleServiceFixture second;
  const auto endpoint = first.start();
  const auto other = second.start();
  const auto directory = std::filesystem::path(endpoint.socketPath).parent_path();
  EXPECT_EQ(directory.parent_path(), first.root());
  EXPECT_TRUE(directory.filename().string().starts_with("BrowserProcessLifecycle."));
  EXPECT_EQ(directory.filename().string().size(), std::string("BrowserProcessLifecycle.XXXXXX").size());
  struct stat info {};
  ASSERT_EQ(::lstat(directory.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat(endpoint.socketPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(endpoint.nonce.size(), 64u);
  EXPECT_EQ(endpoint.nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(endpoint.nonce, other.nonce);

  EXPECT_EQ(first.service().start(first.root()), std::unexpected(LifecycleFailure::alreadyStarted()));
  EXPECT_TRUE(connects(endpoint.socketPath));
  first.service().stop();
  EXPECT_FALSE(std::filesystem::exists(directory));
  EXPECT_EQ(first.service().start(first.root()), std::unexpected(LifecycleFailure::alreadyStarted()));
}

TEST(ProcessLifecycleRegistration, AHelperUnderThePinnedNodeRegistersClosesOnShutdownAndFinishesWithBothExits) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  auto peer = fixture.peer(id, kOrderly);
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
  const auto registered = fixture.service().registrations().front();
  EXPECT_EQ(registered.id, id);
  EXPECT_EQ(registered.state, State::pending);
  ASSERT_EQ(registered.processes.size(), 2u);
  EXPECT_EQ(registered.processes[1], peer.nodePid());
  EXPECT_NE(registered.processes[0], peer.nodePid());

  fixture.service().seal();
  EXPECT_EQ(peer.line(), fixture.frame("shutdown", id));
  EXPECT_EQ(peer.line(), fixture.frame("ack", id));
  EXPECT_EQ(fixture.run(fixture.service().awaitRegisteredExits(20'000)), kWaited);
  EXPECT_TRUE(fixture.service().registrations().empty());
  EXPECT_EQ(fixture.run(fixture.service().shutdown(3'000)), (ShutdownOutcome{true, true, false}));
}

TEST(ProcessLifecycleRegistration, AHelperRegistersAtASocketPathLongerThanTheAddressField) {
  LifecycleServiceFixture fixture;
  const auto deep = fixture.root() / std::string(120, 'd');
  std::filesystem::create_directory(deep);
  ::chmod(deep.c_str(), 0700);
  const auto& endpoint = fixture.start(deep);
  EXPECT_GT(endpoint.socketPath.size(), 108u);
  const std::string id = newId();
  auto peer = fixture.peer(id, kOrderly);
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
  fixture.service().seal();
  EXPECT_EQ(peer.line(), fixture.frame("shutdown", id));
  EXPECT_EQ(peer.line(), fixture.frame("ack", id));
  EXPECT_EQ(fixture.run(fixture.service().awaitRegisteredExits(20'000)), kWaited);
  EXPECT_EQ(fixture.run(fixture.service().shutdown(3'000)), (ShutdownOutcome{true, true, false}));
}

TEST(ProcessLifecycleRegistration, ARegisterFrameThatBreaksTheProtocolClosesTheConnectionWithoutAWord) {
  LifecycleServiceFixture fixture;
  const auto endpoint = fixture.start();
  const std::string id = newId();
  const std::string generation = fixture.generation();
  const auto registerFrame = [&](std::string_view version, std::string_view kind, std::string_view nonce,
                                 std::string_view registrationId, std::string_view extra = "") {
    return "raw={\"generation\":\"" + generation + "\",\"kind\":\"" + std::string(kind) + "\",\"nonce\":\"" +
           std::string(nonce) + "\",\"registrationId\":\"" + std::string(registrationId) +
           "\",\"version\":" + std::string(version) + std::string(extra) + "}";
  };
  std::string upperNonce = endpoint.nonce;
  for (char& c : upperNonce) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string name;
    std::string frame;
  };
  const std::vector<Case> refused = {
      {"an extra key", registerFrame("1", "register", endpoint.nonce, id, ",\"extra\":1")},
      {"version true", registerFrame("true", "register", endpoint.nonce, id)},
      {"version 2", registerFrame("2", "register", endpoint.nonce, id)},
      {"version \"1\"", registerFrame("\"1\"", "register", endpoint.nonce, id)},
      {"kind Register", registerFrame("1", "Register", endpoint.nonce, id)},
      {"the nonce in upper case", registerFrame("1", "register", upperNonce, id)},
      {"an id that is no UUID", registerFrame("1", "register", endpoint.nonce, "registration-1")},
      {"another generation",
       "raw=" + std::string(R"({"generation":"00000000-0000-4000-8000-000000000000","kind":"register","nonce":")") +
           endpoint.nonce + R"(","registrationId":")" + id + R"(","version":1})"},
      {"an empty line", "raw="},
      {"no JSON", "raw={\"generation\":"},
      {"an array", "raw=[1]"},
      {"a line of 65,537 bytes", "raw=" + std::string(65'537, ' ')},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto peer = fixture.peer(id, {c.frame, "drain"});
    EXPECT_EQ(peer.lines(), std::vector<std::string>{"<EOF>"});
  }
  EXPECT_TRUE(fixture.service().registrations().empty());

  const std::vector<Case> accepted = {
      {"version 1.0 and keys in another order", "raw={\"version\":1.0,\"registrationId\":\"" + id + "\",\"nonce\":\"" +
                                                    endpoint.nonce + "\",\"kind\":\"register\",\"generation\":\"" +
                                                    generation + "\"}"},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.name);
    auto peer = fixture.peer(id, {c.frame, "read", "drain"});
    EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  }
}

TEST(ProcessLifecycleRegistration, TheRegisterLineMayArriveInPiecesButNotAfterItsDeadline) {
  LifecycleServiceFixture fixture;  // a deadline of 800 ms
  fixture.start();
  const std::string split = newId();
  auto inPieces = fixture.peer(split, {"split-register", "read", "drain"});
  EXPECT_EQ(inPieces.line(), fixture.frame("registered", split));
  auto late = fixture.peer(newId(), {"sleep=1200", "register", "drain"});
  EXPECT_EQ(late.lines(), std::vector<std::string>{"<EOF>"});
  EXPECT_EQ(fixture.service().registrations().size(), 1u);
}

TEST(ProcessLifecycleRegistration, OnlyOurHardenedHelperUnderThePinnedNodeAtItsPathIsRegistered) {
  struct Case {
    std::string name;
    testing::HelperSigning helper;
    bool otherNode;  // a copy of the same Node executable outside the package
  };
  const std::vector<Case> cases = {
      {"a helper the manifest does not list", testing::HelperSigning::unlisted, false},
      {"a helper without the hardened runtime", testing::HelperSigning::notHardened, false},
      {"a parent running a copy of Node elsewhere", testing::HelperSigning::hardened, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LifecycleServiceFixture fixture(LifecycleServiceFixture::fastOptions(), c.helper);
    fixture.start();
    auto peer = fixture.peer(newId(), {"register", "drain"}, false,
                             c.otherNode ? std::optional(fixture.package().otherNodePath()) : std::nullopt);
    EXPECT_EQ(peer.lines(), std::vector<std::string>{"<EOF>"});
    EXPECT_TRUE(fixture.service().registrations().empty());
  }

  // A helper whose Node parent is gone before it registers.
  LifecycleServiceFixture fixture;
  fixture.start();
  auto orphan = fixture.peer(newId(), {"sleep=300", "register", "drain"}, LifecycleServiceFixture::Parent::leaves);
  EXPECT_EQ(orphan.lines(), std::vector<std::string>{"<EOF>"});
  EXPECT_TRUE(fixture.service().registrations().empty());
}

// Debian's python3 is no executable of ours, whatever it sends.
TEST(ProcessLifecycleRegistration, AProgramOfDebianSpeakingTheProtocolIsRefused) {
  LifecycleServiceFixture fixture;
  const auto endpoint = fixture.start();
  const std::string script =
      "import os, socket, sys\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
      // Through the socket's directory, as a path too long for the address is reached.
      "folder = os.open(os.path.dirname(sys.argv[1]), os.O_PATH)\n"
      "s.connect('/proc/self/fd/%d/%s' % (folder, os.path.basename(sys.argv[1])))\n"
      "try:\n"
      "    s.sendall(sys.argv[2].encode() + b'\\n')\n"
      "    data = s.recv(65536)\n"
      "except (ConnectionResetError, BrokenPipeError):\n"
      "    data = b''\n"
      "sys.stdout.write('answer=' + repr(data))\n";
  const std::string frame = R"({"generation":")" + fixture.generation() + R"(","kind":"register","nonce":")" +
                            endpoint.nonce + R"(","registrationId":")" + newId() + R"(","version":1})";
  auto python = platform::ChildProcess::spawn("/usr/bin/python3", {"-c", script, endpoint.socketPath, frame}, {});
  ASSERT_TRUE(python);
  ASSERT_TRUE(python->waitForExit(kWaitLimit).value().has_value());
  std::string output(256, '\0');
  output.resize(
      static_cast<std::size_t>(std::max<ssize_t>(0, ::read(python->standardOutput(), output.data(), output.size()))));
  // Closed without a word (reset, as the register line lay unread; on a loaded machine the service may
  // have closed it before the line was even sent).
  EXPECT_EQ(output, "answer=b''");
  EXPECT_TRUE(fixture.service().registrations().empty());
}

TEST(ProcessLifecycleRegistration, ASecondRegistrationOfTheSameIdIsRefusedAndTheFirstStays) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  auto first = fixture.peer(id, {"register", "read", "drain"});
  EXPECT_EQ(first.line(), fixture.frame("registered", id));
  auto second = fixture.peer(id, {"register", "drain"});
  EXPECT_EQ(second.lines(), std::vector<std::string>{"<EOF>"});
  const auto views = fixture.service().registrations();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views.front().processes[1], first.nodePid());
  EXPECT_EQ(views.front().state, State::pending);
}

TEST(ProcessLifecycleRegistration, AnythingButOneClosedFrameAtTheEndLeavesTheClosureUnknown) {
  struct Case {
    std::string name;
    std::vector<std::string> steps;
    std::vector<std::string> reported;  // after "registered"
  };
  const std::string id = newId();
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::vector<Case> cases = {
      {"a second frame after closed in the same write",
       {"register", "read", "closed-twice", "drain"},
       {"ack", "<EOF>"}},
      {"the end before closed", {"register", "read", "close"}, {}},
      {"a frame of another kind", {"register", "read", "raw=" + fixture.frame("ack", id), "drain"}, {"<EOF>"}},
      {"closed for another registration",
       {"register", "read", "raw=" + fixture.frame("closed", newId()), "drain"},
       {"<EOF>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LifecycleServiceFixture service;
    service.start();
    auto peer = service.peer(id, c.steps, true);
    EXPECT_EQ(peer.line(), service.frame("registered", id));
    for (const auto& expected : c.reported)
      EXPECT_EQ(peer.line(), expected == "<EOF>" ? expected : service.frame(expected, id));
    ASSERT_TRUE(service.eventually([](const Views& views) {
      return views.size() == 1 && views.front().state == State::unknown && views.front().transportReleased;
    }));
    service.service().seal();
    EXPECT_EQ(service.run(service.service().awaitRegisteredExits(1'000)), std::unexpected(LifecycleFailure::closureUnknown()));
  }
}

TEST(ProcessLifecycleRegistration, ARegistrationEndsOnlyOnceItsConnectionEndedAndBothProcessesExited) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  // The helper says closed at once and ends; its Node parent stays.
  auto peer = fixture.peer(id, {"register", "read", "closed", "read", "close"}, true);
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  EXPECT_EQ(peer.line(), fixture.frame("ack", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) {
    return views.size() == 1 && views.front().state == State::closed && views.front().finishedConnection &&
           views.front().transportReleased && views.front().exitedProcesses.size() == 1;
  }));
  peer.killNode();
  EXPECT_TRUE(fixture.eventually([](const Views& views) { return views.empty(); }));
}

TEST(ProcessLifecycleRegistration, WhenTheExitWatchCannotBeMadeTheHelperIsToldWhichCallFailed) {
  auto options = LifecycleServiceFixture::fastOptions();
  options.makeExitQueue = [] {
    errno = EMFILE;
    return -1;
  };
  LifecycleServiceFixture fixture(options);
  fixture.start();
  const std::string id = newId();
  auto peer = fixture.peer(id, {"register", "drain"});
  EXPECT_EQ(peer.line(), R"({"code":"registrationResourceUnavailable","errno":)" + std::to_string(EMFILE) +
                             R"(,"generation":")" + fixture.generation() +
                             R"(","kind":"rejected","operation":"kqueue","registrationId":")" + id +
                             R"(","version":1})");
  EXPECT_EQ(peer.line(), "<EOF>");
  EXPECT_TRUE(fixture.service().registrations().empty());
}

TEST(ProcessLifecycleShutDown, SealSendsShutdownOnceAndRefusesLaterConnections) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  auto peer = fixture.peer(id, {"register", "read", "read", "sleep=200", "closed", "read", "close"});
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
  fixture.service().seal();
  fixture.service().seal();
  EXPECT_EQ(peer.line(), fixture.frame("shutdown", id));
  EXPECT_EQ(peer.line(), fixture.frame("ack", id));
  auto late = fixture.peer(newId(), {"register", "drain"});
  EXPECT_EQ(late.lines(), std::vector<std::string>{"<EOF>"});
  EXPECT_EQ(fixture.run(fixture.service().awaitRegisteredExits(20'000)), kWaited);
}

TEST(ProcessLifecycleShutDown, TheWaitChecksItsLimitAndTheServiceStateFirst) {
  LifecycleServiceFixture fixture;
  auto& service = fixture.service();
  for (const std::int64_t limit : {0, -1, 300'001}) {
    EXPECT_EQ(fixture.run(service.awaitRegisteredExits(limit)), std::unexpected(LifecycleFailure::invalidTimeout())) << limit;
    EXPECT_EQ(fixture.run(service.shutdown(limit)), ShutdownOutcome{}) << limit;
  }
  EXPECT_EQ(fixture.run(service.awaitRegisteredExits(1)), std::unexpected(LifecycleFailure::notStarted()));
  fixture.start();
  EXPECT_EQ(fixture.run(service.awaitRegisteredExits(1)), std::unexpected(LifecycleFailure::notSealed()));
  service.seal();
  EXPECT_EQ(fixture.run(service.awaitRegisteredExits(1)), kWaited);
  EXPECT_EQ(fixture.run(service.shutdown(1)), (ShutdownOutcome{true, true, false}));
}

TEST(ProcessLifecycleShutDown, ARegistrationTurningUnknownDuringTheWaitEndsItAtTheNextPoll) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  auto peer = fixture.peer(id, {"register", "read", "read", "sleep=300", "raw=" + fixture.frame("ack", id), "drain"});
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
  fixture.service().seal();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fixture.run(fixture.service().awaitRegisteredExits(20'000)), std::unexpected(LifecycleFailure::closureUnknown()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(ProcessLifecycleShutDown, ARuntimeThatIgnoresShutdownIsKilledByItsDescriptorsWithItsReceiptLost) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  auto peer = fixture.peer(id, {"register", "read", "read", "pause"}, true);
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
  fixture.service().seal();
  EXPECT_EQ(peer.line(), fixture.frame("shutdown", id));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fixture.run(fixture.service().awaitRegisteredExits(1)), std::unexpected(LifecycleFailure::timedOut()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms);

  EXPECT_EQ(fixture.run(fixture.service().shutdown(3'000)), (ShutdownOutcome{true, false, true}));
  EXPECT_TRUE(peer.exitWithin(kWaitLimit).has_value());
  const auto views = fixture.service().registrations();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views.front().exitedProcesses.size(), 2u);
}

TEST(ProcessLifecycleShutDown, StopEndsAHandlerWaitingForItsRegisterLineWithoutWaitingForItsDeadline) {
  LifecycleServiceFixture fixture(ProcessLifecycleServiceOptions{});  // the 3-second deadline
  const auto endpoint = fixture.start();
  auto peer = fixture.peer(newId(), {"sleep=5000", "drain"});
  std::this_thread::sleep_for(300ms);  // connected, the handler reading
  const auto started = std::chrono::steady_clock::now();
  fixture.service().stop();
  // Well before the handler's 3-second deadline, even on a loaded machine.
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(endpoint.socketPath).parent_path()));
}

TEST(ProcessLifecycleShutDown, StopLeavesRegistrationsPendingAsUnknownAndReleasesTheirConnections) {
  LifecycleServiceFixture fixture;
  fixture.start();
  const std::string id = newId();
  auto peer = fixture.peer(id, {"register", "read", "drain"});
  EXPECT_EQ(peer.line(), fixture.frame("registered", id));
  ASSERT_TRUE(fixture.eventually([](const Views& views) { return views.size() == 1; }));
  fixture.service().stop();
  EXPECT_EQ(peer.line(), "<EOF>");
  const auto views = fixture.service().registrations();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views.front().state, State::unknown);
  EXPECT_TRUE(views.front().transportReleased);
}

}  // namespace
}  // namespace wayfern::process_lifecycle_test
