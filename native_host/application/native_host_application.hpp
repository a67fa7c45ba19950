#pragma once
// The host's composition root and its one-threaded poll loop: the extension on standard input and
// output, the one client on the socket. It publishes the discovery record when the extension's hello is
// accepted (before the ready frame can reach the extension: frames are only written on writability),
// admits one verified client, carries out the bridge session's actions, and ends when standard input
// ends and its output is written, or at the first failure, with a diagnostic line and an exit status:
//   0 normal end; 21 transport ("transport.<CODE>"); 22 bridge ("bridge.<case>"); 23 framed channel
//   ("framedDescriptor.<case>"); 24 the loop ("host.<case>"); 25 start-up; 26 only the clean-up failed;
//   71 the diagnostic line could not be written.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "native_host/application/application_failure.hpp"
#include "native_host/endpoint/socket_endpoint.hpp"
#include "native_host/protocol/bridge_session.hpp"
#include "native_host/protocol/framed_descriptor_channel.hpp"
#include "native_host/protocol/local_native_transport_session.hpp"

namespace native_host {

inline constexpr std::string_view kNativeHostProgramName = "corvane-talvo-corvane-operator-native-host";

enum class NativeHostExitStatus : int {
  normal = 0,
  transport = 21,
  bridge = 22,
  framedChannel = 23,
  application = 24,
  startup = 25,
  cleanupOnly = 26,
  unclassified = 70,
  diagnosticUnwritable = 71,
};

// Writes "<program>: <codes joined by ,>\n" in one write; the status, or 71 when the line cannot be written.
int reportAndExit(int diagnostics, const std::vector<std::string>& codes, int status);

class CorvaneZurireviNativeHostApplication {
 public:
  struct StandardDescriptors {
    int input = 0;
    int output = 1;
    int diagnostics = 2;
  };

  CorvaneZurireviNativeHostApplication(StandardDescriptors descriptors,
                                       CorvaneZurireviLocalNativeTransportSession transportSession,
                                       std::unique_ptr<CorvaneZurireviNativeHostSocketEndpoint> socketEndpoint,
                                       std::function<std::string()> makeBridgeSessionID);
  ~CorvaneZurireviNativeHostApplication();

  // Runs until the end and returns the exit status.
  int run();

 private:
  using LoopFailure = std::variant<CorvaneZurireviLocalNativeTransportFailure, CorvaneZurireviNativeHostBridgeFailure,
                                   CorvaneZurireviFramedDescriptorFailure, CorvaneZurireviNativeHostApplicationFailure>;
  using Step = std::expected<void, LoopFailure>;

  Step prepareNativeChannels();
  Step runLoop();
  // Polls once and handles what it reports; true when the loop is finished.
  std::expected<bool, LoopFailure> iterate();
  Step handleNativeInput();
  Step acceptBridgeClient();
  Step handleClientInput();
  Step flushNativeOutput();
  // The actions' texts are taken over.
  Step carryOut(CorvaneZurireviNativeHostBridgeSession::Actions& actions);
  Step enqueueExtensionFrames(std::vector<std::string> payloads, std::optional<std::string> requestID);
  bool finished() const;
  int finish(std::optional<std::string> code, int status);

  StandardDescriptors descriptors_;
  CorvaneZurireviLocalNativeTransportSession transportSession_;
  std::unique_ptr<CorvaneZurireviNativeHostSocketEndpoint> socketEndpoint_;
  std::function<std::string()> makeBridgeSessionID_;
  std::optional<CorvaneZurireviNativeHostBridgeSession> bridgeSession_;
  std::optional<CorvaneZurireviFramedDescriptorChannel> nativeInputChannel_;
  std::optional<CorvaneZurireviFramedDescriptorChannel> nativeOutputChannel_;
  std::optional<CorvaneZurireviFramedDescriptorChannel> clientChannel_;
  int clientDescriptor_ = -1;
  bool nativeInputEnded_ = false;
};

}  // namespace native_host
