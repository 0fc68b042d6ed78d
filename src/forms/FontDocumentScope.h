#pragma once
// Names, for the current thread only, the document being drawn, so that font lookups prefer that document's
// embedded faces over faces of the same name from other documents.
//
// Begin and end a scope on the same thread, inner scopes before outer ones: an inner scope puts the outer
// owner back when it ends, and the outermost leaves the thread with no owner again.

#include <optional>

#include "platform/core/Uuid.h"

namespace forms::DocumentFont {

class FontDocumentScope {
 public:
  // With no owner the scope changes nothing.
  explicit FontDocumentScope(std::optional<core::Uuid> owner);
  ~FontDocumentScope() { end(); }
  FontDocumentScope(const FontDocumentScope&) = delete;
  FontDocumentScope& operator=(const FontDocumentScope&) = delete;

  // Puts back the owner the thread had before; later calls (and the destructor) do nothing.
  void end();

 private:
  bool restore_ = false;
  std::optional<core::Uuid> previous_;
};

// The document the current thread is drawing, or nothing outside every scope.
std::optional<core::Uuid> currentFontOwner();

}  // namespace forms::DocumentFont
