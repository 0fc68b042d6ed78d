#include "forms/FontDocumentScope.h"

namespace forms::DocumentFont {
namespace {

// Each thread draws one document at a time; the owner lives with the thread, so it needs no lock.
thread_local std::optional<core::Uuid> fontOwner;

}  // namespace

FontDocumentScope::FontDocumentScope(std::optional<core::Uuid> owner) {
  if (!owner) return;
  previous_ = fontOwner;
  fontOwner = owner;
  restore_ = true;
}

void FontDocumentScope::end() {
  if (!restore_) return;
  fontOwner = previous_;
  restore_ = false;
}

std::optional<core::Uuid> currentFontOwner() { return fontOwner; }

}  // namespace forms::DocumentFont
