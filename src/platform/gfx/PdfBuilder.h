#pragma once
// Makes a new PDF, page by page. A page can show a page of another PDF (its contents and chosen
// annotations, copied as they are: vector, fonts and text intact), and then whatever is drawn through the
// page's context on top. Each page keeps the source page's media box, crop box and /Rotate, so the user
// space of the context is the source page's own PDF user space.
//
// Used by one thread at a time. Source documents are read only during beginPage(); the caller makes sure
// nobody else uses them then (the main thread for the live document, the reader's lock for a reader).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/gfx/Context.h"
#include "platform/gfx/Rect.h"

namespace gfx {

class PdfBuilder {
 public:
  // The name the new file gives as its Producer and Creator unless told otherwise.
  static constexpr const char* kProductName = "RAV Avidir";

  struct SourcePage {
    pdf_document* document = nullptr;
    pdf_obj* page = nullptr;                // the page dictionary
    std::vector<pdf_obj*> annotations;      // annotation dictionaries drawn over the contents, in this order
  };

  PdfBuilder();
  ~PdfBuilder();
  PdfBuilder(const PdfBuilder&) = delete;
  PdfBuilder& operator=(const PdfBuilder&) = delete;

  // An entry of the document information dictionary ("Title", "Subject", "Keywords", "Creator", "Producer"
  // or any other key). An empty value is written as an empty string.
  void setInfo(const std::string& key, const std::string& value);

  // Starts a page showing `source`, and returns the context that draws on top of it (valid until the page
  // ends). Annotations without a normal appearance stream are left out.
  Context& beginPage(const SourcePage& source);
  // Starts an empty page.
  Context& beginPage(const Rect& mediaBox, int rotation = 0);
  // Ends the current page (finishing its context) and adds it to the document.
  void endPage();

  int pageCount() const;
  // Ends the current page if one is open, cuts embedded fonts down to the glyphs shown, and writes the file.
  std::vector<std::uint8_t> finish();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gfx
