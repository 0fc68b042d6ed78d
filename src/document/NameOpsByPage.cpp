/*
 * Copies name draw operations into per-page lists and replays them in order.
 */
#include "document/NameOpsByPage.h"

#include "forms/NamePainting.h"

namespace document {

NameOpsByPage groupByPage(std::span<const forms::NameDrawOp> ops) {
  NameOpsByPage grouped;
  for (const forms::NameDrawOp& op : ops) grouped[op.pageIndex].push_back(op);
  return grouped;
}

std::span<const forms::NameDrawOp> opsOfPage(const NameOpsByPage& grouped, int pageIndex) {
  const auto found = grouped.find(pageIndex);
  if (found == grouped.end()) return {};
  // The span points into `grouped`, so it holds only while that map lives and the page's list is
  // unchanged.
  return found->second;
}

void drawNameOps(std::span<const forms::NameDrawOp> ops, gfx::Context& context) {
  for (const forms::NameDrawOp& op : ops) forms::drawNameOp(op, context);
}

}  // namespace document
