#include "browser_provider/runtime/prelude/browser_program_script.hpp"

#include "browser_provider/runtime/prelude/browser_program_prelude_text.hpp"

namespace browser_provider {

std::string makeBrowserProgramScript(std::string_view programSource) {
  const auto prelude = browserProgramPreludeText();
  const auto head = browserProgramResultWrapperHead();
  const auto tail = browserProgramResultWrapperTail();
  const auto limit = std::to_string(kProgramDisplayCharacters);
  std::string script;
  script.reserve(prelude.size() + programSource.size() + head.size() + limit.size() + tail.size());
  script.append(prelude).append(programSource).append(head).append(limit).append(tail);
  return script;
}

}  // namespace browser_provider
