/*
 * Wraps a font in a one-page PDF, as /F1 of the form's default resources, and for
 * registeredDocument also opens it and registers the font before handing the document back.
 */
#include "FontFixtures.h"

#include "FixturePdf.h"
#include "forms/EmbeddedFontCollection.h"

namespace formstest {

core::Bytes documentBytes(const std::string& descriptorName, const core::Bytes& font) {
  FixturePdf pdf;
  return onePageDocument(pdf, "/F1 " + ref(addTrueTypeFont(pdf, {"", descriptorName, {{"FontFile2", font}}})));
}

std::shared_ptr<pdf::Document> registeredDocument(const std::string& descriptorName, const core::Bytes& font) {
  auto document = openDocument(documentBytes(descriptorName, font));
  forms::DocumentFont::registerEmbeddedFonts(*document);
  return document;
}

}  // namespace formstest
