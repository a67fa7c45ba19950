// Any bytes as one of the browser's answers the provider reads; the first byte picks which (its value
// modulo the count of kinds below), the rest is the answer. None may crash; what each reading accepts keeps
// that reading's rules, and a value that is written again reads back as itself.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "browser_provider/element_actions/semantic_revalidation/fill_accessibility_element.hpp"
#include "browser_provider/element_actions/semantic_revalidation/press_accessibility_element.hpp"
#include "browser_provider/element_actions/semantic_revalidation/scroll_revalidation.hpp"
#include "browser_provider/locator/click/click_geometry.hpp"
#include "browser_provider/locator/dom_references/dom_frame_tree.hpp"
#include "browser_provider/page_inspect/capture/corvane_zurirevi_page_inspector.hpp"
#include "browser_provider/page_operations/screenshot/screenshot_capture_decoding.hpp"
#include "browser_provider/page_state/invocation_context_fixtures.hpp"
#include "browser_provider/page_waiters/downloads/download_item_rules.hpp"
#include "browser_provider/page_waiters/downloads/download_response_rules.hpp"
#include "browser_provider/transport/broker_client/browser_connection_values.hpp"
#include "browser_provider/transport/host_link/bridge_handshake.hpp"
#include "browser_provider/transport/host_link/debugger_event_header.hpp"
#include "foundation/text/base64.hpp"

namespace {

using namespace browser_provider;

enum class Kind : std::uint8_t {
  pageInspection,       // {"frame": {id, loaderId, url}, "tree": getFullAXTree, "snapshot": captureSnapshot}
  partialAXTree,        // getPartialAXTree, asked for the first node's backend id
  contentQuads,         // DOM.getContentQuads
  frameTree,            // Page.getFrameTree
  screenshot,           // the PNG bytes of a capture
  responseHeaders,      // the "responseHeaders" of Fetch.requestPaused
  debuggerEvent,        // an extension's debugger event, or the broker's lifecycle event
  downloadEvent,        // the broker's download event and its item
  flatSessionSnapshot,  // the broker's flat sessions of a tab
  handshakeFrame,       // the native host's bytes after the bridge hello
  count
};

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

void readPageInspection(const BrowserProgramJSONValue& value) {
  const auto document = mainFrameDocument(value.find("frame"));
  const auto* tree = value.find("tree");
  const auto* snapshot = value.find("snapshot");
  if (!document || tree == nullptr || snapshot == nullptr) return;
  // The answers as the broker client hands them on: their checked texts.
  const auto answer = [](const foundation::Json& part) {
    std::string text = encodedData(part).value_or("null");
    const std::size_t length = text.size();
    return BrowserProgramJSONText{std::move(text), 0, length};
  };
  auto source = pageInspectCaptureSource(*document, encodedData(*tree).value_or("null"), answer(*snapshot));
  auto invocation = page_state_testing::newInvocationContext();
  (void)CorvaneZurireviPageInspector::projectCapture(std::move(source), page_state_testing::pageTab(7), false,
                                                     *invocation);
}

void readPartialAXTree(const BrowserProgramJSONValue& value) {
  std::int64_t backendNodeID = 0;
  if (const auto* nodes = value.find("nodes"); nodes != nullptr && nodes->ifArray() && !nodes->ifArray()->empty()) {
    if (const auto* id = nodes->ifArray()->front().find("backendDOMNodeId"); id != nullptr && id->ifInteger()) {
      backendNodeID = *id->ifInteger();
    }
  }
  (void)parseFillAXNodes(value, backendNodeID);
  (void)parsePressAXNodes(value, backendNodeID);
  (void)parseScrollAXNodes(value, backendNodeID);
}

void readContentQuads(const BrowserProgramJSONValue& value, std::string_view input) {
  const auto quads = contentQuadsOfAnswer(value);
  if (!quads) return;
  if (quads->empty() || quads->size() > kContentQuadsMaximum) violated("an accepted answer has no bounded quads", input);
  for (const auto& quad : *quads) {
    for (const double coordinate : quad) {
      if (!std::isfinite(coordinate) || std::abs(coordinate) > kContentQuadCoordinateMaximum) {
        violated("an accepted quad has a coordinate out of range", input);
      }
    }
  }
  if (!contentQuadsEqual(*quads, *quads)) violated("quads differ from themselves", input);
}

void readScreenshot(std::string_view bytes) {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto dimensions = readPNGDimensions(data);
  if (dimensions && (dimensions->width <= 0 || dimensions->height <= 0)) violated("an accepted PNG has no size", bytes);
  // The same bytes as the capture's answer carries them.
  const BrowserProgramJSONValue answer(foundation::JsonObject{{"data", foundation::base64Encode(bytes)}});
  const auto capture = decodeScreenshotCapture(answer);
  if (capture && (!dimensions || capture->width != dimensions->width || capture->height != dimensions->height ||
                  capture->data.size() != bytes.size())) {
    violated("the capture's answer reads otherwise than its bytes", bytes);
  }
}

void readResponseHeaders(const BrowserProgramJSONValue& value, std::string_view input) {
  const auto* headers = value.ifArray();
  if (headers == nullptr) return;
  const auto map = parseResponseHeaders(*headers);
  if (!map) return;
  for (const auto& [name, text] : *map) {
    for (const char character : name) {
      if (character >= 'A' && character <= 'Z') violated("a header name is kept with upper-case letters", input);
    }
    if (name.size() > kResponseHeaderNameMaximumBytes || text.size() > kResponseHeaderValueMaximumBytes) {
      violated("a header is kept beyond its limits", input);
    }
  }
  (void)classifyDownloadResponse(*map);
}

void readDebuggerEvent(const BrowserProgramJSONValue& value, std::string_view input) {
  if (const auto header = parseDebuggerEventHeader(value)) {
    const auto* arguments = value.find("args");
    const auto* tab = arguments != nullptr && arguments->ifArray() && !arguments->ifArray()->empty()
                          ? arguments->ifArray()->front().find("tabId")
                          : nullptr;
    if (tab == nullptr || tab->ifInteger() == nullptr || *tab->ifInteger() != header->tabID) {
      violated("an event header names another tab than its event", input);
    }
  }
  (void)decodeDebuggerLifecycleEvent(value);
}

void readDownloadEvent(const BrowserProgramJSONValue& value) {
  const auto event = decodeDownloadEvent(value, "downloads.event.dequeue");
  const foundation::Json& item = event && *event ? (*event)->payload : static_cast<const foundation::Json&>(value);
  (void)decodeDownloadItem(item, [](std::string_view url) { return isAcceptableDownloadURL(url, std::nullopt, std::nullopt); });
  (void)decodeDownloadItem(item, [](std::string_view url) { return isAcceptableDownloadURL(url, 41, std::string(url)); });
}

void readFlatSessionSnapshot(const BrowserProgramJSONValue& value, std::string_view input) {
  const auto snapshot = decodeFlatSessionsSnapshot(value);
  if (!snapshot) return;
  const auto again = decodeFlatSessionsSnapshot(toJSON(*snapshot));
  if (!again || *again != *snapshot) violated("a snapshot does not read back as itself", input);
}

// The host's side of a socket pair: it reads the bridge hello, then sends the input with every
// "{client-nonce-placeholder-000000000}" (as long as a UUID) replaced by the hello's client nonce.
void answerHandshake(int descriptor, std::string input) {
  constexpr std::string_view kPlaceholder = "{client-nonce-placeholder-000000000}";
  static_assert(kPlaceholder.size() == 36);
  std::uint8_t header[4];
  if (::recv(descriptor, header, sizeof header, MSG_WAITALL) == 4) {
    std::string hello(header[0] | header[1] << 8 | header[2] << 16 | static_cast<std::uint32_t>(header[3]) << 24, '\0');
    if (::recv(descriptor, hello.data(), hello.size(), MSG_WAITALL) == static_cast<::ssize_t>(hello.size())) {
      const auto parsed = decodeBrowserProgramJSON(hello);
      const std::string* nonce = parsed ? parsed->findString("clientNonce") : nullptr;
      for (std::size_t at; nonce != nullptr && (at = input.find(kPlaceholder)) != std::string::npos;) {
        input.replace(at, kPlaceholder.size(), *nonce);
      }
    }
  }
  for (std::string_view rest = input; !rest.empty();) {
    const auto sent = ::send(descriptor, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  ::shutdown(descriptor, SHUT_WR);
}

void readHandshakeFrame(std::string_view bytes) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  CorvaneZurireviBrowserDiscoveryRecord record;
  record.bridgeProtocolVersion = "2.0.0";
  record.browserInstanceID = "browser-1";
  record.connectionID = "5a0e4b6e-7d8f-4c2a-9b1e-0f3d2c1b4a59";
  record.hostNonce = "d1c2b3a4-9e8f-4a7b-8c6d-5e4f3a2b1c0d";
  std::thread host(answerHandshake, pair[1], std::string(bytes));
  const auto session = performBridgeHandshake(pair[0], record, "11111111-2222-4333-8444-555555555555",
                                              "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee", std::nullopt);
  // The host end may still wait to send; closing ours lets it finish.
  ::shutdown(pair[0], SHUT_RDWR);
  host.join();
  ::close(pair[0]);
  ::close(pair[1]);
  if (session && session->size() != 36) violated("a bridge session id that is no UUID", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<Kind>(data[0] % static_cast<std::uint8_t>(Kind::count));
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (kind == Kind::screenshot) return readScreenshot(bytes), 0;
  if (kind == Kind::handshakeFrame) return readHandshakeFrame(bytes), 0;
  const auto value = decodeBrowserProgramJSON(bytes);
  if (!value) return 0;
  switch (kind) {
    case Kind::pageInspection: readPageInspection(*value); break;
    case Kind::partialAXTree: readPartialAXTree(*value); break;
    case Kind::contentQuads: readContentQuads(*value, bytes); break;
    case Kind::frameTree: (void)parseDOMCUAFrameTree(*value); break;
    case Kind::responseHeaders: readResponseHeaders(*value, bytes); break;
    case Kind::debuggerEvent: readDebuggerEvent(*value, bytes); break;
    case Kind::downloadEvent: readDownloadEvent(*value); break;
    case Kind::flatSessionSnapshot: readFlatSessionSnapshot(*value, bytes); break;
    default: break;
  }
  return 0;
}
