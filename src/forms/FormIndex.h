#pragma once
// The document's form fields: one item per field name in field order, the widgets of each name (in page
// order, then each page's annotation order) and one slot per widget. Built in one pass over the pages; a
// value, never updated in place: after a page or annotation edit the owner builds a new one. Main thread.
//
// Push buttons hold no value and are left out. Names are the widgets' partial names (the nearest /T) with
// white space trimmed; a widget without one is "Field <page number>.<annotation number on that page>",
// counting every annotation of the page from 1.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QString>

#include "forms/FieldValues.h"
#include "forms/FormFieldItem.h"
#include "forms/WidgetAppearance.h"

namespace pdf {
class Document;
class Widget;
}  // namespace pdf

namespace forms {

using WidgetsByName = std::map<QString, std::vector<std::shared_ptr<pdf::Widget>>>;

struct FormIndex {
  std::vector<FormFieldItem> items;
  WidgetsByName widgetsByName;
  std::vector<FormSlot> formSlots;  // "slots" is a Qt keyword macro
};

FormFieldItem::Kind fieldKind(const pdf::Widget& widget);

// Empty for a locked document. Reads every widget's appearance (cached per document, WidgetAppearance.h).
FormIndex buildFormIndex(pdf::Document& document);

// The 0-based indices of the pages the widgets of those names lie on.
std::set<int> pagesForFieldNames(const std::vector<QString>& names, const WidgetsByName& widgets,
                                 const pdf::Document& document);

// One slot per widget of the map that lies on a page of the document, read afresh (names in map order).
std::vector<FormSlot> rebuildFormSlots(const pdf::Document& document, const WidgetsByName& widgets);

// The slot of one widget under a name; `page` (WidgetAppearance.h), when given, is that of its page.
FormSlot formSlot(const pdf::Widget& widget, const QString& name, int pageIndex,
                  const DocumentFont::PageReading* page = nullptr);

}  // namespace forms
