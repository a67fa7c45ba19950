// Any bytes as the browser provider's MCP input: the server reads them as its client's lines until they
// end (the envelope, the dispatch, initialize, the "run_browser" arguments and the call's "_meta"), and a
// program it runs puts a form before the user when its code names one ("approve", "upload" or "setup"),
// answered by any line whose id is "form-1". Nothing may crash, and every line the server writes is a
// JSON-RPC 2.0 object.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "browser_provider/approvals/action_approval/approval_test_values.hpp"
#include "browser_provider/approvals/connection_setup/connection_setup_test_values.hpp"
#include "browser_provider/approvals/upload/browser_upload_test_support.hpp"
#include "browser_provider/mcp/browser_program_form_requests.hpp"
#include "browser_provider/mcp/browser_program_mcp_server.hpp"
#include "foundation/files/unique_descriptor.hpp"
#include "foundation/files/write_all.hpp"

namespace {

using namespace browser_provider;

[[noreturn]] void violated(const char* property, std::string_view input) {
  std::fprintf(stderr, "%s\ninput: %.*s\n", property, static_cast<int>(input.size()), input.data());
  std::abort();
}

class FormAskingRunner final : public BrowserProgramRunner {
 public:
  FormAskingRunner(BrowserProgramMCPServer*& server, const BrowserFileAuthorizations& authorizations)
      : server_(server), authorizations_(authorizations) {}

  std::expected<BrowserProgramRunResult, BrowserProgramFailure> run(std::string_view code,
                                                                    const BrowserProgramToolCallContext&,
                                                                    const BrowserProgramRunHandlers& handlers) override {
    if (auto cancelled = handlers.isCancelled(); !cancelled || *cancelled) return BrowserProgramRunResult{{}, {}};
    // Under a fixed id, so an input line can answer it.
    const BrowserProgramFormAsking ask = [this](std::string, BrowserProgramJSONValue params) {
      return server_->askForm(foundation::Json(std::int64_t{1}), "form-1", std::move(params));
    };
    if (code.find("approve") != std::string_view::npos) {
      const auto request = BrowserProgramActionApprovalRequest::makeNavigate(
          approval_testing::testTarget(), "https://example.test/next", approval_testing::targetArguments(), "subcall-1");
      if (!request) std::abort();
      if (auto outcome = requestActionApproval(ask, *request); !outcome) return std::unexpected(outcome.error());
    }
    if (code.find("upload") != std::string_view::npos) {
      auto outcome = requestFileResolution(ask, upload_testing::resolutionRequest(true), authorizations_);
      if (!outcome) return std::unexpected(outcome.error());
    }
    if (code.find("setup") != std::string_view::npos) {
      const auto request =
          setup_testing::setupRequest(BrowserProgramConnectionSetupTargetScope::sourceChrome, true);
      if (auto outcome = requestConnectionSetup(ask, request); !outcome) return std::unexpected(outcome.error());
    }
    return BrowserProgramRunResult{foundation::Json(std::string(code)), {}};
  }

 private:
  BrowserProgramMCPServer*& server_;
  const BrowserFileAuthorizations& authorizations_;
};

foundation::UniqueDescriptor memoryFile(const char* name) {
  foundation::UniqueDescriptor file(::memfd_create(name, MFD_CLOEXEC));
  if (!file.isOpen()) std::abort();
  return file;
}

std::string contentsOf(int descriptor) {
  std::string contents;
  ::lseek(descriptor, 0, SEEK_SET);
  char buffer[65'536];
  for (::ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
    contents.append(buffer, static_cast<std::size_t>(count));
  }
  return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto input = memoryFile("mcp-input");
  const auto output = memoryFile("mcp-output");
  if (!foundation::writeAll(input.get(), bytes)) std::abort();
  ::lseek(input.get(), 0, SEEK_SET);
  auto stdio = BrowserProgramMCPStdio::make(input.get(), output.get());
  if (!stdio) std::abort();
  // No authorization records: an upload form's accepted answer is refused, as one for a stale record.
  const BrowserFileAuthorizations authorizations(std::filesystem::path("/nonexistent/corvane-talvo"),
                                                 [] { return upload_testing::kNow; });
  BrowserProgramMCPServer* server = nullptr;
  FormAskingRunner runner(server, authorizations);
  BrowserProgramMCPServer serving(**stdio, runner, authorizations);
  server = &serving;
  (void)serving.run();
  const std::string written = contentsOf(output.get());
  for (std::size_t start = 0; start < written.size();) {
    const std::size_t end = written.find('\n', start);
    if (end == std::string::npos) violated("the server wrote a line without its line feed", bytes);
    const auto message = decodeBrowserProgramJSON(std::string_view(written).substr(start, end - start));
    const std::string* version = message ? message->findString("jsonrpc") : nullptr;
    if (version == nullptr || *version != "2.0") violated("the server wrote a line that is no JSON-RPC 2.0 object", bytes);
    start = end + 1;
  }
  return 0;
}
