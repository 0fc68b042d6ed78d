#pragma once
// Name draw operations grouped by the page they belong to, each page's in list order.

#include <map>
#include <span>
#include <vector>

#include "forms/NameDrawOp.h"

namespace gfx {
class Context;
}

namespace document {

using NameOpsByPage = std::map<int, std::vector<forms::NameDrawOp>>;

NameOpsByPage groupByPage(std::span<const forms::NameDrawOp> ops);
// The operations of one page; empty when it has none.
std::span<const forms::NameDrawOp> opsOfPage(const NameOpsByPage& grouped, int pageIndex);
// Draws the operations in order into a context whose user space is the page's.
void drawNameOps(std::span<const forms::NameDrawOp> ops, gfx::Context& context);

}  // namespace document
