/*
 * Converts field kinds to and from their text form, with one table serving both directions so that
 * the two cannot drift apart.
 */
#include "forms/FormFieldItem.h"

#include <array>
#include <utility>

namespace forms {
namespace {

using Kind = FormFieldItem::Kind;
// A new kind needs a row here and a larger array size; without a row it is written as "unknown"
// and reads back as Kind::unknown.
const std::array<std::pair<Kind, const char*>, 6> kRawValues = {{{Kind::text, "text"},
                                                                 {Kind::checkbox, "checkbox"},
                                                                 {Kind::radio, "radio"},
                                                                 {Kind::choice, "choice"},
                                                                 {Kind::signature, "signature"},
                                                                 {Kind::unknown, "unknown"}}};

}  // namespace

QString rawValue(Kind kind) {
  for (const auto& [k, raw] : kRawValues)
    if (k == kind) return QString::fromLatin1(raw);
  // Reached for a kind that has no row in the table.
  return QStringLiteral("unknown");
}

std::optional<Kind> kindFromRawValue(const QString& raw) {
  for (const auto& [k, text] : kRawValues)
    if (raw == QLatin1String(text)) return k;
  return std::nullopt;
}

}  // namespace forms
