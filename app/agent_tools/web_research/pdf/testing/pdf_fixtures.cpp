#include "app/agent_tools/web_research/pdf/testing/pdf_fixtures.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>

#include <algorithm>

namespace wayfern::testing {
namespace {

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void drawGrayPicture(cairo_t* cairo) {
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
  auto* pixels = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64 * 4; ++x) pixels[y * stride + x] = static_cast<unsigned char>((x + y) % 256);
  }
  cairo_surface_mark_dirty(picture);
  cairo_save(cairo);
  cairo_translate(cairo, 72, 72);
  cairo_scale(cairo, 4, 4);
  cairo_set_source_surface(cairo, picture, 0, 0);
  cairo_paint(cairo);
  cairo_restore(cairo);
  cairo_surface_destroy(picture);
}

}  // namespace

std::string drawnPDF(const std::vector<DrawnPDFPage>& pages, const std::string& title) {
  std::string bytes;
  const auto first = pages.empty() ? DrawnPDFPage{} : pages.front();
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, &bytes, first.width, first.height);
  if (!title.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_t* cairo = cairo_create(surface);
  for (const auto& page : pages) {
    cairo_pdf_surface_set_size(surface, page.width, page.height);
    cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cairo, 14);
    cairo_set_source_rgb(cairo, 0, 0, 0);
    double y = 60;
    for (const auto& line : page.textLines) {
      cairo_move_to(cairo, 50, y);
      cairo_show_text(cairo, line.c_str());
      y += 24;
    }
    if (page.grayPicture) drawGrayPicture(cairo);
    double linkY = page.height - 100;
    for (const auto& uri : page.linkURIs) {
      const auto attributes = fmt::format("uri='{}' rect=[50 {} 200 20]", uri, linkY);
      cairo_tag_begin(cairo, CAIRO_TAG_LINK, attributes.c_str());
      cairo_tag_end(cairo, CAIRO_TAG_LINK);
      linkY += 30;
    }
    cairo_show_page(cairo);
  }
  cairo_destroy(cairo);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return bytes;
}

std::string writtenPDF(const WrittenPDF& file) {
  // Objects: 1 catalog, 2 page tree, 3 font, 4 shared content, 5 encryption (when asked), then pages.
  const std::int64_t firstPage = 6;
  std::vector<std::string> objects;
  std::string kids;
  for (std::int64_t page = 0; page < file.pageCount; ++page) kids += fmt::format("{} 0 R ", firstPage + page);
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back(fmt::format("<< /Type /Pages /Count {} /Kids [{}] >>", file.pageCount, kids));
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // Small type on a tight leading, so that thousands of characters stay inside the page.
  std::string content;
  if (!file.pageText.empty()) {
    content = "BT /F1 3 Tf 3.6 TL 50 750 Td";
    for (std::size_t start = 0; start <= file.pageText.size();) {
      const auto end = std::min(file.pageText.find('\n', start), file.pageText.size());
      content += fmt::format(" ({}) Tj T*", file.pageText.substr(start, end - start));
      start = end + 1;
    }
    content += " ET";
  }
  objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size() + 1, content));
  objects.push_back(
      "<< /Filter /Standard /V 1 /R 2 /P -4 /O <0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef>"
      " /U <fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210> >>");
  for (std::int64_t page = 0; page < file.pageCount; ++page) {
    objects.push_back(fmt::format(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Rotate {} /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 4 0 R >>",
        file.width, file.height, file.rotate));
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", index + 1, objects[index]);
  }
  const std::size_t xref = pdf.size();
  pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  for (const auto offset : offsets) pdf += fmt::format("{:010} 00000 n \n", offset);
  const std::string encryption =
      file.needsPassword ? " /Encrypt 5 0 R /ID [<00112233445566778899aabbccddeeff> <00112233445566778899aabbccddeeff>]"
                         : "";
  pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R{} >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, encryption,
                     xref);
  return pdf;
}

}  // namespace wayfern::testing
