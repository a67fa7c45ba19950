// Arbitrary bytes through the web research PDF reader. Any input must give a reading or a failure,
// never a crash or a hang; a reading must be whole: a marker opening every page in order, every line
// on a page of the document, link ids counting from 0, the pages without text ascending. Drawing a page
// costs a hundred times a reading, so only one input in sixteen (by its length) has its first page drawn.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/agent_tools/web_research/pdf/macos_web_research_pdf_reader.hpp"

namespace {

[[noreturn]] void violated(const char* property) {
  std::fprintf(stderr, "%s\n", property);
  std::abort();
}

void checkReading(const wayfern::MacOSWebResearchPDFReader::Reading& reading) {
  if (reading.pageCount < 1 || reading.pageCount > wayfern::MacOSWebResearchPDFReader::kMaximumPages) {
    violated("a page count outside 1 to 2,000");
  }
  std::int64_t markers = 0;
  std::int64_t page = -1;
  for (const auto& line : reading.lines) {
    if (!line.pageIndex || *line.pageIndex < 0 || *line.pageIndex >= reading.pageCount) violated("a line off the pages");
    if (*line.pageIndex < page) violated("lines out of page order");
    if (*line.pageIndex != page) {
      if (!line.text.starts_with("[PDF page ")) violated("a page that does not open with its marker");
      ++markers;
      page = *line.pageIndex;
    }
  }
  if (markers != reading.pageCount) violated("a page without its lines");
  for (std::size_t index = 0; index < reading.links.size(); ++index) {
    if (reading.links[index].id != static_cast<std::int64_t>(index)) violated("link ids that do not count from 0");
  }
  for (std::size_t index = 1; index < reading.pagesWithoutText.size(); ++index) {
    if (reading.pagesWithoutText[index] <= reading.pagesWithoutText[index - 1]) violated("pages without text unsorted");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto reading = wayfern::MacOSWebResearchPDFReader::read(input, {});
  if (reading) checkReading(*reading);
  if (size % 16 == 0) {
    const auto png = wayfern::MacOSWebResearchPDFReader::renderPage(input, 0, {});
    if (png && !png->starts_with("\x89PNG")) violated("a page drawn to something other than a PNG");
  }
  return 0;
}
