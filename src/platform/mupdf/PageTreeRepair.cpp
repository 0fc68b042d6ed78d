#include "platform/mupdf/PageTreeRepair.h"

#include <array>
#include <unordered_set>
#include <vector>

#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"
#include "platform/mupdf/Handles.h"

namespace mupdf {
namespace {

// The keys a page takes from its ancestors when it does not have them.
constexpr int kInheritedKeys = 4;
std::array<pdf_obj*, kInheritedKeys> inheritedKeys() {
  return {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)};
}
using Inherited = std::array<PdfObjRef, kInheritedKeys>;

enum class NodeKind { dropped, pages, page };

struct NodeRead {
  pdf_obj* node = nullptr;  // resolved, kept by the call
  NodeKind kind = NodeKind::dropped;
  int count = 0;  // a /Pages node's own /Count
  int kids = 0;
};

// Reads one kid as the tree gives it. Kids without /Type are pages unless they have /Kids, as MuPDF reads them.
NodeRead readNode(pdf_obj* kid) {
  return guarded([&](fz_context* ctx) {
    NodeRead read;
    pdf_obj* node = pdf_resolve_indirect(ctx, kid);
    if (!pdf_is_dict(ctx, node)) return read;
    pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    if (pdf_name_eq(ctx, type, PDF_NAME(Pages)) || (!type && kids)) {
      read.kind = NodeKind::pages;
      read.count = pdf_dict_get_int(ctx, node, PDF_NAME(Count));
      read.kids = pdf_array_len(ctx, kids);
    } else if (pdf_name_eq(ctx, type, PDF_NAME(Page)) || !type) {
      read.kind = NodeKind::page;
    }
    if (read.kind != NodeKind::dropped) read.node = pdf_keep_obj(ctx, node);
    return read;
  });
}

struct Reachable {
  PdfObjRef kid;  // as the tree refers to it
  Inherited inherited;  // what the page lacks and an ancestor gives
};

// The object number of a page as the tree lists it; a page written into /Kids directly gives its holder's.
int pageObjectNumber(pdf_obj* kid) {
  return guarded([&](fz_context* ctx) { return pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : pdf_obj_parent_num(ctx, kid); });
}

struct TreeWalk {
  bool collectInherited = true;  // only a repair needs them
  std::vector<PdfObjRef> seen;  // every node met, kept so that no address is reused while the walk runs
  std::unordered_set<const pdf_obj*> seenNodes;
  std::vector<Reachable> pages;
  std::vector<int> pageObjects;  // in page order, as the tree lists them
  bool allIndirect = true;
  bool sound = true;

  // Returns the pages found below `kid`.
  int visit(pdf_obj* kid, Inherited inherited, int depth) {
    const NodeRead read = readNode(kid);
    if (read.kind == NodeKind::dropped) {
      sound = false;
      return 0;
    }
    PdfObjRef node = PdfObjRef::adopt(read.node);
    if (!seenNodes.insert(node.get()).second || depth > core::limits::kMaxTreeDepth) {
      sound = false;  // listed twice, a loop, or deeper than any real tree
      return 0;
    }
    seen.push_back(node);
    if (read.kind == NodeKind::page) {
      pageObjects.push_back(pageObjectNumber(kid));
      allIndirect = allIndirect && guarded([&](fz_context* ctx) { return pdf_is_indirect(ctx, kid) != 0; });
    }
    if (!collectInherited) return read.kind == NodeKind::page ? 1 : visitKids(node, read, inherited, depth);
    const auto keys = inheritedKeys();
    for (int k = 0; k < kInheritedKeys; ++k) {
      pdf_obj* own = guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, node.get(), keys[k]); });
      if (own) inherited[k] = PdfObjRef::retain(own);
    }
    if (read.kind == NodeKind::page) {
      Inherited lacking;
      for (int k = 0; k < kInheritedKeys; ++k) {
        const bool has = guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, node.get(), keys[k]) != nullptr; });
        if (!has) lacking[k] = inherited[k];
      }
      pages.push_back({PdfObjRef::retain(kid), std::move(lacking)});
      return 1;
    }
    return visitKids(node, read, inherited, depth);
  }

  int visitKids(const PdfObjRef& node, const NodeRead& read, const Inherited& inherited, int depth) {
    int found = 0;
    for (int i = 0; i < read.kids; ++i) {
      pdf_obj* child = guarded(
          [&](fz_context* ctx) { return pdf_keep_obj(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, node.get(), PDF_NAME(Kids)), i)); });
      const PdfObjRef kept = PdfObjRef::adopt(child);
      found += visit(kept.get(), inherited, depth + 1);
    }
    if (found != read.count) sound = false;
    return found;
  }
};

// The root node as the catalogue refers to it (for the pages' /Parent), kept.
PdfObjRef rootReference(pdf_document* doc) {
  return PdfObjRef::adopt(guarded([&](fz_context* ctx) {
    pdf_obj* pages = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    if (!pdf_is_dict(ctx, pages)) fz_throw(ctx, FZ_ERROR_GENERIC, "damaged file: no page tree");
    return pdf_keep_obj(ctx, pages);
  }));
}

TreeWalk walk(pdf_obj* root, bool collectInherited) {
  TreeWalk tree;
  tree.collectInherited = collectInherited;
  tree.visit(root, {}, 0);
  return tree;
}

void flatten(pdf_document* doc, pdf_obj* root, const std::vector<Reachable>& pages) {
  const auto keys = inheritedKeys();
  auto kids = PdfObjRef::adopt(guarded([&](fz_context* ctx) { return pdf_new_array(ctx, doc, int(pages.size())); }));
  for (const Reachable& page : pages) {
    guarded([&](fz_context* ctx) {
      pdf_obj* dictionary = pdf_resolve_indirect(ctx, page.kid.get());
      for (int k = 0; k < kInheritedKeys; ++k)
        if (page.inherited[k]) pdf_dict_put(ctx, dictionary, keys[k], page.inherited[k].get());
      if (pdf_is_indirect(ctx, root)) pdf_dict_put(ctx, dictionary, PDF_NAME(Parent), root);
      pdf_array_push(ctx, kids.get(), page.kid.get());
    });
  }
  guarded([&](fz_context* ctx) {
    pdf_obj* node = pdf_resolve_indirect(ctx, root);
    pdf_dict_put(ctx, node, PDF_NAME(Kids), kids.get());
    pdf_dict_put_int(ctx, node, PDF_NAME(Count), int64_t(pages.size()));
    pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
  });
}

}  // namespace

PageTreeCheck repairPageTree(pdf_document* doc) {
  const PdfObjRef root = rootReference(doc);
  const int repairsBefore = guarded([&](fz_context* ctx) { return pdf_was_repaired(ctx, doc); });
  TreeWalk tree = walk(root.get(), true);
  // Reading an object can make MuPDF rebuild its cross-reference data; walk what the rebuilt data gives.
  if (guarded([&](fz_context* ctx) { return pdf_was_repaired(ctx, doc); }) != repairsBefore) {
    tree = walk(rootReference(doc).get(), true);
  }
  const int pages = int(tree.pages.size());
  const bool repaired = !tree.sound;
  if (repaired) flatten(doc, rootReference(doc).get(), tree.pages);
  return {repaired, pages, {std::move(tree.pageObjects), tree.allIndirect}};
}

PageObjects reachablePageObjects(pdf_document* doc) {
  TreeWalk tree = walk(rootReference(doc).get(), false);
  return {std::move(tree.pageObjects), tree.allIndirect};
}

}  // namespace mupdf
