#pragma once
// Small files for the writer's tests: classic and cross-reference-stream files from object bodies, stream
// bodies, qpdf rewrites, and the update part of a saved file.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Bytes.h"

namespace document::testing {

// Object k + 1 is bodies[k]; a classic table and a trailer with /Root 1 0 R and the extras.
core::Bytes classicFile(const std::vector<std::string>& bodies, const std::string& trailerExtras = "");
// The same objects listed by an uncompressed cross-reference stream (object bodies.size() + 1).
core::Bytes xrefStreamFile(const std::vector<std::string>& bodies, const std::string& trailerExtras = "");

// A stream object's body: the dictionary entries (without << >>), /Length added.
std::string streamBody(const std::string& entries, const std::string& data);
std::string flateStreamBody(const std::string& entries, const std::string& data);
// An appearance stream's body that shows the printable ASCII text in Helvetica, as a reader would read it
// back; a save leaves a field that holds this text with this appearance as it is.
std::string appearanceShowing(const std::string& text);

// `qpdf OPTIONS in out`; nothing when qpdf fails (exit code 2) or is missing.
std::optional<core::Bytes> qpdfRewrite(const core::Bytes& input, const std::vector<std::string>& options);

std::string textOf(const core::Bytes& bytes);
// What the save appended after the original bytes.
std::string updateOf(const core::Bytes& saved, const core::Bytes& original);

// A one-page form: catalogue 1 (with /AcroForm 4 0 R), pages 2, page 3 with /Annots of the fields, the
// interactive form 4, and the field bodies from object 5 on; the other objects follow them.
std::vector<std::string> formBodies(const std::vector<std::string>& fields, const std::vector<std::string>& others = {});

}  // namespace document::testing
