#pragma once
// Local files named in a conversation: a path as the page wrote it (perhaps with ":line" or
// ":line:column" after it) resolved to the file it means, and the "corvane-talvo-local-file" scheme
// serving the 64-pixel icon of any existing path at "corvane-talvo-local-file://icon/<path token>".
// Never a file's contents. Main thread.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversation/desktop_services/file_access/conversation_scheme_response.hpp"
#include "app/conversation/attachment_values/macos_conversation_local_file_access_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(MacOSConversationLocalFileKind, file, folder);

class MacOSConversationLocalFileAccess {
 public:
  static constexpr std::string_view kScheme = "corvane-talvo-local-file";
  static constexpr std::string_view kErrorDomain = "CorvaneTalvoLocalFile";
  static constexpr int kIconSide = 64;
  static constexpr std::size_t kMaximumIconBytes = 524'288;
  static constexpr std::size_t kMaximumPathCharacters = 8'192;

  struct ResolvedFile {
    std::filesystem::path path;  // symbolic links resolved
    MacOSConversationLocalFileKind kind = MacOSConversationLocalFileKind::file;
  };

  // The path itself, then, when it ends in ":digits" or ":digits:digits", the path without that suffix.
  static std::vector<std::string> pathCandidates(std::string_view path);
  std::expected<ResolvedFile, MacOSConversationLocalFileAccessFailure> resolve(std::string_view path) const;
  std::expected<ConversationSchemeResponse, MacOSConversationLocalFileAccessFailure> loadIcon(
      std::string_view url) const;
  static int errorCode(const MacOSConversationLocalFileAccessFailure& failure);
};

}  // namespace wayfern
