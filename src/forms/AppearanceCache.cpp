#include "forms/AppearanceCache.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include <QHash>

namespace forms::DocumentFont {
namespace {

// A widget's key with its hash made once: a lookup that walks a bucket then reads the hashes of the keys it
// passes instead of hashing each of them again (the map keeps no hashes of its own for a cheap hasher).
struct HashedKey {
  std::size_t hash;
  QString text;

  friend bool operator==(const HashedKey& a, const HashedKey& b) { return a.hash == b.hash && a.text == b.text; }
};

HashedKey hashed(const QString& text) { return {qHash(text), text}; }

struct KeyHash {
  std::size_t operator()(const HashedKey& key) const noexcept { return key.hash; }
};

struct Cache {
  std::mutex lock;
  std::unordered_map<core::Uuid, std::unordered_map<HashedKey, Appearance, KeyHash>> byDocument;
};

// As QString::asprintf("%.2f") prints, without the cost of a formatted print for every widget of a form.
// That rounds an exact half cent away from zero where std::to_chars rounds it to even; a double is exactly
// a half cent only when eight times it is an odd integer (0.125, 0.375 ...), so those are moved off the tie.
void appendTwoDecimals(std::string& out, double value) {
  // Whole numbers, the usual field rectangle, need no rounding at all (-0 keeps its sign below).
  if (value == std::trunc(value) && std::abs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
    out += std::to_string(static_cast<long long>(value));
    out += ".00";
    return;
  }
  const double eighths = value * 8;
  if (std::isfinite(eighths) && eighths == std::trunc(eighths) && std::fmod(eighths, 2) != 0)
    value += std::copysign(0.005, value);
  char digits[400];  // the widest double in fixed notation, with sign and decimals
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  if (error == std::errc()) {
    out.append(digits, end);
  } else {
    out += QString::asprintf("%.2f", value).toStdString();
  }
}

Cache& cache() {
  static Cache* instance = new Cache;  // lives as long as the process, also for late callers
  return *instance;
}

}  // namespace

AppearanceCacheKey makeAppearanceCacheKey(const core::Uuid& document, int pageIndex, const gfx::Rect& b) {
  const gfx::Rect s = b.standardized();
  std::string widget = std::to_string(pageIndex);
  for (const double value : {s.x, s.y, s.width, s.height}) {
    widget += ':';
    appendTwoDecimals(widget, value);
  }
  return {document, QString::fromLatin1(widget.data(), qsizetype(widget.size()))};
}

std::optional<Appearance> cachedAppearance(const AppearanceCacheKey& key) {
  const HashedKey widget = hashed(key.widget);
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  const auto document = c.byDocument.find(key.document);
  if (document == c.byDocument.end()) return std::nullopt;
  const auto entry = document->second.find(widget);
  if (entry == document->second.end()) return std::nullopt;
  return entry->second;
}

void storeAppearance(const Appearance& appearance, const AppearanceCacheKey& key) {
  HashedKey widget = hashed(key.widget);
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  c.byDocument[key.document].try_emplace(std::move(widget), appearance);
}

void forgetAppearance(const AppearanceCacheKey& key) {
  const HashedKey widget = hashed(key.widget);
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  const auto document = c.byDocument.find(key.document);
  if (document != c.byDocument.end()) document->second.erase(widget);
}

void forgetDocumentAppearances(const core::Uuid& document) {
  Cache& c = cache();
  std::lock_guard guard(c.lock);
  c.byDocument.erase(document);
}

}  // namespace forms::DocumentFont
