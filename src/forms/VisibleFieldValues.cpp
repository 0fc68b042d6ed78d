#include "forms/VisibleFieldValues.h"

#include <algorithm>

#include "forms/FieldOrder.h"
#include "forms/FontDocumentScope.h"
#include "forms/NameDrawOps.h"
#include "forms/OwnOverlays.h"
#include "forms/PlatformAnnotations.h"
#include "forms/ReplayPlacements.h"
#include "forms/TextOverlay.h"
#include "forms/UnicodeFieldAppearance.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"

namespace forms {
namespace {

std::vector<QString> namesInFieldOrder(const FieldValues& values) {
  std::vector<QString> names;
  names.reserve(values.size());
  for (const auto& entry : values) names.push_back(entry.first);
  std::stable_sort(names.begin(), names.end(), fieldNameOrder);
  return names;
}

bool onSelectedPage(const pdf::Widget& widget, const std::optional<std::set<int>>& pages, const pdf::Document* document) {
  if (!pages || !document) return true;
  const auto page = widget.page();
  return !page || pages->contains(document->indexOf(*page));
}

bool takesText(const pdf::Widget& widget) {
  const auto type = widget.fieldType();
  return type != pdf::Widget::FieldType::button && type != pdf::Widget::FieldType::signature;
}

// The widget's own text is set as its overlay paints it, so that where the page shows the widget's own
// drawing too, both agree.
void restyle(pdf::Widget& widget, const NameDrawOp& op) {
  widget.setFont({op.font.postScriptName(), float(op.font.pointSize())});
  widget.setFontColor(op.color);
  // The field's /MK background and border stay: its appearance keeps the look the file gives the field.
  widget.setColor(std::nullopt);
  widget.setAlignment(static_cast<pdf::TextAlignment>(op.alignment));
  widget.setShouldDisplay(true);
}

void removeNamed(pdf::Page& page, const std::string& name) {
  page.annotations().removeOverlaysNamed(name);
  // Files saved by earlier versions may hold overlays as annotations of their own.
  for (const auto& annotation : page.annotations().all())
    if (annotation->name() == name) page.annotations().remove(annotation);
}

struct FieldEntry {
  const QString& name;
  const QString& value;
  const std::vector<std::shared_ptr<pdf::Widget>>& widgets;
};

void applyToWidget(const FieldEntry& field, pdf::Widget& widget, const FormTextStyle& style) {
  const auto place = platform::placementOf(widget);
  const FormSlot slot = formSlot(widget, field.name, place ? place->pageIndex : 0);
  const std::optional<NameDrawOp> op = overlayDrawOp(field.value, slot, style);
  // An emptied field has nothing to show, so its look stays as it is.
  bool restyled = false;
  if (op && field.widgets.size() < 2 && !AppearanceReplay::placement(widget)) {
    try {
      restyle(widget, *op);
      restyled = true;
    } catch (const mupdf::Error&) {
      // The widget keeps its own look; the overlay still shows the value.
    }
  }
  // The value is set after the look, so that the appearance drawn for it (ours where the platform's would
  // lose letters) is the one the live document keeps and a save after a page edit writes.
  const std::string value = field.value.toStdString();
  if (widget.stringValue().value_or(std::string()) != value)
    widget.setStringValue(value);
  else if (restyled && needsUnicodeAppearance(widget, field.value))
    writeUnicodeAppearance(widget);

  const auto page = widget.page();
  if (!page) return;
  const QString name = overlayName(field.name, widget, field.widgets);
  removeNamed(*page, name.toStdString());
  if (!op) return;
  if (const pdf::Document* owner = page->document(); owner && !owner->permissions().allowsCommenting) return;
  page->annotations().addOverlay(makeTextOverlay(name, *op));
}

}  // namespace

std::optional<NameDrawOp> overlayDrawOp(const QString& value, const FormSlot& slot, const FormTextStyle& style) {
  if (value.isEmpty() || !takesPaintedText(slot)) return std::nullopt;
  return nameDrawOp(value, slot, style);
}

void applyVisibleFieldValues(const FieldValues& values, const std::optional<std::set<int>>& pages,
                             pdf::Document* document, const WidgetsByName& widgetsByName, const FormTextStyle& style) {
  DocumentFont::FontDocumentScope scope(document ? std::optional(document->stableID()) : std::nullopt);
  useOwnTextAppearances();
  for (const QString& name : namesInFieldOrder(values)) {
    const auto found = widgetsByName.find(name);
    if (found == widgetsByName.end() || found->second.empty()) continue;
    const FieldEntry field{name, values.at(name), found->second};
    for (const auto& widget : field.widgets) {
      if (!widget || !takesText(*widget) || !onSelectedPage(*widget, pages, document)) continue;
      try {
        applyToWidget(field, *widget, style);
      } catch (const mupdf::Error&) {
        // A widget MuPDF cannot change keeps what it had; the other widgets still get their values.
      }
    }
  }
}

}  // namespace forms
