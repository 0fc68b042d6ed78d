#pragma once
// Reading the text of many pages at once from a PDF's bytes, off the main thread: each worker opens a private
// MuPDF copy of the bytes under a root of its own, so workers neither share a document lock nor queue on one
// FreeType lock. What Document::readPageTexts and the page view's copy build on.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

extern "C" {
#include <mupdf/fitz.h>
}

#include "platform/core/Bytes.h"

namespace pdf {

class PageText;

// The text of one page of a MuPDF document, on a thread whose context may use it (holding the lock that
// guards the document, if any). Throws mupdf::Error.
std::shared_ptr<const PageText> readPageText(fz_document* document, int index);

// Reads the pages `indices` of `bytes` (unlocked with `password` where one is needed) on `workers` threads,
// the calling thread one of them; any thread may call it. Pages are handed out one at a time, so a slow page
// holds up one worker only. `visit(k, text)` gets the text of page indices[k] as soon as it is read, on the
// thread that read it; calls run on several threads at once. A page that cannot be read is not visited
// (logged). Once `stop` is set no further page starts. The bytes are read in place and must outlive the call.
using PageTextSink = std::function<void(std::size_t k, std::shared_ptr<const PageText> text)>;
void readPageTextsOfBytes(core::ByteView bytes, const std::string& password, std::span<const int> indices,
                          std::size_t workers, const PageTextSink& visit, const std::atomic<bool>* stop = nullptr);

}  // namespace pdf
