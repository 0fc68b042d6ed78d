/*
 * Reads font, size and colour from a default appearance string by collecting operands until a
 * known operator uses them: "/Helv 12 Tf 0 g" gives "Helv", 12 and black.
 */
#include "document/WriterDefaultAppearance.h"

#include <vector>

#include "objects/Syntax.h"
#include "platform/core/Numbers.h"

namespace document {

WriterDefaultAppearance readDefaultAppearance(std::string_view text) {
  WriterDefaultAppearance result;
  std::optional<std::array<double, 3>> lastGray;
  std::vector<std::string> operands;
  for (const std::string& token : objects::splitOnAnyOf(text, " \t\r\n\f")) {
    if (token == "Tf") {
      if (operands.size() >= 2 && operands[operands.size() - 2].starts_with("/")) {
        result.fontName = operands[operands.size() - 2].substr(1);
        const auto size = core::parseNumber(operands.back());
        // A size of zero, a negative one or one that is no number leaves the size empty, while the
        // font name is kept.
        result.size = size && *size > 0 ? size : std::nullopt;
      }
    } else if (token == "rg" && operands.size() >= 3) {
      std::array<double, 3> colour{};
      bool ok = true;
      for (int k = 0; k < 3; ++k) {
        const auto value = core::parseNumber(operands[operands.size() - 3 + k]);
        ok = ok && value;
        colour[k] = value.value_or(0);
      }
      if (ok) result.colour = colour;
    } else if (token == "g" && !operands.empty()) {
      if (const auto level = core::parseNumber(operands.back())) lastGray = std::array<double, 3>{*level, *level, *level};
    } else {
      // Unknown operators land here too; they do no harm in front, as operands are counted from
      // the end.
      operands.push_back(token);
      continue;
    }
    operands.clear();
  }
  // Gray serves only when no valid "rg" was found, whatever their order.
  if (!result.colour) result.colour = lastGray;
  return result;
}

}  // namespace document
