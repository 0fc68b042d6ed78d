/*
 * Collects a document's form widgets, groups them by field name and derives a sorted field list
 * and drawing slots from them. buildFormIndex makes one pass over the pages, storing widgets and
 * slots as it meets them, and makes the items only after the names have been sorted. fieldKind and
 * formSlot translate a single widget; rebuildFormSlots uses them again on a name map built
 * earlier. The map holds shared ownership of the widgets, which keeps the raw pointers used during
 * building valid.
 */
#include "forms/FormIndex.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "forms/FieldDictionaryAppearance.h"
#include "forms/FieldOrder.h"
#include "forms/OwnOverlays.h"
#include "forms/PlatformAnnotations.h"
#include "forms/WidgetAppearance.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

// A name of nothing but white space counts as missing. The fallback is made of positions: the
// fourth annotation on page index 2 becomes "Field 3.4", so it changes when earlier annotations or
// pages are added or removed.
QString indexedName(const pdf::Widget& widget, int pageIndex, int annotationNumber) {
  const auto name = widget.fieldName();
  const QString trimmed = name ? QString::fromStdString(*name).trimmed() : QString();
  if (!trimmed.isEmpty()) return trimmed;
  return QStringLiteral("Field %1.%2").arg(pageIndex + 1).arg(annotationNumber);
}

// The kind is passed in rather than worked out again, so the item agrees with the slot made for
// the same widget.
FormFieldItem itemFor(const pdf::Widget& widget, const QString& name, int pageIndex, FormFieldItem::Kind kind) {
  FormFieldItem item;
  item.id = item.name = name;
  item.kind = kind;
  item.pageIndex = pageIndex;
  item.readOnly = widget.isReadOnly();
  if (item.kind == FormFieldItem::Kind::checkbox || item.kind == FormFieldItem::Kind::radio) {
    // This is the state of the one widget given; for a radio group buildFormIndex corrects it
    // afterwards from the other buttons.
    item.value = widget.buttonState() ? QStringLiteral("1") : QStringLiteral("0");
  } else {
    item.value = QString::fromStdString(widget.stringValue().value_or(std::string()));
  }
  for (const std::string& choice : widget.choices()) item.choices.push_back(QString::fromStdString(choice));
  return item;
}

}  // namespace

FormFieldItem::Kind fieldKind(const pdf::Widget& widget) {
  using Kind = FormFieldItem::Kind;
  switch (widget.fieldType()) {
    case pdf::Widget::FieldType::text: return Kind::text;
    case pdf::Widget::FieldType::choice: return Kind::choice;
    case pdf::Widget::FieldType::signature: return Kind::signature;
    case pdf::Widget::FieldType::button:
      // Any button that is not a radio button is reported as a check box, so callers must sort out
      // other button types beforehand.
      return widget.controlType() == pdf::Widget::ControlType::radioButton ? Kind::radio : Kind::checkbox;
    case pdf::Widget::FieldType::unknown: break;
  }
  return Kind::unknown;
}

// Called with a page reading while the index is built and without one from rebuildFormSlots.
// Optional values are copied as they are, so an absent colour, size or font stays distinguishable
// from a set one.
FormSlot formSlot(const pdf::Widget& widget, const QString& name, int pageIndex,
                  const DocumentFont::PageReading* page) {
  FormSlot slot;
  // The bounds are set first because reading the appearance takes them as input.
  slot.bounds = platform::bounds(widget);
  const DocumentFont::Appearance a = DocumentFont::widgetAppearance(widget, page, slot.bounds);
  slot.name = name;
  slot.kind = fieldKind(widget);
  slot.pageIndex = pageIndex;
  // The widget's own alignment counts only when the appearance states none: an appearance that
  // says left wins over a centred widget. In the fallback case fieldAlignment stays empty although
  // alignmentCentered is true.
  slot.alignmentCentered = a.alignment == DocumentFont::Alignment::center ||
                           (!a.alignment && widget.alignment() == pdf::TextAlignment::center);
  slot.fontName = a.name;
  slot.fontSize = a.size;
  slot.fieldAlignment = a.alignment;
  slot.colorRed = a.red;
  slot.colorGreen = a.green;
  slot.colorBlue = a.blue;
  slot.autoSize = a.explicitAutoSize;
  // A missing maximum length counts as 0, so the comb flag on its own does not make a comb.
  slot.comb = a.comb.value_or(false) && a.maxLength.value_or(0) >= 2;
  slot.maxLength = a.maxLength;
  slot.rotation = a.rotation.value_or(0);
  slot.backgroundRed = a.backgroundRed;
  slot.backgroundGreen = a.backgroundGreen;
  slot.backgroundBlue = a.backgroundBlue;
  slot.borderRed = a.borderRed;
  slot.borderGreen = a.borderGreen;
  slot.borderBlue = a.borderBlue;
  slot.baselineFraction = a.baselineFraction;
  return slot;
}

FormIndex buildFormIndex(pdf::Document& document) {
  FormIndex index;
  // The check comes before the catalog or any page is touched; the caller gets an index with no
  // items, widgets or slots.
  if (document.isLocked()) return index;
  pdf_obj* catalog = platform::catalog(document);
  std::optional<DocumentFont::Appearance> formDefaults;  // read once, with the first widget
  // The first widget of each name, in the order met; items are made from them once the order is known.
  struct FirstWidget {
    const pdf::Widget* widget;
    const QString* name;  // the map's key: it stays where it is
    int pageIndex;
    FormFieldItem::Kind kind;  // as its slot has it
  };
  std::vector<FirstWidget> firstWidgets;
  for (int p = 0, pages = document.pageCount(); p < pages; ++p) {
    const auto page = document.page(p);
    if (!page || !page->listsWidgets()) continue;  // loading a page without widgets finds none
    int number = 0;
    std::optional<DocumentFont::PageReading> reading;  // made once per page, when it has a widget
    for (const auto& annotation : page->annotations().all()) {
      // Counted before any filtering, because fallback names use the annotation's position among
      // all annotations of the page, not among its widgets.
      ++number;
      auto widget = std::dynamic_pointer_cast<pdf::Widget>(annotation);
      if (!widget || !pdf::isWidget(*widget) || isOwnOverlay(*widget)) continue;
      // try_emplace leaves an existing list alone, so widgets with the same name on different
      // pages end up in one list. Map nodes do not move on later insertions, which is why
      // references and pointers to the key stay good for the rest of the build.
      const auto named = index.widgetsByName.try_emplace(indexedName(*widget, p, number)).first;
      const QString& name = named->first;
      auto& list = named->second;
      list.push_back(widget);
      // Delayed until a widget has passed the filter, so a page with nothing but other annotations
      // costs no reading.
      if (!reading) {
        if (!formDefaults) formDefaults = DocumentFont::formDefaultsAppearance(catalog);
        reading = DocumentFont::pageReading(catalog, {&document, p, page->object()}, *formDefaults);
      }
      // Slots are appended in page and annotation order and are not sorted with the items, so an
      // item's position says nothing about its slot's position.
      index.formSlots.push_back(formSlot(*widget, name, p, &*reading));
      // A list length of 1 right after the push means the name is new. The raw widget pointer is
      // kept alive by the shared pointer in that list.
      if (list.size() == 1) firstWidgets.push_back({widget.get(), &name, p, index.formSlots.back().kind});
    }
  }
  // Each name's order key is made once; comparing normalised names on every step would dominate big forms.
  // The positions are sorted, and each item is made in its place.
  std::vector<FieldOrderKey> keys;
  keys.reserve(firstWidgets.size());
  for (const FirstWidget& first : firstWidgets) keys.push_back(fieldOrderKey(*first.name));
  std::vector<std::size_t> order(firstWidgets.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  // Sorting positions leaves keys and firstWidgets aligned. If the names met at 0, 1 and 2 should
  // come third, first and second, order becomes 1, 2, 0. Names with equal keys keep the order in
  // which they were met.
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  index.items.reserve(order.size());
  for (const std::size_t i : order) {
    const FirstWidget& first = firstWidgets[i];
    FormFieldItem item = itemFor(*first.widget, *first.name, first.pageIndex, first.kind);
    // A radio group is on when any of its buttons is, not only its first: the value is written back to the
    // group when the document opens, and the first button's state would switch the chosen one off.
    if (item.kind == FormFieldItem::Kind::radio) {
      // at() cannot miss here, since the name points to a key of this same map.
      const auto& group = index.widgetsByName.at(*first.name);
      if (std::any_of(group.begin(), group.end(), [](const auto& widget) { return widget->buttonState(); }))
        item.value = QStringLiteral("1");
    }
    index.items.push_back(std::move(item));
  }
  return index;
}

// Names without widgets and widgets that no longer have a page are passed over; the set merges
// several widgets on one page into a single index.
std::set<int> pagesForFieldNames(const std::vector<QString>& names, const WidgetsByName& widgets,
                                 const pdf::Document& document) {
  std::set<int> pages;
  for (const QString& name : names) {
    const auto found = widgets.find(name);
    if (found == widgets.end()) continue;
    for (const auto& widget : found->second) {
      const auto page = widget->page();
      if (!page) continue;
      const int index = document.indexOf(*page);
      // A negative index means the page is not in this document.
      if (index >= 0) pages.insert(index);
    }
  }
  return pages;
}

// Page numbers are looked up again rather than taken from the old slots, so they follow page
// moves. The result is grouped by name, unlike the page order buildFormIndex produces.
std::vector<FormSlot> rebuildFormSlots(const pdf::Document& document, const WidgetsByName& widgets) {
  std::vector<FormSlot> result;
  for (const auto& [name, list] : widgets) {
    for (const auto& widget : list) {
      const auto page = widget->page();
      if (!page) continue;
      // No page reading is passed, so formSlot's default of null applies.
      result.push_back(formSlot(*widget, name, document.indexOf(*page)));
    }
  }
  return result;
}

}  // namespace forms
