#pragma once
// The provider's side of a file chooser's upload. Every request is one extension call on the chooser's connection,
// addressed to the tab's top-level target, sent one after another on the calling thread. The chosen files' paths reach
// the page's input only; no result or failure carries them. A file can still be swapped between its
// re-read and the browser opening it; which chooser ids are active is the service's to keep.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "browser_provider/approvals/upload/browser_file_chooser_binding.hpp"
#include "browser_provider/approvals/upload/browser_program_resolved_upload_file.hpp"
#include "browser_provider/page_state/browser_program_invocation_context.hpp"
#include "browser_provider/transport/broker_client/browser_connection.hpp"
#include "browser_provider/values/failure/browser_program_failure.hpp"
#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

// The connection of the chooser's target and the broker client it sends through.
struct FileChooserConnection {
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection;
  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> broker;
};

using FileChooserDeadline = CorvaneZurireviBrowserConnection::Deadline;

// The most files one upload sets.
inline constexpr std::size_t kFileChooserUploadFilesMaximum = 32;

std::expected<void, BrowserProgramFailure> checkFileChooserTabLive(const FileChooserConnection& road,
                                                                   const BrowserFileChooserBinding& binding,
                                                                   FileChooserDeadline deadline);
std::expected<BrowserPageMainFrame, BrowserProgramFailure> readFileChooserMainFrame(
    const FileChooserConnection& road, const BrowserFileChooserBinding& binding, FileChooserDeadline deadline);
// Whether the bound node, a file input, has a "multiple" attribute.
std::expected<bool, BrowserProgramFailure> describeFileChooserInput(const FileChooserConnection& road,
                                                                    const BrowserFileChooserBinding& binding,
                                                                    FileChooserDeadline deadline);
// The tab still listed, its main frame still the bound document, the node still a file input with the bound multiple
// flag; the flag. Changes nothing.
std::expected<bool, BrowserProgramFailure> revalidateFileChooserBinding(const FileChooserConnection& road,
                                                                        const BrowserFileChooserBinding& binding,
                                                                        FileChooserDeadline deadline);

// Sets `files` on the bound input once they and the binding passed their checks again, and releases the chooser's
// debugger lease whatever happened; the result object. Without a deadline it has 10 seconds.
std::expected<BrowserProgramJSONValue, BrowserProgramFailure> uploadFilesToFileInput(
    const FileChooserConnection& road, const BrowserFileChooserBinding& binding,
    const std::vector<BrowserProgramResolvedUploadFile>& files, std::string_view operationDigest,
    BrowserProgramInvocationContext& invocation, std::optional<FileChooserDeadline> deadline = std::nullopt);

}  // namespace browser_provider
