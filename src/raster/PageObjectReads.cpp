/*
 * Reads a page's content streams, fonts and ICC colour spaces out of the PDF object tree into
 * plain C++ values. Where a result varies in size, one locked call measures it, memory is
 * allocated outside the lock, and a later call finds the object again and fills that memory.
 * Resource entries are addressed by their position in the page's own dictionary, and an entry that
 * fails with a MuPDF error is skipped without losing the others. A failed stream or /Contents read
 * gives an empty result, not an exception.
 */
#include "raster/PageObjectReads.h"

#include <algorithm>
#include <cstring>

#include "platform/pdf/Reader.h"
#include "raster/ContentToken.h"

// Each locked call below follows the rule of mupdf::guarded: C calls only, results that are numbers,
// pointers the caller adopts, or writes into memory the caller allocated before the call. Objects are
// found again in every call, since nothing of the document may be kept past one.

namespace raster {
namespace {

// The page's own resource dictionary of one category (/Font, /ColorSpace), or null.
pdf_obj* ownResources(fz_context* ctx, pdf_document* doc, int pageIndex, pdf_obj* category) {
  // pdf_dict_get gives null for a null or non-dictionary object, so a page without /Resources
  // falls through to the null result.
  pdf_obj* page = pdf_lookup_page_obj(ctx, doc, pageIndex);
  pdf_obj* dict = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), category);
  return pdf_is_dict(ctx, dict) ? dict : nullptr;
}

// Calls read(i) for each entry of the page's own resources of one category. An entry that cannot be read
// is left out; the next one is still read.
template <class Read>
void forEachOwnResource(const pdf::Reader& reader, int pageIndex, pdf_obj* category, Read read) {
  int count = 0;
  try {
    count = reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
      pdf_obj* dict = ownResources(ctx, doc, pageIndex, category);
      return dict ? pdf_dict_len(ctx, dict) : 0;
    });
  } catch (const mupdf::Error&) {
    // Without a count there is nothing to walk: the caller sees a page with no such resources.
    return;
  }
  for (int i = 0; i < count; ++i) {
    try {
      // Only MuPDF errors are swallowed here; anything else that read throws, such as a failed
      // allocation, ends the walk.
      read(i);
    } catch (const mupdf::Error&) {
    }
  }
}

// The name that locate(ctx, doc) finds, copied out and UTF-8 decoded.
template <class Locate>
std::string copiedName(const pdf::Reader& reader, Locate locate) {
  // Measured first because the string has to be allocated between the two calls: a MuPDF error
  // jumps out of C code without running C++ destructors, so nothing that owns memory may be built
  // inside them. An object that is not a name measures 0 and gives an empty string.
  const std::size_t length = reader.withDocument(
      [&](fz_context* ctx, pdf_document* doc) { return std::strlen(pdf_to_name(ctx, locate(ctx, doc))); });
  std::string raw(length, '\0');
  char* out = raw.data();
  reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
    const char* name = pdf_to_name(ctx, locate(ctx, doc));
    // Bounded by both lengths, so the copy stays inside raw and inside the name found this time.
    std::memcpy(out, name, std::min(length, std::strlen(name)));
  });
  return decodeTokenText(raw);
}

// Gives the reference as it stands in the descriptor, not the resolved stream, so that pdf_to_num
// can still read the object number from it.
pdf_obj* fontFile2(fz_context* ctx, pdf_obj* font) {
  pdf_obj* program = pdf_dict_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(FontDescriptor)), PDF_NAME(FontFile2));
  return pdf_is_stream(ctx, program) ? program : nullptr;
}

// Everything about a font that has a fixed size, so that one locked call can return it by value;
// the names and widths are fetched afterwards.
struct FontShape {
  bool dictionary = false;
  int programObject = 0;
  bool hasBaseFont = false;
  std::int64_t firstChar = 0;
  int widthCount = 0;
};

std::optional<PageFontEntry> readFontEntry(const pdf::Reader& reader, int pageIndex, int i) {
  auto font = [pageIndex, i](fz_context* ctx, pdf_document* doc) {
    return pdf_dict_get_val(ctx, ownResources(ctx, doc, pageIndex, PDF_NAME(Font)), i);
  };
  const FontShape shape = reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
    FontShape s;
    pdf_obj* dict = font(ctx, doc);
    s.dictionary = pdf_is_dict(ctx, dict);
    if (!s.dictionary) return s;
    s.programObject = pdf_to_num(ctx, fontFile2(ctx, dict));
    s.hasBaseFont = pdf_is_name(ctx, pdf_dict_get(ctx, dict, PDF_NAME(BaseFont)));
    pdf_obj* first = pdf_dict_get(ctx, dict, PDF_NAME(FirstChar));
    if (pdf_is_int(ctx, first)) s.firstChar = pdf_to_int64(ctx, first);  // a real /FirstChar counts as missing
    pdf_obj* widths = pdf_dict_get(ctx, dict, PDF_NAME(Widths));
    s.widthCount = pdf_is_array(ctx, widths) ? pdf_array_len(ctx, widths) : 0;
    return s;
  });
  if (!shape.dictionary) return std::nullopt;

  PageFontEntry entry;
  entry.resourceName = copiedName(reader, [&](fz_context* ctx, pdf_document* doc) {
    return pdf_dict_get_key(ctx, ownResources(ctx, doc, pageIndex, PDF_NAME(Font)), i);
  });
  entry.firstChar = shape.firstChar;
  if (shape.hasBaseFont) {
    entry.baseFont = copiedName(reader, [&](fz_context* ctx, pdf_document* doc) {
      return pdf_dict_get(ctx, font(ctx, doc), PDF_NAME(BaseFont));
    });
  }
  // Elements that are not numbers keep this 0.0: [500 /x 600.5] becomes 500, 0, 600.5.
  entry.widths.assign(static_cast<std::size_t>(shape.widthCount), 0.0);
  double* widths = entry.widths.data();
  const int widthCount = shape.widthCount;
  reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
    pdf_obj* array = pdf_dict_get(ctx, font(ctx, doc), PDF_NAME(Widths));
    // widthCount guards the vector and the array's own length guards the read; a font without
    // /Widths has a count of 0 and skips the loop.
    for (int j = 0; j < widthCount && j < pdf_array_len(ctx, array); ++j) {
      pdf_obj* width = pdf_array_get(ctx, array, j);
      if (pdf_is_int(ctx, width)) {
        widths[j] = double(pdf_to_int64(ctx, width));
      } else if (pdf_is_real(ctx, width)) {
        widths[j] = pdf_to_real(ctx, width);
      }
    }
  });
  entry.trueTypeObject = shape.programObject;
  return entry;
}

struct ContentsShape {
  PageContentStreams::Form form = PageContentStreams::Form::none;
  int length = 0;
};

pdf_obj* pageContents(fz_context* ctx, pdf_document* doc, int pageIndex) {
  return pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, pageIndex), PDF_NAME(Contents));
}

}  // namespace

mupdf::BufferRef decodedStream(const pdf::Reader& reader, int objectNumber) {
  try {
    return mupdf::BufferRef::adopt(reader.withDocument(
        [&](fz_context* ctx, pdf_document* doc) { return pdf_load_stream_number(ctx, doc, objectNumber); }));
  } catch (const mupdf::Error&) {
    return {};
  }
}

std::optional<ContentText> contentStreamText(const pdf::Reader& reader, int objectNumber) {
  mupdf::BufferRef data = decodedStream(reader, objectNumber);
  if (!data) return std::nullopt;
  return ContentText(std::move(data));
}

PageContentStreams pageContentStreams(const pdf::Reader& reader, int pageIndex) {
  PageContentStreams result;
  try {
    const ContentsShape shape = reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
      ContentsShape s;
      pdf_obj* contents = pageContents(ctx, doc, pageIndex);
      if (pdf_is_stream(ctx, contents)) {
        s.form = PageContentStreams::Form::stream;
        s.length = 1;
      } else if (pdf_is_array(ctx, contents)) {
        s.form = PageContentStreams::Form::array;
        s.length = pdf_array_len(ctx, contents);
      }
      return s;
    });
    result.form = shape.form;
    std::vector<int> numbers(static_cast<std::size_t>(shape.length), 0);
    int* out = numbers.data();
    const bool single = shape.form == PageContentStreams::Form::stream;
    const int length = shape.length;
    reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
      pdf_obj* contents = pageContents(ctx, doc, pageIndex);
      for (int i = 0; i < length; ++i) {
        pdf_obj* element = single ? contents : pdf_array_get(ctx, contents, i);
        // 0 marks an element that is not a stream and is filtered out below: an array of stream 5,
        // null and stream 9 gives 5, 0, 9 and then 5, 9.
        out[i] = pdf_is_stream(ctx, element) ? pdf_to_num(ctx, element) : 0;
      }
    });
    for (int number : numbers) {
      if (number > 0) result.objectNumbers.push_back(number);  // elements that are not streams add nothing
    }
  } catch (const mupdf::Error&) {
    // Drops the form already stored too, so a failed read looks like a page without contents.
    return {};
  }
  return result;
}

std::vector<PageFontEntry> pageFontEntries(const pdf::Reader& reader, int pageIndex) {
  std::vector<PageFontEntry> entries;
  forEachOwnResource(reader, pageIndex, PDF_NAME(Font), [&](int i) {
    if (auto entry = readFontEntry(reader, pageIndex, i)) entries.push_back(std::move(*entry));
  });
  return entries;
}

std::map<std::string, int> pageIccColorSpaces(const pdf::Reader& reader, int pageIndex) {
  std::map<std::string, int> spaces;
  forEachOwnResource(reader, pageIndex, PDF_NAME(ColorSpace), [&](int i) {
    const int components = reader.withDocument([&](fz_context* ctx, pdf_document* doc) {
      pdf_obj* space = pdf_dict_get_val(ctx, ownResources(ctx, doc, pageIndex, PDF_NAME(ColorSpace)), i);
      // Such a space is an array of the name and a stream, as in [/ICCBased 7 0 R], with /N in the
      // stream's dictionary. Spaces of another kind give 0 and fail the count test below, as does
      // a missing /N.
      if (!pdf_is_array(ctx, space) || !pdf_name_eq(ctx, pdf_array_get(ctx, space, 0), PDF_NAME(ICCBased))) return 0;
      return pdf_dict_get_int(ctx, pdf_array_get(ctx, space, 1), PDF_NAME(N));
    });
    if (components != 1 && components != 3 && components != 4) return;
    // If reading the name fails, nothing has been inserted yet and forEachOwnResource goes on with
    // the next entry.
    spaces[copiedName(reader, [&](fz_context* ctx, pdf_document* doc) {
      return pdf_dict_get_key(ctx, ownResources(ctx, doc, pageIndex, PDF_NAME(ColorSpace)), i);
    })] = components;
  });
  return spaces;
}

}  // namespace raster
