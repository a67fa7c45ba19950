#include "platform/http/http_multi.hpp"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include <sys/socket.h>

#include "foundation/contract/contract_violation.hpp"
#include "platform/http/http_trusted_roots.hpp"
#include "platform/http/public_address.hpp"

namespace platform::http {
namespace {

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) foundation::contractViolation("libcurl could not be initialised");
  });
}

curl_slist* appendedLine(curl_slist* list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list, line.c_str());
  if (grown == nullptr) foundation::contractViolation("libcurl could not allocate a header line");
  return grown;
}

struct MultiTransfer {
  HttpMulti::TransferId id = 0;
  CURL* easy = nullptr;
  curl_slist* headerLines = nullptr;
  curl_slist* connectTo = nullptr;
  HttpTransferRequest request;
  std::shared_ptr<HttpTransferHandler> handler;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  int bodyFile = -1;
  int bodyFileError = 0;  // errno of a failed read or seek of the body file

  MultiTransfer(HttpMulti::TransferId transferId, HttpTransferRequest transferRequest,
                std::shared_ptr<HttpTransferHandler> transferHandler)
      : id(transferId), easy(curl_easy_init()), request(std::move(transferRequest)), handler(std::move(transferHandler)) {}
  ~MultiTransfer() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    curl_slist_free_all(headerLines);
    curl_slist_free_all(connectTo);
    if (bodyFile >= 0) ::close(bodyFile);
  }
  MultiTransfer(const MultiTransfer&) = delete;
  MultiTransfer& operator=(const MultiTransfer&) = delete;
};

std::size_t onTransferHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<MultiTransfer*>(context);
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  transfer.handler->onHeaderLine(line);
  return size * count;
}

std::size_t onTransferBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<MultiTransfer*>(context);
  switch (transfer.handler->onBody(std::string_view(data, size * count))) {
    case HttpTransferHandler::BodyVerdict::take:
      return size * count;
    case HttpTransferHandler::BodyVerdict::pause:
      return CURL_WRITEFUNC_PAUSE;
    case HttpTransferHandler::BodyVerdict::stop:
      break;
  }
  return CURL_WRITEFUNC_ERROR;
}

int onTransferReady(void* context, char*, char*, int, int) {
  static_cast<MultiTransfer*>(context)->handler->onRequestSending();
  return CURL_PREREQFUNC_OK;
}

int onTransferProgress(void* context, curl_off_t toReceive, curl_off_t received, curl_off_t toSend, curl_off_t sent) {
  auto& transfer = *static_cast<MultiTransfer*>(context);
  if (transfer.request.abandoned != nullptr && transfer.request.abandoned->load()) return 1;
  if (transfer.request.reportsProgress) transfer.handler->onProgress({sent, toSend, received, toReceive});
  return 0;
}

std::size_t onBodyFileRead(char* data, std::size_t size, std::size_t count, void* context) {
  auto& transfer = *static_cast<MultiTransfer*>(context);
  for (;;) {
    const ssize_t read = ::read(transfer.bodyFile, data, size * count);
    if (read >= 0) return static_cast<std::size_t>(read);
    if (errno == EINTR) continue;
    transfer.bodyFileError = errno;
    return CURL_READFUNC_ABORT;
  }
}

int onBodyFileSeek(void* context, curl_off_t offset, int origin) {
  auto& transfer = *static_cast<MultiTransfer*>(context);
  if (::lseek(transfer.bodyFile, static_cast<off_t>(offset), origin) >= 0) return CURL_SEEKFUNC_OK;
  transfer.bodyFileError = errno;
  return CURL_SEEKFUNC_FAIL;
}

CURLcode onTransferTlsContext(CURL*, void* sslContext, void* context) {
  static_cast<const HttpTrustedRoots*>(context)->addTo(sslContext);
  return CURLE_OK;
}

curl_socket_t openPublicSocket(void*, curlsocktype, curl_sockaddr* address) {
  if (!isPublicAddress(reinterpret_cast<const sockaddr&>(address->addr))) return CURL_SOCKET_BAD;
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

void configureMethod(MultiTransfer& transfer) {
  CURL* easy = transfer.easy;
  const HttpTransferRequest& request = transfer.request;
  const std::string* body = request.sharedBody ? request.sharedBody.get() : request.body ? &*request.body : nullptr;
  if (request.bodyFile) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.bodyFile->size.value_or(-1)));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &onBodyFileRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &onBodyFileSeek);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, &transfer);
    if (request.method != "POST" && request.method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (body != nullptr) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->data());
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

void configureProfile(CURL* easy, const HttpClientProfile& profile) {
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, profile.protocols.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   static_cast<long>(profile.version == HttpVersion::http1_1 ? CURL_HTTP_VERSION_1_1
                                                                             : CURL_HTTP_VERSION_2TLS));
  if (profile.redirectLimit) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, *profile.redirectLimit);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, profile.protocols.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  }
  if (profile.connectTimeout.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(profile.connectTimeout.count()));
  }
  if (profile.totalTimeout.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(profile.totalTimeout.count()));
  }
  if (profile.idleTimeout.count() > 0) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(profile.idleTimeout).count();
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(seconds));
  }
  // The empty text offers every coding the library was built with.
  if (profile.decodeContent) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  if (profile.publicAddressesOnly) curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openPublicSocket);
  switch (profile.proxy.kind) {
    case HttpProxy::Kind::fromEnvironment:
      break;
    case HttpProxy::Kind::none:
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
      curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
      break;
    case HttpProxy::Kind::through:
      curl_easy_setopt(easy, CURLOPT_PROXY, profile.proxy.url.c_str());
      curl_easy_setopt(easy, CURLOPT_NOPROXY, profile.proxy.noProxy.c_str());
      break;
  }
  const HttpTrust& trust = profile.trust;
  if (!trust.certificateAuthorityFile.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, trust.certificateAuthorityFile.c_str());
    if (trust.alsoForProxies) curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, trust.certificateAuthorityFile.c_str());
  }
  if (trust.extraRoots) {
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &onTransferTlsContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, trust.extraRoots.get());
    // A cached store would carry these roots to transfers that must not trust them.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  }
  if (trust.atLeastTls12) curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  const HttpConnectionTuning& tuning = profile.tuning;
  if (tuning.keepAlive.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, static_cast<long>(tuning.keepAlive.count()));
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, static_cast<long>(tuning.keepAlive.count()));
  }
  if (tuning.idleConnectionLimit.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(tuning.idleConnectionLimit.count()));
  }
  if (tuning.connectionLifetime.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_MAXLIFETIME_CONN, static_cast<long>(tuning.connectionLifetime.count()));
  }
  if (tuning.expectContinue.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_EXPECT_100_TIMEOUT_MS, static_cast<long>(tuning.expectContinue.count()));
  }
  if (tuning.receiveBufferBytes > 0) curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, tuning.receiveBufferBytes);
  if (tuning.hideProxyConnectHeaders) curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!tuning.reuseConnections) {
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
  }
}

void configureTransfer(MultiTransfer& transfer) {
  CURL* easy = transfer.easy;
  const HttpTransferRequest& request = transfer.request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A transfer ended while its name lookup runs lets the lookup's thread finish alone: otherwise libcurl
  // joins it, and the transfer thread (with every other transfer, and the application's quit) waits as
  // long as an unanswering name server keeps the lookup, up to tens of seconds.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onTransferHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onTransferBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &onTransferReady);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &transfer);
  if (request.abandoned != nullptr || request.reportsProgress) {
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onTransferProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  }
  configureMethod(transfer);
  configureProfile(easy, request.profile);
  for (const std::string& line : request.headerLines) transfer.headerLines = appendedLine(transfer.headerLines, line);
  if (transfer.headerLines != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerLines);
  for (const std::string& entry : request.profile.connectTo) transfer.connectTo = appendedLine(transfer.connectTo, entry);
  if (transfer.connectTo != nullptr) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, transfer.connectTo);
}

HttpTransferOutcome outcomeOf(const MultiTransfer& transfer, CURLcode code) {
  HttpTransferOutcome outcome;
  outcome.code = code;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_easy_getinfo(transfer.easy, CURLINFO_HTTP_VERSION, &outcome.httpVersion);
  curl_easy_getinfo(transfer.easy, CURLINFO_HTTP_CONNECTCODE, &outcome.proxyConnectStatus);
  curl_easy_getinfo(transfer.easy, CURLINFO_PROXY_ERROR, &outcome.proxyError);
  curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &outcome.systemError);
  curl_easy_getinfo(transfer.easy, CURLINFO_SSL_VERIFYRESULT, &outcome.certificateVerification);
  curl_easy_getinfo(transfer.easy, CURLINFO_NUM_CONNECTS, &outcome.newConnections);
  curl_off_t sent = 0;
  curl_off_t received = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_UPLOAD_T, &sent);
  curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
  outcome.bodyBytesSent = sent;
  outcome.bodyBytesReceived = received;
  if (transfer.bodyFileError != 0) {
    // The library calls a refusing read callback an abort; it was the body file that failed.
    outcome.code = CURLE_READ_ERROR;
    outcome.systemError = transfer.bodyFileError;
    outcome.errorText = std::string("the request body file could not be read: ") + std::strerror(transfer.bodyFileError);
    return outcome;
  }
  if (code != CURLE_OK) {
    outcome.errorText = transfer.errorBuffer[0] != '\0' ? std::string(transfer.errorBuffer) : curl_easy_strerror(code);
  }
  return outcome;
}

// One socket libcurl asked to watch. libcurl owns the descriptor: it says when it stops watching,
// before it closes it, and the reactor lets go of it then without closing it.
struct SocketWatch {
  SocketWatch(const boost::asio::any_io_executor& executor, curl_socket_t socket) : descriptor(executor, socket) {}
  boost::asio::posix::stream_descriptor descriptor;
  int wanted = 0;  // CURL_POLL_*
  bool reading = false;
  bool writing = false;
  bool released = false;

  // Pending waits end with operation_aborted.
  void release() {
    released = true;
    (void)descriptor.release();
  }
};

}  // namespace

struct HttpMulti::Core : std::enable_shared_from_this<Core> {
  Core(const boost::asio::any_io_executor& executor, HttpMultiOptions multiOptions)
      : serial(multiOptions.executorRunsOnOneThread ? executor : boost::asio::make_strand(executor)),
        timer(serial),
        options(std::move(multiOptions)) {}

  // A strand over the executor given, or that executor itself when it runs on one thread only.
  boost::asio::any_io_executor serial;
  boost::asio::steady_timer timer;
  HttpMultiOptions options;
  CURLM* multi = nullptr;
  // TLS sessions of the multi's transfers, so a new connection to a host resumes one (the multi shares
  // its connections and name lookups by itself). Used only on `serial`: no locking.
  CURLSH* share = nullptr;
  std::map<curl_socket_t, std::shared_ptr<SocketWatch>> sockets;
  std::map<TransferId, std::unique_ptr<MultiTransfer>> transfers;
  std::atomic<TransferId> nextId{1};
  bool closing = false;
  // What libcurl's timer asks for, and the Asio wait under way.
  std::optional<std::chrono::steady_clock::time_point> timeoutWanted;
  bool timerArmed = false;
  std::chrono::steady_clock::time_point timerArmedFor{};
  std::uint64_t timerGeneration = 0;
  bool runNowPosted = false;

  void open() {
    initialiseCurlOnce();
    multi = curl_multi_init();
    if (multi == nullptr) foundation::contractViolation("libcurl could not make a multi handle");
    share = curl_share_init();
    if (share == nullptr || curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
      foundation::contractViolation("libcurl could not share TLS sessions");
    }
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Core::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Core::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    boundIdleConnections();
    if (options.connectionsPerHost > 0) curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, options.connectionsPerHost);
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(options.multiplex ? CURLPIPE_MULTIPLEX : CURLPIPE_NOTHING));
  }

  void close() {
    closing = true;
    timer.cancel();
    // Before libcurl closes the descriptors: the reactor must not hold one whose number is reused.
    for (auto& [socket, watch] : sockets) watch->release();
    sockets.clear();
    for (auto& [id, transfer] : transfers) curl_multi_remove_handle(multi, transfer->easy);
    transfers.clear();
    curl_multi_cleanup(multi);
    multi = nullptr;
    // After every transfer that used it.
    curl_share_cleanup(share);
    share = nullptr;
  }

  // The limit is on idle connections, but libcurl's MAXCONNECTS counts those in use too: when a transfer
  // hands its connection back while more than the limit are open, the oldest idle one is closed, under
  // load mostly the one just handed back, and the next transfer connects anew. Each running transfer
  // holds at most one connection, so the other running transfers' connections are allowed on top of the
  // limit. Set before every call that may end a transfer.
  void boundIdleConnections() {
    if (options.pooledConnectionLimit <= 0) return;
    const long othersRunning = std::max(0L, static_cast<long>(transfers.size()) - 1);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, othersRunning + options.pooledConnectionLimit);
  }

  static int onSocket(CURL*, curl_socket_t socket, int what, void* context, void*) {
    auto& core = *static_cast<Core*>(context);
    if (core.closing) return 0;
    if (what == CURL_POLL_REMOVE) {
      if (const auto found = core.sockets.find(socket); found != core.sockets.end()) {
        found->second->release();
        core.sockets.erase(found);
      }
      return 0;
    }
    auto& watch = core.sockets[socket];
    if (!watch) watch = std::make_shared<SocketWatch>(core.serial, socket);
    watch->wanted = what;
    core.arm(socket, watch);
    return 0;
  }

  // libcurl moves its timer after nearly every action; the Asio timer is moved only when the new time is
  // earlier. A wait that ends before libcurl's time waits again, one that ends after nothing is wanted
  // does nothing: far fewer timer changes per body piece.
  static int onTimer(CURLM*, long timeoutMs, void* context) {
    auto& core = *static_cast<Core*>(context);
    if (core.closing) return 0;
    if (timeoutMs < 0) {
      core.timeoutWanted.reset();
      return 0;
    }
    const auto wanted = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    core.timeoutWanted = wanted;
    if (timeoutMs == 0) {
      // Due now: a hand-over on the executor, not a trip through the timer.
      if (!core.runNowPosted) {
        core.runNowPosted = true;
        boost::asio::post(core.serial, [weak = core.weak_from_this()] {
          auto alive = weak.lock();
          if (!alive) return;
          alive->runNowPosted = false;
          alive->runDueTimeout();
        });
      }
      return 0;
    }
    if (!core.timerArmed || wanted < core.timerArmedFor) core.armTimer(wanted);
    return 0;
  }

  void runDueTimeout() {
    if (!timeoutWanted || *timeoutWanted > std::chrono::steady_clock::now()) return;
    timeoutWanted.reset();
    act(CURL_SOCKET_TIMEOUT, 0);
  }

  // Runs from the executor, never inside libcurl's callback: libcurl must not be called back into there.
  void armTimer(std::chrono::steady_clock::time_point when) {
    timerArmed = true;
    timerArmedFor = when;
    const std::uint64_t generation = ++timerGeneration;
    timer.expires_at(when);
    timer.async_wait([weak = weak_from_this(), generation](const boost::system::error_code& error) {
      auto alive = weak.lock();
      if (error || !alive || generation != alive->timerGeneration) return;
      alive->timerArmed = false;
      if (!alive->timeoutWanted) return;
      if (*alive->timeoutWanted > std::chrono::steady_clock::now()) {
        alive->armTimer(*alive->timeoutWanted);
        return;
      }
      alive->runDueTimeout();
    });
  }

  void arm(curl_socket_t socket, const std::shared_ptr<SocketWatch>& watch) {
    if ((watch->wanted & CURL_POLL_IN) != 0 && !watch->reading) {
      watch->reading = true;
      waitFor(socket, watch, boost::asio::posix::stream_descriptor::wait_read, CURL_CSELECT_IN);
    }
    if ((watch->wanted & CURL_POLL_OUT) != 0 && !watch->writing) {
      watch->writing = true;
      waitFor(socket, watch, boost::asio::posix::stream_descriptor::wait_write, CURL_CSELECT_OUT);
    }
  }

  void waitFor(curl_socket_t socket, const std::shared_ptr<SocketWatch>& watch,
               boost::asio::posix::stream_descriptor::wait_type type, int readiness) {
    watch->descriptor.async_wait(
        type, [weak = weak_from_this(), socket, watch, readiness](const boost::system::error_code& error) {
          (readiness == CURL_CSELECT_IN ? watch->reading : watch->writing) = false;
          if (error || watch->released) return;
          auto alive = weak.lock();
          if (!alive) return;
          alive->act(socket, readiness);
          if (!watch->released) alive->arm(socket, watch);
        });
  }

  void act(curl_socket_t socket, int readiness) {
    if (closing) return;
    int running = 0;
    boundIdleConnections();
    curl_multi_socket_action(multi, socket, readiness, &running);
    endFinishedTransfers();
    if (options.afterEachRound) options.afterEachRound();
  }

  void endFinishedTransfers() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      char* context = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &context);
      const CURLcode code = message->data.result;
      const auto found = transfers.find(reinterpret_cast<MultiTransfer*>(context)->id);
      if (found == transfers.end()) continue;
      std::unique_ptr<MultiTransfer> transfer = std::move(found->second);
      transfers.erase(found);
      const HttpTransferOutcome outcome = outcomeOf(*transfer, code);
      curl_multi_remove_handle(multi, transfer->easy);
      transfer->handler->onFinished(outcome);
    }
  }

  void begin(TransferId id, HttpTransferRequest request, std::shared_ptr<HttpTransferHandler> handler) {
    if (closing) return;
    auto transfer = std::make_unique<MultiTransfer>(id, std::move(request), std::move(handler));
    if (transfer->easy == nullptr) {
      transfer->handler->onFinished(HttpTransferOutcome{.code = CURLE_FAILED_INIT, .errorText = "no transfer handle"});
      return;
    }
    if (const auto& bodyFile = transfer->request.bodyFile) {
      transfer->bodyFile = ::open(bodyFile->path.c_str(), O_RDONLY | O_CLOEXEC);
      if (transfer->bodyFile < 0) {
        const int error = errno;
        transfer->handler->onFinished(HttpTransferOutcome{
            .code = CURLE_READ_ERROR, .systemError = error,
            .errorText = "the request body file " + bodyFile->path.string() + " could not be opened: " + std::strerror(error)});
        return;
      }
    }
    configureTransfer(*transfer);
    curl_easy_setopt(transfer->easy, CURLOPT_SHARE, share);
    if (const CURLMcode added = curl_multi_add_handle(multi, transfer->easy); added != CURLM_OK) {
      transfer->handler->onFinished(HttpTransferOutcome{.code = CURLE_FAILED_INIT, .errorText = curl_multi_strerror(added)});
      return;
    }
    transfers.emplace(id, std::move(transfer));
  }

  void end(TransferId id) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) return;
    boundIdleConnections();
    curl_multi_remove_handle(multi, found->second->easy);
    transfers.erase(found);
  }

  void abortTransfer(TransferId id) {
    const auto found = transfers.find(id);
    if (found == transfers.end()) return;
    std::unique_ptr<MultiTransfer> transfer = std::move(found->second);
    transfers.erase(found);
    HttpTransferOutcome outcome = outcomeOf(*transfer, CURLE_ABORTED_BY_CALLBACK);
    if (outcome.code == CURLE_ABORTED_BY_CALLBACK) outcome.errorText = "the transfer was aborted";
    boundIdleConnections();
    curl_multi_remove_handle(multi, transfer->easy);
    transfer->handler->onFinished(outcome);
  }

  void goOn(TransferId id) {
    const auto found = transfers.find(id);
    if (found == transfers.end() || closing) return;
    // Pieces held back while paused may be delivered from inside this call, and the transfer may end.
    boundIdleConnections();
    curl_easy_pause(found->second->easy, CURLPAUSE_CONT);
    endFinishedTransfers();
    if (options.afterEachRound) options.afterEachRound();
  }
};

HttpMulti::HttpMulti(boost::asio::any_io_executor executor, HttpMultiOptions options)
    : core_(std::make_shared<Core>(executor, std::move(options))) {
  core_->open();
}

HttpMulti::~HttpMulti() { core_->close(); }

HttpMulti::TransferId HttpMulti::start(HttpTransferRequest request, std::shared_ptr<HttpTransferHandler> handler) {
  const TransferId id = core_->nextId++;
  boost::asio::post(core_->serial, [weak = std::weak_ptr(core_), id, request = std::move(request), handler = std::move(handler)]() mutable {
    if (auto core = weak.lock()) core->begin(id, std::move(request), std::move(handler));
  });
  return id;
}

void HttpMulti::resume(TransferId transfer) {
  boost::asio::post(core_->serial, [weak = std::weak_ptr(core_), transfer] {
    if (auto core = weak.lock()) core->goOn(transfer);
  });
}

void HttpMulti::cancel(TransferId transfer) {
  boost::asio::post(core_->serial, [weak = std::weak_ptr(core_), transfer] {
    if (auto core = weak.lock()) core->end(transfer);
  });
}

void HttpMulti::abort(TransferId transfer) {
  boost::asio::post(core_->serial, [weak = std::weak_ptr(core_), transfer] {
    if (auto core = weak.lock()) core->abortTransfer(transfer);
  });
}

const boost::asio::any_io_executor& HttpMulti::executor() const { return core_->serial; }

std::string httpHeaderLine(std::string_view name, std::string_view value) {
  std::string line(name);
  if (value.empty()) return line + ";";
  line += ": ";
  line += value;
  return line;
}

}  // namespace platform::http
