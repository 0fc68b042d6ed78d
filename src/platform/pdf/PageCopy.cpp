// Copying pages between documents with their annotations and form fields. pdf_graft_page copies neither
// /Annots nor the fields, so pages are copied here with ObjectCopier and the fields joined to /AcroForm.

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/ObjectCopier.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

constexpr int kMaxFieldDepth = core::limits::kMaxTreeDepth;

struct SourcePage {
  int index;
  int number;  // the page dictionary's object number in the source
};

std::vector<int> annotationNumbers(pdf_document* source, int pageNumber) {
  std::vector<int> numbers;
  // Borrowed from the page, which the document's object cache keeps.
  pdf_obj* annots = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* page = pdf_load_object(ctx, source, pageNumber);
    pdf_obj* array = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    pdf_drop_obj(ctx, page);
    return array;
  });
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, annots); });
  for (int i = 0; i < count; ++i) {
    const int number = mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, pdf_array_get(ctx, annots, i)); });
    if (number > 0) numbers.push_back(number);
  }
  return numbers;
}

// The source's form as it is listed from /AcroForm /Fields: each node's parent (0 for the roots). Some
// writers leave /Parent out of widgets that a field lists as kids, so the tree is read from the top.
std::unordered_map<int, int> fieldTree(pdf_document* source) {
  std::unordered_map<int, int> parents;
  struct Pending {
    int number, parent, depth;
  };
  std::vector<Pending> pending;
  pdf_obj* fields = mupdf::guarded([&](fz_context* ctx) {
    return pdf_dict_getl(ctx, pdf_trailer(ctx, source), PDF_NAME(Root), PDF_NAME(AcroForm), PDF_NAME(Fields), nullptr);
  });
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, fields); });
  for (int i = 0; i < count; ++i)
    pending.push_back({mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, pdf_array_get(ctx, fields, i)); }), 0, 0});
  while (!pending.empty()) {
    const Pending node = pending.back();
    pending.pop_back();
    if (node.number <= 0 || node.depth > kMaxFieldDepth || !parents.emplace(node.number, node.parent).second) continue;
    pdf_obj* kids = mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* object = pdf_load_object(ctx, source, node.number);
      pdf_obj* array = pdf_dict_get(ctx, object, PDF_NAME(Kids));  // borrowed; the object cache keeps it
      pdf_drop_obj(ctx, object);
      return array;
    });
    const int kidCount = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, kids); });
    for (int i = 0; i < kidCount; ++i) {
      const int kid = mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, pdf_array_get(ctx, kids, i)); });
      pending.push_back({kid, node.number, node.depth + 1});
    }
  }
  return parents;
}

int parentField(pdf_document* source, const std::unordered_map<int, int>& tree, int number) {
  if (const auto found = tree.find(number); found != tree.end()) return found->second;
  return mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* object = pdf_load_object(ctx, source, number);
    const int parent = pdf_to_num(ctx, pdf_dict_get(ctx, object, PDF_NAME(Parent)));
    pdf_drop_obj(ctx, object);
    return parent;
  });
}

// A widget and the fields above it, the widget first.
std::vector<int> fieldChain(pdf_document* source, const std::unordered_map<int, int>& tree, int widgetNumber) {
  std::vector<int> chain{widgetNumber};
  std::unordered_set<int> seen{widgetNumber};
  for (int depth = 0; depth < kMaxFieldDepth; ++depth) {
    const int parent = parentField(source, tree, chain.back());
    if (parent <= 0 || !seen.insert(parent).second) break;
    chain.push_back(parent);
  }
  return chain;
}

bool isWidget(pdf_document* source, int number) {
  return mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* object = pdf_load_object(ctx, source, number);
    const bool widget = pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Subtype)), PDF_NAME(Widget));
    pdf_drop_obj(ctx, object);
    return widget;
  });
}

// Keys of a page dictionary that do not travel with a copy: the tree position, the annotations (copied
// separately), article beads and the structure tree index, whose targets stay behind.
bool staysBehind(fz_context* ctx, pdf_obj* key) {
  return pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(Annots)) ||
         pdf_name_eq(ctx, key, PDF_NAME(B)) || pdf_name_eq(ctx, key, PDF_NAME(StructParents));
}

// A new page dictionary for the target: the page's own entries and the inherited ones it relies on.
void copyPageDictionary(ObjectCopier& copier, pdf_document* source, pdf_document* target, int sourceNumber,
                        int targetNumber, const std::vector<int>& annotations) {
  pdf_obj* page = mupdf::guarded([&](fz_context* ctx) { return pdf_load_object(ctx, source, sourceNumber); });
  auto owned = mupdf::PdfObjRef::adopt(page);
  auto copy = mupdf::PdfObjRef::adopt(mupdf::guarded([&](fz_context* ctx) { return pdf_new_dict(ctx, target, 16); }));
  pdf_obj* result = copy.get();

  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_len(ctx, page); });
  for (int i = 0; i < count; ++i) {
    pdf_obj* key = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_key(ctx, page, i); });
    if (mupdf::guarded([&](fz_context* ctx) { return staysBehind(ctx, key); })) continue;
    auto value = copier.copy(mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_val(ctx, page, i); }));
    if (!value) continue;
    pdf_obj* item = value.get();
    mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, result, key, item); });
  }
  for (pdf_obj* inherited : {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)}) {
    if (mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, result, inherited) != nullptr; })) continue;
    pdf_obj* found = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_inheritable(ctx, page, inherited); });
    if (!found) continue;
    auto value = copier.copy(found);
    pdf_obj* item = value.get();
    if (item) mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, result, inherited, item); });
  }

  if (!annotations.empty()) {
    auto array = mupdf::PdfObjRef::adopt(
        mupdf::guarded([&](fz_context* ctx) { return pdf_new_array(ctx, target, int(annotations.size())); }));
    for (int number : annotations) {
      auto reference = mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_indirect(ctx, source, number, 0); }));
      auto value = copier.copy(reference.get());
      pdf_obj* item = value.get();
      if (item) mupdf::guarded([&](fz_context* ctx) { pdf_array_push(ctx, array.get(), item); });
    }
    pdf_obj* annots = array.get();
    mupdf::guarded([&](fz_context* ctx) { pdf_dict_put(ctx, result, PDF_NAME(Annots), annots); });
  }
  mupdf::guarded([&](fz_context* ctx) { pdf_update_object(ctx, target, targetNumber, result); });
}

// The target's /AcroForm, made when missing.
pdf_obj* targetAcroForm(fz_context* ctx, pdf_document* target) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, target), PDF_NAME(Root));
  pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  if (!pdf_is_dict(ctx, form)) {
    pdf_dict_put_drop(ctx, root, PDF_NAME(AcroForm), pdf_add_new_dict(ctx, target, 4));
    form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
  }
  if (!pdf_is_array(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields)))) pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 4);
  return form;
}

// Adds the copied root fields to the target's /Fields and brings the source's default resources and
// appearance where the target has none of its own.
void mergeAcroForm(ObjectCopier& copier, pdf_document* source, pdf_document* target, const std::set<int>& roots) {
  pdf_obj* form = mupdf::guarded([&](fz_context* ctx) { return targetAcroForm(ctx, target); });
  pdf_obj* fields = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, form, PDF_NAME(Fields)); });
  for (int root : roots) {
    const int copied = copier.copiedNumber(root);
    if (copied <= 0) continue;
    mupdf::guarded([&](fz_context* ctx) {
      const int count = pdf_array_len(ctx, fields);
      for (int i = 0; i < count; ++i)
        if (pdf_to_num(ctx, pdf_array_get(ctx, fields, i)) == copied) return;
      pdf_array_push_drop(ctx, fields, pdf_new_indirect(ctx, target, copied, 0));
    });
  }

  pdf_obj* sourceForm = mupdf::guarded([&](fz_context* ctx) {
    return pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, source), PDF_NAME(Root)), PDF_NAME(AcroForm));
  });
  if (!sourceForm) return;
  for (const char* key : {"DA", "NeedAppearances"}) {
    pdf_obj* value = mupdf::guarded([&](fz_context* ctx) {
      return pdf_dict_gets(ctx, form, key) ? nullptr : pdf_dict_gets(ctx, sourceForm, key);
    });
    if (!value) continue;
    auto copied = copier.copy(value);
    pdf_obj* item = copied.get();
    if (item) mupdf::guarded([&](fz_context* ctx) { pdf_dict_puts(ctx, form, key, item); });
  }
  // Default resources merge per category (/Font, /XObject ...), keeping the target's own entries.
  pdf_obj* sourceResources = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get(ctx, sourceForm, PDF_NAME(DR)); });
  const int categories = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_len(ctx, sourceResources); });
  for (int c = 0; c < categories; ++c) {
    pdf_obj* category = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_key(ctx, sourceResources, c); });
    pdf_obj* entries = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_val(ctx, sourceResources, c); });
    const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_len(ctx, entries); });
    for (int i = 0; i < count; ++i) {
      pdf_obj* name = mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_key(ctx, entries, i); });
      const bool present = mupdf::guarded([&](fz_context* ctx) {
        return pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_dict_get(ctx, form, PDF_NAME(DR)), category), name) != nullptr;
      });
      if (present) continue;
      auto copied = copier.copy(mupdf::guarded([&](fz_context* ctx) { return pdf_dict_get_val(ctx, entries, i); }));
      pdf_obj* item = copied.get();
      if (!item) continue;
      mupdf::guarded([&](fz_context* ctx) {
        pdf_obj* resources = pdf_dict_get(ctx, form, PDF_NAME(DR));
        if (!pdf_is_dict(ctx, resources)) resources = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 4);
        pdf_obj* target = pdf_dict_get(ctx, resources, category);
        if (!pdf_is_dict(ctx, target)) target = pdf_dict_put_dict(ctx, resources, category, 4);
        pdf_dict_put(ctx, target, name, item);
      });
    }
  }
}

// Copies one round of pages, in which no source page appears twice (two copies of one page must not
// share annotation objects, so each repeat goes into a later round with a copier of its own).
std::vector<int> copyRound(pdf_document* source, pdf_document* target, const std::vector<SourcePage>& pages) {
  ObjectCopier copier(source, target);
  std::vector<int> targetNumbers;
  for (const SourcePage& page : pages) {
    const int number = mupdf::guarded([&](fz_context* ctx) { return pdf_create_object(ctx, target); });
    copier.redirect(page.number, number);
    targetNumbers.push_back(number);
  }

  // Widgets of the copied pages bring their fields, but a field keeps only the kids that come along.
  // Only fields the source's form lists join the target's form.
  const auto tree = fieldTree(source);
  std::map<int, std::vector<int>> annotationsByPage;
  std::unordered_set<int> keptKids;
  std::set<int> rootFields;
  for (const SourcePage& page : pages) {
    auto& annotations = annotationsByPage[page.number] = annotationNumbers(source, page.number);
    for (int annotation : annotations) {
      if (!isWidget(source, annotation)) continue;
      const auto chain = fieldChain(source, tree, annotation);
      keptKids.insert(chain.begin(), chain.end());
      if (const auto root = tree.find(chain.back()); root != tree.end() && root->second == 0) rootFields.insert(chain.back());
    }
  }
  copier.setKidsFilter([&keptKids](int number) { return keptKids.contains(number); });

  for (size_t i = 0; i < pages.size(); ++i)
    copyPageDictionary(copier, source, target, pages[i].number, targetNumbers[i], annotationsByPage[pages[i].number]);
  if (!rootFields.empty()) {
    // Roots a widget reaches only through the source's /Kids (no /Parent) are copied here.
    for (int root : rootFields) {
      auto reference = mupdf::PdfObjRef::adopt(
          mupdf::guarded([&](fz_context* ctx) { return pdf_new_indirect(ctx, source, root, 0); }));
      copier.copy(reference.get());
    }
    mergeAcroForm(copier, source, target, rootFields);
  }
  return targetNumbers;
}

}  // namespace

int Document::insertPageCopies(const Document& source, std::span<const int> sourceIndices, int index) {
  if (locked_) throw std::logic_error("pages cannot be added to a locked document");
  if (source.isLocked()) return 0;
  const int sourceCount = source.pageIndex().count();

  // Rounds of distinct pages, keeping the order given within the final sequence.
  std::vector<std::vector<SourcePage>> rounds;
  std::vector<std::pair<size_t, size_t>> placement;  // (round, position in round) for each copy, in order
  std::map<int, size_t> timesSeen;
  for (int sourceIndex : sourceIndices) {
    if (sourceIndex < 0 || sourceIndex >= sourceCount) continue;
    const int number = source.pageIndex().objectNumber(sourceIndex);
    const size_t round = timesSeen[number]++;
    if (rounds.size() <= round) rounds.emplace_back();
    placement.emplace_back(round, rounds[round].size());
    rounds[round].push_back({sourceIndex, number});
  }
  if (placement.empty()) return 0;

  std::vector<std::vector<int>> copied;
  for (const auto& round : rounds) copied.push_back(copyRound(source.pdf_, pdf_, round));

  int at = std::clamp(index, 0, pageCount());
  for (const auto& [round, position] : placement) {
    const int number = copied[round][position];
    mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* page = pdf_new_indirect(ctx, pdf_, number, 0);
      fz_try(ctx) pdf_insert_page(ctx, pdf_, at, page);
      fz_always(ctx) pdf_drop_obj(ctx, page);
      fz_catch(ctx) fz_rethrow(ctx);
    });
    ++at;
  }
  renumberLoadedPages();
  return int(placement.size());
}

}  // namespace pdf
