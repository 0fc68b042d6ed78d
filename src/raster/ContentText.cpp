/*
 * Gives a page's content as one text, taken from a single stream or joined from several, and views
 * whichever storage holds it.
 */
#include "raster/ContentText.h"

#include "raster/PageObjectReads.h"

namespace raster {

std::string_view ContentText::view() const {
  if (const fz_buffer* buffer = decoded_.get()) return {reinterpret_cast<const char*>(buffer->data), buffer->len};
  return joined_;
}

namespace UnhintedCoverage {

ContentText contentText(const pdf::Reader& reader, int pageIndex) {
  const PageContentStreams streams = pageContentStreams(reader, pageIndex);
  if (streams.form == PageContentStreams::Form::stream) {
    return contentStreamText(reader, streams.objectNumbers.front()).value_or(ContentText());
  }
  std::string joined;
  for (int number : streams.objectNumbers) {
    if (auto part = contentStreamText(reader, number)) joined += part->view();
    // Keeps the last token of one stream apart from the first of the next, "1" and "0" not
    // becoming "10".
    joined += '\n';
  }
  return ContentText(std::move(joined));
}

}  // namespace UnhintedCoverage
}  // namespace raster
