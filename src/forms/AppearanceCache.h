#pragma once
// The process-wide cache of widget appearances, keyed by the document's identity, the page's index and the
// widget's rectangle to two decimals: never by an address, so a document opened after another closed can
// never see the first one's entries. The first store for a key wins. A document's entries go when it closes
// (forgetDocument), and one widget's entry goes when its /DA, /Q or /MK changes (forget). Any thread.

#include <optional>

#include <QString>

#include "forms/Appearance.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"

namespace forms::DocumentFont {

struct AppearanceCacheKey {
  core::Uuid document;
  QString widget;  // "<page index>:<min x>:<min y>:<width>:<height>", two decimals each

  friend bool operator==(const AppearanceCacheKey&, const AppearanceCacheKey&) = default;
};

AppearanceCacheKey makeAppearanceCacheKey(const core::Uuid& document, int pageIndex, const gfx::Rect& bounds);

std::optional<Appearance> cachedAppearance(const AppearanceCacheKey& key);
// Stores only when the key has no entry yet.
void storeAppearance(const Appearance& appearance, const AppearanceCacheKey& key);
void forgetAppearance(const AppearanceCacheKey& key);
void forgetDocumentAppearances(const core::Uuid& document);

}  // namespace forms::DocumentFont
