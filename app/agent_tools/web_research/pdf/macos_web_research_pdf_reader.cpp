#include "app/agent_tools/web_research/pdf/macos_web_research_pdf_reader.hpp"

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "app/agent_tools/web_research/pdf/pdf_link_annotations.hpp"
#include "app/agent_tools/web_research/pdf/pdf_page_lines.hpp"
#include "platform/image_codec/captured_image.hpp"
#include "platform/image_codec/image_file_encoding.hpp"

namespace wayfern {

struct MacOSWebResearchPDFDocument::Parsed {
  std::string bytes;  // the library reads from these for as long as the document lives
  std::unique_ptr<poppler::document> document;
};

MacOSWebResearchPDFDocument::MacOSWebResearchPDFDocument(std::unique_ptr<Parsed> parsed) : parsed_(std::move(parsed)) {}
MacOSWebResearchPDFDocument::MacOSWebResearchPDFDocument(MacOSWebResearchPDFDocument&&) noexcept = default;
MacOSWebResearchPDFDocument& MacOSWebResearchPDFDocument::operator=(MacOSWebResearchPDFDocument&&) noexcept = default;
MacOSWebResearchPDFDocument::~MacOSWebResearchPDFDocument() = default;

std::int64_t MacOSWebResearchPDFDocument::pageCount() const { return parsed_->document->pages(); }

namespace {

// The library prints every complaint about a damaged file to standard error; web documents are often
// damaged, and the reader reports what matters as its failures.
void ignorePopplerMessage(const std::string&, void*) {}

void silencePopplerOnce() {
  static std::once_flag silenced;
  std::call_once(silenced, [] { poppler::set_debug_error_function(ignorePopplerMessage, nullptr); });
}

void endIfCancelled(const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) {
    throw boost::system::system_error(boost::asio::error::operation_aborted);
  }
}

std::string utf8Text(const poppler::ustring& text) {
  const auto bytes = text.to_utf8();
  return std::string(bytes.begin(), bytes.end());
}

// The page's text without what the library appends after it: the line feeds closing its last paragraph
// and the form feed it separates pages with. They are no text of the page, and would read as empty lines.
std::string pageText(const poppler::page& page) {
  auto text = utf8Text(page.text(poppler::rectf(), poppler::page::non_raw_non_physical_layout));
  if (text.ends_with('\f')) {
    text.pop_back();
    while (text.ends_with('\n')) text.pop_back();
  }
  return text;
}

WebResearchFailure failure(WebResearchFailure::Case kind) { return WebResearchFailure::plain(kind); }

}  // namespace

std::expected<MacOSWebResearchPDFDocument, WebResearchFailure> MacOSWebResearchPDFReader::open(std::string_view bytes) {
  silencePopplerOnce();
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(failure(WebResearchFailure::Case::invalidPDF));
  }
  auto parsed = std::make_unique<MacOSWebResearchPDFDocument::Parsed>();
  parsed->bytes.assign(bytes);
  parsed->document.reset(
      poppler::document::load_from_raw_data(parsed->bytes.data(), static_cast<int>(parsed->bytes.size())));
  if (!parsed->document) return std::unexpected(failure(WebResearchFailure::Case::invalidPDF));
  if (parsed->document->is_locked()) return std::unexpected(failure(WebResearchFailure::Case::pdfLocked));
  if (parsed->document->pages() < 1) return std::unexpected(failure(WebResearchFailure::Case::invalidPDF));
  return MacOSWebResearchPDFDocument(std::move(parsed));
}

std::expected<MacOSWebResearchPDFReader::Reading, WebResearchFailure> MacOSWebResearchPDFReader::read(
    std::string_view bytes, const std::stop_token& cancellation) {
  auto opened = open(bytes);
  if (!opened) return std::unexpected(opened.error());
  const auto& document = *opened->parsed().document;
  Reading reading;
  reading.pageCount = opened->pageCount();
  if (reading.pageCount > kMaximumPages) return std::unexpected(failure(WebResearchFailure::Case::documentTooComplex));
  const auto annotations = PDFLinkAnnotations::open(opened->parsed().bytes);
  std::int64_t textBytes = 0;
  for (std::int64_t index = 0; index < reading.pageCount; ++index) {
    endIfCancelled(cancellation);
    const std::unique_ptr<poppler::page> page(document.create_page(static_cast<int>(index)));
    if (!page) return std::unexpected(failure(WebResearchFailure::Case::invalidPDF));
    const auto text = pageText(*page);
    textBytes += static_cast<std::int64_t>(text.size());
    if (textBytes > kMaximumTextBytes) return std::unexpected(failure(WebResearchFailure::Case::documentTooComplex));
    if (!appendPDFPageTextLines(reading.lines, index, text)) reading.pagesWithoutText.push_back(index);
    if (!annotations) continue;
    for (auto& url : annotations->urlsOfPage(index)) {
      if (!isShownPDFLinkURL(url)) continue;
      reading.links.push_back({static_cast<std::int64_t>(reading.links.size()), pdfLinkLabel(index), std::move(url)});
      reading.lines.push_back(pdfLinkLine(reading.links.back(), index));
    }
  }
  reading.title = utf8Text(document.get_title());
  return reading;
}

std::expected<std::string, WebResearchFailure> MacOSWebResearchPDFReader::renderPage(
    std::string_view bytes, std::int64_t pageIndex, const std::stop_token& cancellation) {
  auto opened = open(bytes);
  if (!opened) return std::unexpected(opened.error());
  if (pageIndex < 0 || pageIndex >= opened->pageCount()) {
    return std::unexpected(failure(WebResearchFailure::Case::invalidPage));
  }
  const std::unique_ptr<poppler::page> page(opened->parsed().document->create_page(static_cast<int>(pageIndex)));
  if (!page) return std::unexpected(failure(WebResearchFailure::Case::invalidPage));
  endIfCancelled(cancellation);
  const auto box = page->page_rect(poppler::media_box);
  double width = box.width();
  double height = box.height();
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
    return std::unexpected(failure(WebResearchFailure::Case::renderingFailed));
  }
  const auto orientation = page->orientation();
  if (orientation == poppler::page::landscape || orientation == poppler::page::seascape) std::swap(width, height);
  const double scale = std::min(kMaximumRenderedSide / std::max(width, height), kMaximumRenderScale);
  const int pixelWidth = std::max(1, static_cast<int>(std::ceil(width * scale)));
  const int pixelHeight = std::max(1, static_cast<int>(std::ceil(height * scale)));

  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  renderer.set_image_format(poppler::image::format_argb32);
  renderer.set_paper_color(0xFFFFFFFF);
  const auto rendered = renderer.render_page(page.get(), 72.0 * scale, 72.0 * scale, 0, 0, pixelWidth, pixelHeight);
  if (!rendered.is_valid() || rendered.width() != pixelWidth || rendered.height() != pixelHeight) {
    return std::unexpected(failure(WebResearchFailure::Case::renderingFailed));
  }
  // Premultiplied ARGB words on opaque white: blue, green, red and a full alpha byte in memory.
  CapturedImage image{static_cast<std::uint32_t>(pixelWidth), static_cast<std::uint32_t>(pixelHeight),
                      static_cast<std::size_t>(rendered.bytes_per_row()), CapturedImagePixelLayout::bgrx, {}};
  const char* pixels = rendered.const_data();
  image.bytes.assign(pixels, pixels + image.bytesPerRow * image.height);
  const auto png = encodePngFile(image);
  if (!png) return std::unexpected(failure(WebResearchFailure::Case::renderingFailed));
  return std::string(png->begin(), png->end());
}

}  // namespace wayfern
