#pragma once
// For tests: mousepad, a Debian editor, started on the session's display with a one-line document of
// the session's directory (its error output closed, so that its warnings cannot fill the pipe).
#include <expected>
#include <fstream>
#include <string>

#include "platform/child_process.hpp"
#include "platform/desktop/testing/desktop_session.hpp"

namespace wayfern::testing {

inline std::expected<platform::ChildProcess, std::string> startDocumentEditor(platform::testing::DesktopSession& session) {
  const auto document = session.directory() / "notes.txt";
  { std::ofstream(document) << "a line\n"; }
  auto child = platform::ChildProcess::spawn(platform::ExecutableFile("/usr/bin/mousepad"), {document.string()},
                                             session.clientEnvironment(), platform::ProcessGroup::own);
  if (!child) return std::unexpected(child.error().describe());
  child->closeStandardError();
  return std::move(*child);
}

}  // namespace wayfern::testing
