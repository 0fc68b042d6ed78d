#include "forms/AppearanceCache.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace forms::DocumentFont {
namespace {

struct Cache {
  std::mutex lock;
  std::unordered_map<core::Uuid, std::map<QString, Appearance>> byDocument;
};

Cache& cache() {
  static Cache* instance = new Cache;  // lives as long as the process, also for late callers
  return *instance;
}

}  // namespace

AppearanceCacheKey makeAppearanceCacheKey(const core::Uuid& document, int pageIndex, const gfx::Rect& b) {
  const gfx::Rect s = b.standardized();
  // QString::asprintf formats numbers in the C locale whatever the user's locale is.
  return {document, QString::asprintf("%d:%.2f:%.2f:%.2f:%.2f", pageIndex, s.x, s.y, s.width, s.height)};
}

std::optional<Appearance> cachedAppearance(const AppearanceCacheKey& key) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  const auto document = c.byDocument.find(key.document);
  if (document == c.byDocument.end()) return std::nullopt;
  const auto entry = document->second.find(key.widget);
  if (entry == document->second.end()) return std::nullopt;
  return entry->second;
}

void storeAppearance(const Appearance& appearance, const AppearanceCacheKey& key) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  c.byDocument[key.document].try_emplace(key.widget, appearance);
}

void forgetAppearance(const AppearanceCacheKey& key) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  const auto document = c.byDocument.find(key.document);
  if (document != c.byDocument.end()) document->second.erase(key.widget);
}

void forgetDocumentAppearances(const core::Uuid& document) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  c.byDocument.erase(document);
}

}  // namespace forms::DocumentFont
