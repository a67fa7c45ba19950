// A 2 MB HTML page read into its content: character set scan, marking, parse and walk. Baseline: a bare
// parse of the same bytes by the same HTML5 parser with its own allocator and its own clean-up, the
// floor of any read of the page: the goal is on what the reader's passes cost beyond it (beyond_parse_us,
// the difference of the medians).
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <stop_token>
#include <string>

#include <fmt/format.h>

#include "app/agent_tools/web_research/html/macos_web_research_html_reader.hpp"
#include "bench/short_run.hpp"
#include "bench/side_by_side.hpp"

namespace wayfern::bench {
namespace {

constexpr std::size_t kPageBytes = 2'000'000;

// An article page as sites write them: a head with metadata and JSON-LD, navigation lists, sections
// of paragraphs with inline markup and links, figures and a table now and then.
std::string articlePage() {
  std::string page =
      "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>A long article</title>"
      "<meta property=\"article:published_time\" content=\"2026-01-02T03:04:05Z\">"
      "<meta property=\"og:image\" content=\"/images/cover.jpg\"><link rel=\"stylesheet\" href=\"/s.css\">"
      "<style>body{margin:0}</style><script type=\"application/ld+json\">{\"@type\": \"Article\"}</script>"
      "</head><body><nav><ul>";
  for (int item = 0; item < 40; ++item) page += fmt::format("<li><a href=\"/section/{0}\">Section {0}</a></li>", item);
  page += "</ul></nav><main><article>";
  for (int section = 0; page.size() < kPageBytes; ++section) {
    page += fmt::format("<section id=\"s{0}\"><h2>Part {0}</h2>", section);
    for (int paragraph = 0; paragraph < 6; ++paragraph) {
      page += fmt::format(
          "<p class=\"body-text\">Paragraph {0} of part {1} says <em>something</em> about the subject, with "
          "<a href=\"/notes/{1}-{0}.html\" title=\"note\">a note</a> and <strong>a stressed phrase</strong>, "
          "then goes on for a while in plain words to make the line long enough to be read.</p>\n",
          paragraph, section);
    }
    page += fmt::format("<figure><img src=\"/images/{0}.png\" alt=\"Figure {0}\"><figcaption>Figure {0}</figcaption></figure>",
                        section);
    if (section % 5 == 0) {
      page += "<table><thead><tr><th>Name</th><th colspan=\"2\">Value</th></tr></thead><tbody>";
      for (int row = 0; row < 8; ++row) page += fmt::format("<tr><td>row {0}</td><td>{0}</td><td>{1}</td></tr>", row, row * 3);
      page += "</tbody></table>";
    }
    page += "</section>\n";
  }
  page += "</article></main></body></html>";
  return page;
}

void HtmlReaderOfATwoMegabytePageAgainstABareGumboParse(benchmark::State& state) {
  const std::string page = articlePage();
  std::size_t lines = 0;
  timeSideBySide(
      state,
      [&] {
        std::stop_source running;
        auto content = MacOSWebResearchHTMLReader::read(page, "https://docs.test/article.html", std::nullopt,
                                                        running.get_token());
        if (!content) state.SkipWithError("the page was not read");
        else lines = content->lines.size();
      },
      [&] {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
        benchmark::DoNotOptimize(output->root);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
      });
  state.counters["beyond_parse_us"] = state.counters["figure_us"].value - state.counters["baseline_us"].value;
  state.counters["page_bytes"] = static_cast<double>(page.size());
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(HtmlReaderOfATwoMegabytePageAgainstABareGumboParse)
    ->Iterations(wayfern::bench::measuredOrShort(21))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wayfern::bench
