// A 100-page text PDF read by the web research PDF reader: opened, every page's text split into lines
// under its marker, its link annotations read and checked. Baseline: the same file opened by the PDF
// library and every page's text extracted in the same layout, nothing else, so the ratio is what the
// lines, the limits and the second parse for the links cost beyond the library's own text extraction.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include <poppler-document.h>
#include <poppler-page.h>

#include "app/agent_tools/web_research/pdf/macos_web_research_pdf_reader.hpp"
#include "app/agent_tools/web_research/pdf/testing/pdf_fixtures.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace wayfern::bench {
namespace {

// 100 Letter pages of 30 lines of running text each, and one web link a page.
std::string hundredTextPages() {
  std::vector<testing::DrawnPDFPage> pages(100);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    for (int line = 0; line < 30; ++line) {
      pages[page].textLines.push_back(
          fmt::format("Page {} line {}: the quarterly figures rose by {} percent over the year before.", page + 1,
                      line + 1, (page * 7 + line) % 40));
    }
    pages[page].linkURIs.push_back(fmt::format("https://example.org/sources/{}", page));
  }
  return testing::drawnPDF(pages, "Quarterly figures");
}

void HundredPageTextPDFReadAgainstPopplersBareText(benchmark::State& state) {
  const std::string pdf = hundredTextPages();
  std::size_t lines = 0;
  timeSideBySide(
      state,
      [&] {
        const auto reading = MacOSWebResearchPDFReader::read(pdf, {});
        if (!reading || reading->pageCount != 100 || reading->links.size() != 100) {
          state.SkipWithError("the PDF was not read whole");
          return;
        }
        lines = reading->lines.size();
      },
      [&] {
        const std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
        std::size_t bytes = 0;
        for (int index = 0; index < document->pages(); ++index) {
          const std::unique_ptr<poppler::page> page(document->create_page(index));
          bytes += page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8().size();
        }
        benchmark::DoNotOptimize(bytes);
      });
  state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(HundredPageTextPDFReadAgainstPopplersBareText)
    ->Iterations(wayfern::bench::measuredOrShort(11))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wayfern::bench
