// Loading and validating the packaged model catalog, and projecting a history page of 100 threads into
// rows, each against Boost.JSON's plain parse of the same bytes. The goal: at most three times the
// plain parse.
#include <benchmark/benchmark.h>
#include <boost/json/parse.hpp>

#include <cstdlib>
#include <string>

#include "app/model_catalog/corvane_model_catalog.hpp"
#include "app/model_catalog/corvane_model_info_catalog.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection.hpp"
#include "bench/side_by_side.hpp"
#include "foundation/files/bounded_file_read.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/build_paths.hpp"

namespace {

const std::string& packagedCatalog() {
  static const std::string bytes =
      foundation::readRegularFile(foundation::testing::buildPath("CORVANE_MODEL_CATALOG_RESOURCE"), 1 << 20)
          .value()
          .bytes;
  return bytes;
}

// A "thread/list" result of 100 threads, as the runtime sends them.
const std::string& historyPage() {
  static const std::string page = [] {
    std::string text = R"({"data":[)";
    for (int index = 0; index < 100; ++index) {
      if (index > 0) text += ',';
      text += R"({"id":"thr_)" + std::to_string(100000 + index) +
              R"(","name":"Refactor the parser of module )" + std::to_string(index) +
              R"(","cwd":"/home/user/.local/share/Corvane Talvo/AgentWorkspaces/com.example.Editor/0c4d6a1e-2b3f-4a5b-8c9d-)" +
              std::to_string(100000000000 + index) +
              R"(","preview":"Please look at the failing tests in src/parser and explain why the caf\u00e9 case breaks",)"
              R"("recencyAt":)" + std::to_string(1765000000 + index) + R"(,"updatedAt":1765000000,"createdAt":1764000000,)"
              R"("status":{"type":"active","activeFlags":["waitingOnApproval"]},"source":"vscode","ephemeral":false,)"
              R"("modelProvider":"corvane","gitInfo":{"branch":"main","sha":"0123456789abcdef"}})";
    }
    return text + R"(],"nextCursor":"cursor-2"})";
  }();
  return page;
}

void plainParseOf(const std::string& bytes) { benchmark::DoNotOptimize(boost::json::parse(bytes)); }

// What the catalog service does before it offers the catalog: read and validate; against the plain parse.
void LoadValidateCatalogAgainstPlainParse(benchmark::State& state) {
  const std::string& bytes = packagedCatalog();
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto catalog = wayfern::CorvaneModelInfoCatalog::decode(bytes);
        if (!catalog || !catalog->validate()) std::abort();  // the packaged catalog validates
        benchmark::DoNotOptimize(catalog);
      },
      [&] { plainParseOf(bytes); });
}

// The same, then projected into routes with their revision fingerprint (not part of the goal's wording).
void LoadValidateProjectCatalogAgainstPlainParse(benchmark::State& state) {
  const std::string& bytes = packagedCatalog();
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto catalog = wayfern::CorvaneModelInfoCatalog::decode(bytes);
        if (!catalog || !catalog->validate()) std::abort();
        auto projected = catalog->project({"deepseek-flash", "nlm-6-astra"});
        benchmark::DoNotOptimize(projected);
      },
      [&] { plainParseOf(bytes); });
}

// The project's own reader alone, to tell its share from the catalog's rules.
void ReadJsonCatalogAgainstPlainParse(benchmark::State& state) {
  const std::string& bytes = packagedCatalog();
  wayfern::bench::timeSideBySide(state, [&] { benchmark::DoNotOptimize(foundation::readJson(bytes)); }, [&] { plainParseOf(bytes); });
}

void ProjectHistoryRowsAgainstPlainParse(benchmark::State& state) {
  const std::string& bytes = historyPage();
  wayfern::bench::timeSideBySide(
      state,
      [&] {
        auto json = foundation::readJson(bytes);
        auto page = wayfern::ConversationHistoryProjection::projectPage(*json);
        if (!page || page->entries.size() != 100) std::abort();  // the page projects
        benchmark::DoNotOptimize(page);
      },
      [&] { plainParseOf(bytes); });
}

}  // namespace

BENCHMARK(LoadValidateCatalogAgainstPlainParse);
BENCHMARK(LoadValidateProjectCatalogAgainstPlainParse);
BENCHMARK(ReadJsonCatalogAgainstPlainParse);
BENCHMARK(ProjectHistoryRowsAgainstPlainParse);
