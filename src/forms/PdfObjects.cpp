/*
 * Wraps MuPDF's object calls so that a failed read becomes null, false, zero or an empty optional.
 * Object reads go through readOr, which supplies that fallback. Lookups return pointers borrowed
 * from the containing object, which callers neither keep nor drop. The converting functions copy
 * text and bytes out, so their results do not depend on the object's lifetime.
 */
#include "forms/PdfObjects.h"

#include <QString>

#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

namespace forms::pdfobjects {
namespace {

// Runs a guarded read; a MuPDF error gives the fallback.
template <class R, class F>
R readOr(R fallback, F&& read) {
  // MuPDF raises errors with longjmp, which skips C++ destructors. The reads passed in therefore
  // return plain pointers, flags and numbers, and strings are built only after the guard has
  // ended. Exceptions other than mupdf::Error pass through.
  try {
    return mupdf::guarded(std::forward<F>(read));
  } catch (const mupdf::Error&) {
    return fallback;
  }
}

QString decodeTextString(const unsigned char* bytes, std::size_t size) {
  // The size is tested first because the mark takes two bytes; a string of the mark alone gives an
  // empty text.
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    QString text;
    // Joins big-endian pairs: 00 41 20 AC after the mark gives U+0041 and U+20AC. The bound i + 1
    // < size drops an odd last byte instead of reading past the end. Surrogate halves are appended
    // one after the other and so form a valid pair.
    for (std::size_t i = 2; i + 1 < size; i += 2) text.append(QChar(char16_t((bytes[i] << 8) | bytes[i + 1])));
    return text;
  }
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes), qsizetype(size));
}

}  // namespace

pdf_obj* get(pdf_obj* dictionary, const char* key) {
  return readOr(static_cast<pdf_obj*>(nullptr),
                [&](fz_context* ctx) { return pdf_dict_gets(ctx, dictionary, key); });
}

pdf_obj* get(pdf_obj* dictionary, pdf_obj* key) {
  return readOr(static_cast<pdf_obj*>(nullptr), [&](fz_context* ctx) { return pdf_dict_get(ctx, dictionary, key); });
}

bool isDictionary(pdf_obj* object) {
  return readOr(false, [&](fz_context* ctx) { return pdf_is_dict(ctx, object) != 0; });
}

bool isArray(pdf_obj* object) {
  return readOr(false, [&](fz_context* ctx) { return pdf_is_array(ctx, object) != 0; });
}

// A stream also passes isDictionary, since it is a dictionary with data attached, so code that
// must tell them apart asks here.
bool isStream(pdf_obj* object) {
  return readOr(false, [&](fz_context* ctx) { return pdf_is_stream(ctx, object) != 0; });
}

// For a dictionary this counts entries, which gives the index range 0 to length - 1 for key() and
// value().
int length(pdf_obj* arrayOrDictionary) {
  return readOr(0, [&](fz_context* ctx) {
    if (pdf_is_array(ctx, arrayOrDictionary)) return pdf_array_len(ctx, arrayOrDictionary);
    if (pdf_is_dict(ctx, arrayOrDictionary)) return pdf_dict_len(ctx, arrayOrDictionary);
    return 0;
  });
}

pdf_obj* item(pdf_obj* array, int index) {
  return readOr(static_cast<pdf_obj*>(nullptr), [&](fz_context* ctx) { return pdf_array_get(ctx, array, index); });
}

// The index is the entry's position, so value(d, i) and key(d, i) belong together while the
// dictionary is unchanged.
pdf_obj* value(pdf_obj* dictionary, int index) {
  return readOr(static_cast<pdf_obj*>(nullptr),
                [&](fz_context* ctx) { return pdf_dict_get_val(ctx, dictionary, index); });
}

std::optional<std::string> nameOrText(pdf_obj* object) {
  struct Raw {
    const char* name;
    const char* string;
    std::size_t size;
  };
  const Raw raw = readOr(Raw{nullptr, nullptr, 0}, [&](fz_context* ctx) {
    if (pdf_is_name(ctx, object)) return Raw{pdf_to_name(ctx, object), nullptr, 0};
    if (pdf_is_string(ctx, object)) {
      std::size_t size = 0;
      const char* string = pdf_to_string(ctx, object, &size);
      return Raw{nullptr, string, size};
    }
    return Raw{nullptr, nullptr, 0};
  });
  // Converting from Latin-1 turns byte E9 into the UTF-8 pair C3 A9, whereas name() returns the
  // single byte E9. The two results differ for names outside ASCII.
  if (raw.name) return QString::fromLatin1(raw.name).toStdString();
  if (raw.string) return decodeTextString(reinterpret_cast<const unsigned char*>(raw.string), raw.size).toStdString();
  return std::nullopt;
}

pdf_obj* key(pdf_obj* dictionary, int index) {
  return readOr(static_cast<pdf_obj*>(nullptr),
                [&](fz_context* ctx) { return pdf_dict_get_key(ctx, dictionary, index); });
}

std::optional<long long> integer(pdf_obj* object) {
  struct R {
    bool ok;
    long long value;
  };
  // The flag keeps a stored 0 apart from a failed read. A real such as 2.0 is not an integer
  // object and gives nothing.
  const R r = readOr(R{false, 0}, [&](fz_context* ctx) {
    return pdf_is_int(ctx, object) ? R{true, pdf_to_int64(ctx, object)} : R{false, 0};
  });
  if (!r.ok) return std::nullopt;
  return r.value;
}

std::optional<double> number(pdf_obj* object) {
  struct R {
    bool ok;
    double value;
  };
  const R r = readOr(R{false, 0}, [&](fz_context* ctx) {
    // Integers are read in 64 bits and then widened, which is exact up to 2^53 in magnitude.
    if (pdf_is_int(ctx, object)) return R{true, double(pdf_to_int64(ctx, object))};
    if (pdf_is_real(ctx, object)) return R{true, double(pdf_to_real(ctx, object))};
    return R{false, 0};
  });
  if (!r.ok) return std::nullopt;
  return r.value;
}

std::optional<std::string> name(pdf_obj* object) {
  const char* text = readOr(static_cast<const char*>(nullptr), [&](fz_context* ctx) -> const char* {
    return pdf_is_name(ctx, object) ? pdf_to_name(ctx, object) : nullptr;
  });
  if (!text) return std::nullopt;
  return std::string(text);
}

// The length travels with the pointer because a PDF string may contain zero bytes, at which a
// plain C string copy would stop.
std::optional<std::string> stringBytes(pdf_obj* object) {
  struct Raw {
    const char* data;
    std::size_t size;
  };
  const Raw raw = readOr(Raw{nullptr, 0}, [&](fz_context* ctx) {
    if (!pdf_is_string(ctx, object)) return Raw{nullptr, 0};
    std::size_t size = 0;
    const char* data = pdf_to_string(ctx, object, &size);
    return Raw{data, size};
  });
  if (!raw.data) return std::nullopt;
  return std::string(raw.data, raw.size);
}

// MuPDF does the decoding and hands back UTF-8. Unlike nameOrText, an unmarked string is not taken
// as Latin-1: byte 80 is a bullet here but a control character there.
std::optional<QString> textString(pdf_obj* object) {
  const char* text = readOr(static_cast<const char*>(nullptr), [&](fz_context* ctx) -> const char* {
    return pdf_is_string(ctx, object) ? pdf_to_text_string(ctx, object) : nullptr;
  });
  if (!text) return std::nullopt;
  return QString::fromUtf8(text);
}

std::optional<core::Bytes> streamData(pdf_obj* stream) {
  if (!isStream(stream)) return std::nullopt;
  // pdf_load_stream returns a reference the caller owns. Adopting it at once ties its release to
  // this scope; a failed load arrives as null.
  const auto buffer = mupdf::BufferRef::adopt(
      readOr(static_cast<fz_buffer*>(nullptr), [&](fz_context* ctx) { return pdf_load_stream(ctx, stream); }));
  if (!buffer) return std::nullopt;
  unsigned char* data = nullptr;
  const std::size_t size = fz_buffer_storage(mupdf::context(), buffer.get(), &data);
  // The data still belongs to the buffer, so it is copied before the buffer is released on return.
  return core::Bytes(data, data + size);
}

}  // namespace forms::pdfobjects
