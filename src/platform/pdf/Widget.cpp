/*
 * Reads and changes a form widget's dictionary entries through MuPDF. Reading starts at the widget
 * and climbs toward its field: parentOf supplies each step up, and fieldDictionary stops at the
 * first dictionary with /T. The constructor settles listingField_ once, and parentOf then uses it
 * in place of a missing /Parent, so later lookups and writes reach the right field. Writing goes
 * the other way: the setters check type and flags, store /V on the field, and use widgetsOfField
 * to reach the widgets that show the same value.
 */
#include "platform/pdf/Widget.h"

#include <atomic>
#include <set>

#include "platform/core/InputLimits.h"
#include "platform/mupdf/Guard.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"

namespace pdf {

namespace {

// Limits each walk up or down the field tree, so that a damaged form whose links form a loop still
// ends.
constexpr int kMaxDepth = core::limits::kMaxTreeDepth;
// The PDF standard counts flag bits from 1, so its bit 17 (push button) is 1 << 16 here, bit 16
// (radio) is 1 << 15 and bit 25 (comb) is 1 << 24.
constexpr int kReadOnly = 1;
constexpr int kPushButton = 1 << 16;
constexpr int kRadio = 1 << 15;
constexpr int kComb = 1 << 24;

// The number of components decides the colour space: 1 is grey, 3 is RGB, 4 is CMYK. CMYK {0, 1,
// 1, 0} gives red: (1-0)*(1-0) = 1, then (1-1)*(1-0) = 0 twice. An empty array, or one of another
// length, gives no colour.
std::optional<gfx::Rgba> colorFromArray(const std::vector<float>& c) {
  switch (c.size()) {
    case 1:
      return gfx::Rgba{c[0], c[0], c[0]};
    case 3:
      return gfx::Rgba{c[0], c[1], c[2]};
    case 4:
      return gfx::Rgba{(1 - c[0]) * (1 - c[3]), (1 - c[1]) * (1 - c[3]), (1 - c[2]) * (1 - c[3])};
    default:
      return std::nullopt;
  }
}

// Counts characters, not bytes, so that the cut cannot fall inside a UTF-8 sequence: "éab" cut to
// 2 characters keeps the 3 bytes of "éa". The copy supplies the terminating zero that the loop
// stops at when the text is shorter than `count`.
std::string truncatedToCharacters(std::string_view text, int count) {
  const std::string whole(text);
  const char* at = whole.c_str();
  for (int i = 0; i < count && *at; ++i) {
    int rune = 0;
    at += fz_chartorune(&rune, at);
  }
  return whole.substr(0, at - whole.c_str());
}

// The returned characters belong to MuPDF; a caller that needs them beyond the guarded call has to
// copy them, as onStateName() does.
const char* onStateOf(fz_context* ctx, pdf_obj* widget) {
  return pdf_to_name(ctx, pdf_button_field_on_state(ctx, widget));
}

}  // namespace

Widget::Widget(mupdf::DocumentRef owner, mupdf::PdfObjRef object) : Annotation(std::move(owner), std::move(object)) {
  pdf_obj* self = this->object();
  // Only a widget that is neither in a field tree nor a field itself (no /T) can be a listed kid; searching
  // the form's fields for every merged field-widget would make reading a form quadratic.
  const bool standsAlone = mupdf::guarded([&](fz_context* ctx) {
    return !pdf_dict_get(ctx, self, PDF_NAME(Parent)) && !pdf_dict_get(ctx, self, PDF_NAME(T));
  });
  if (standsAlone) listingField_ = findListingField();
}

// Walks the form's /Fields tree depth first and compares the address of each resolved kid with
// this widget's object. The result is empty when the document is not a PDF, has no fields, or no
// field lists the widget.
mupdf::PdfObjRef Widget::findListingField() const {
  pdf_document* doc = ownerDocument();
  if (!doc) return {};
  pdf_obj* self = object();
  pdf_obj* fields = mupdf::guarded([&](fz_context* ctx) {
    return pdf_dict_getl(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root), PDF_NAME(AcroForm), PDF_NAME(Fields), nullptr);
  });
  std::set<pdf_obj*> seen;
  std::vector<std::pair<pdf_obj*, int>> pending;
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, fields); });
  for (int i = 0; i < count; ++i) {
    pending.emplace_back(
        mupdf::guarded([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, pdf_array_get(ctx, fields, i)); }), 0);
  }
  while (!pending.empty()) {
    // Both values are copied out before pop_back() destroys the entry they come from.
    pdf_obj* const node = pending.back().first;
    const int depth = pending.back().second;
    pending.pop_back();
    // `seen` makes a node that is reachable twice, or that is its own descendant, count once;
    // without it a loop would be walked again and again down to the depth limit.
    if (!node || depth > kMaxDepth || !seen.insert(node).second) continue;
    const int kids =
        mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))); });
    for (int i = 0; i < kids; ++i) {
      pdf_obj* kid = mupdf::guarded([&](fz_context* ctx) {
        return pdf_resolve_indirect(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), i));
      });
      // The reference is retained because listingField_ keeps the field long after this search is
      // over.
      if (kid == self) return mupdf::PdfObjRef::retain(node);
      pending.emplace_back(kid, depth + 1);
    }
  }
  return {};
}

// A real /Parent wins. The listing field stands in only for the widget's own dictionary; from
// there upward the ordinary /Parent links apply.
pdf_obj* Widget::parentOf(fz_context* ctx, pdf_obj* dict) const {
  pdf_obj* parent = pdf_dict_get(ctx, dict, PDF_NAME(Parent));
  if (!parent && listingField_ && dict == dictionary(ctx)) return listingField_.get();
  return parent;
}

// --- field entries ---

int Widget::fieldFlags() const {
  return mupdf::guarded([&](fz_context* ctx) { return pdf_to_int(ctx, inheritedEntry(ctx, PDF_NAME(Ff))); });
}

// When no dictionary on the way up has a /T, the widget's own is returned, so the setters still
// have a place to write /V. A caller that needs the name must therefore look for /T again, as
// fieldName() does.
pdf_obj* Widget::fieldDictionary() const {
  return mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* self = dictionary(ctx);
    pdf_obj* dict = self;
    for (int depth = 0; dict && depth <= kMaxDepth; ++depth) {
      if (pdf_dict_get(ctx, dict, PDF_NAME(T))) return dict;
      dict = parentOf(ctx, dict);
    }
    return self;
  });
}

std::optional<std::string> Widget::fieldName() const {
  pdf_obj* field = fieldDictionary();
  const char* name = mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* t = pdf_dict_get(ctx, field, PDF_NAME(T));
    return pdf_is_string(ctx, t) ? pdf_to_text_string(ctx, t) : nullptr;
  });
  if (!name) return std::nullopt;
  return std::string(name);
}

// The type is looked up with inheritance because a widget of a field with several widgets usually
// has no /FT of its own. A missing or unfamiliar type ends as unknown, which the setters refuse.
Widget::FieldType Widget::fieldType() const {
  pdf_obj* type = mupdf::guarded([&](fz_context* ctx) { return inheritedEntry(ctx, PDF_NAME(FT)); });
  return mupdf::guarded([&](fz_context* ctx) {
    if (pdf_name_eq(ctx, type, PDF_NAME(Tx))) return FieldType::text;
    if (pdf_name_eq(ctx, type, PDF_NAME(Btn))) return FieldType::button;
    if (pdf_name_eq(ctx, type, PDF_NAME(Ch))) return FieldType::choice;
    if (pdf_name_eq(ctx, type, PDF_NAME(Sig))) return FieldType::signature;
    return FieldType::unknown;
  });
}

Widget::ControlType Widget::controlType() const {
  if (fieldType() != FieldType::button) return ControlType::unknown;
  const int flags = fieldFlags();
  // Push button is tested first, so a field with both flags set (65536 + 32768 = 98304) counts as
  // a push button, and setButtonState() then refuses it.
  if (flags & kPushButton) return ControlType::pushButton;
  if (flags & kRadio) return ControlType::radioButton;
  return ControlType::checkBox;
}

bool Widget::isReadOnly() const { return (fieldFlags() & kReadOnly) != 0; }

std::optional<int> Widget::maximumLength() const {
  // 0 stands for a missing or non-integer entry as well as a stated 0; all of them mean no limit,
  // as a negative number does.
  const int length = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* value = inheritedEntry(ctx, PDF_NAME(MaxLen));
    return pdf_is_int(ctx, value) ? pdf_to_int(ctx, value) : 0;
  });
  if (length <= 0) return std::nullopt;
  return length;
}

bool Widget::hasComb() const { return fieldType() == FieldType::text && (fieldFlags() & kComb) != 0; }

std::vector<std::string> Widget::choices() const {
  pdf_obj* options = mupdf::guarded([&](fz_context* ctx) { return inheritedEntry(ctx, PDF_NAME(Opt)); });
  const int count = mupdf::guarded([&](fz_context* ctx) { return pdf_array_len(ctx, options); });
  std::vector<std::string> result;
  for (int i = 0; i < count; ++i) {
    // An option is its text, or a pair of export value and text.
    const char* text = mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* option = pdf_array_get(ctx, options, i);
      if (pdf_is_array(ctx, option)) option = pdf_array_get(ctx, option, 1);
      return pdf_to_text_string(ctx, option);
    });
    // An option without text still takes a place, so positions in the result match those in /Opt.
    // [[(de) (Germany)] (France)] gives "Germany", "France".
    result.emplace_back(text ? text : "");
  }
  return result;
}

// --- values ---

std::optional<std::string> Widget::stringValue() const {
  const char* text = mupdf::guarded([&](fz_context* ctx) -> const char* {
    pdf_obj* value = inheritedEntry(ctx, PDF_NAME(V));
    if (pdf_is_array(ctx, value)) value = pdf_array_get(ctx, value, 0);
    if (pdf_is_string(ctx, value)) return pdf_to_text_string(ctx, value);
    if (pdf_is_name(ctx, value)) return pdf_to_name(ctx, value);
    return nullptr;
  });
  if (!text) return std::nullopt;
  return std::string(text);
}

namespace {
// Shared by all widgets of the process and read at each text change; while it is null, MuPDF's own
// appearance stays.
std::atomic<Widget::TextAppearanceMaker> textAppearanceMaker{nullptr};
}  // namespace

void Widget::setTextAppearanceMaker(TextAppearanceMaker maker) { textAppearanceMaker.store(maker); }

bool Widget::setStringValue(std::string_view value) {
  const FieldType type = fieldType();
  if (isReadOnly() || (type != FieldType::text && type != FieldType::choice)) return false;
  const auto limit = maximumLength();
  // The limit applies to text fields only; a choice is passed on whole, since a shortened one
  // would no longer match its option. With a limit of 3, "abcdef" is stored as "abc".
  const std::string text = type == FieldType::text && limit ? truncatedToCharacters(value, *limit) : std::string(value);
  pdf_annot* live = liveAnnotation();
  if (!live) {
    // On no page: only the value changes; the appearance follows when it is put on one.
    pdf_obj* field = fieldDictionary();
    mupdf::guarded([&](fz_context* ctx) { pdf_dict_put_text_string(ctx, field, PDF_NAME(V), text.c_str()); });
    return true;
  }
  // The other widgets of the field share this value and would otherwise go on showing the old one.
  requestSiblingAppearances();
  const int accepted = mupdf::guarded([&](fz_context* ctx) {
    const int ok = type == FieldType::text ? pdf_set_text_field_value(ctx, live, text.c_str())
                                           : pdf_set_choice_field_value(ctx, live, text.c_str());
    pdf_update_annot(ctx, live);
    return ok;
  });
  // MuPDF takes a widget without /Parent for a field of its own; the value belongs to the field that lists it.
  if (accepted && listingField_) {
    pdf_obj* field = listingField_.get();
    pdf_obj* self = object();
    // Both steps are needed: the value moves to the listing field, and the widget's own /V goes,
    // because a nearer entry would hide the field's when values are inherited.
    mupdf::guarded([&](fz_context* ctx) {
      pdf_dict_put_text_string(ctx, field, PDF_NAME(V), text.c_str());
      pdf_dict_del(ctx, pdf_resolve_indirect(ctx, self), PDF_NAME(V));
    });
  }
  // Runs last, after pdf_update_annot() has written MuPDF's appearance and /V is in its final
  // place, so that what the maker draws is not overwritten and it reads the new value.
  if (accepted && type == FieldType::text)
    if (const TextAppearanceMaker maker = textAppearanceMaker.load()) maker(*this);
  return accepted != 0;
}

// Collects the leaves below the field, this widget included, in document order. A field merged
// with its only widget has no /Kids and yields itself. The pointers are borrowed, not retained.
std::vector<pdf_obj*> Widget::widgetsOfField() const {
  pdf_obj* field = fieldDictionary();
  std::vector<pdf_obj*> widgets;
  std::set<pdf_obj*> seen;
  std::vector<std::pair<pdf_obj*, int>> pending{{field, 0}};
  while (!pending.empty()) {
    pdf_obj* const node = pending.back().first;
    const int depth = pending.back().second;
    pending.pop_back();
    if (!seen.insert(node).second || depth > kMaxDepth) continue;
    const int kids = mupdf::guarded([&](fz_context* ctx) {
      pdf_obj* k = pdf_dict_get(ctx, node, PDF_NAME(Kids));
      // -1 marks a node without a /Kids array, which is a widget; 0 is an empty array, a field
      // that has none.
      return pdf_is_array(ctx, k) ? pdf_array_len(ctx, k) : -1;
    });
    if (kids < 0) {
      widgets.push_back(node);
      continue;
    }
    // Pushed in reverse because the stack hands back the last entry first: kids A, B, C go in as
    // C, B, A and come out as A, B, C.
    for (int i = kids - 1; i >= 0; --i) {
      pdf_obj* kid = mupdf::guarded([&](fz_context* ctx) {
        pdf_obj* k = pdf_resolve_indirect(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), i));
        // A kid with a name of its own is a field of its own, not one more widget of this field.
        return k && pdf_dict_get(ctx, k, PDF_NAME(T)) ? nullptr : k;
      });
      if (kid) pending.emplace_back(kid, depth + 1);
    }
  }
  return widgets;
}

void Widget::requestSiblingAppearances() {
  auto page = this->page();
  Document* document = page ? page->document() : nullptr;
  if (!document) return;
  pdf_obj* self = object();
  for (pdf_obj* widget : widgetsOfField()) {
    if (widget == self) continue;
    // A missing /P, or one that is not a reference, has object number 0 and so leads to index -1
    // rather than to a page.
    const int owner = mupdf::guarded([&](fz_context* ctx) { return pdf_to_num(ctx, pdf_dict_get(ctx, widget, PDF_NAME(P))); });
    const int pageIndex = owner > 0 ? document->indexOfPageObject(owner) : -1;
    auto sibling = document->page(pageIndex);
    pdf_page* live = sibling ? sibling->livePage() : nullptr;
    if (!live) continue;
    mupdf::guarded([&](fz_context* ctx) {
      for (pdf_annot* a = pdf_first_widget(ctx, live); a; a = pdf_next_widget(ctx, a)) {
        // MuPDF keeps its request on the loaded annotation, not on the dictionary, so the
        // annotation whose object is this widget has to be found on its page first.
        if (pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, a)) == widget) pdf_annot_request_resynthesis(ctx, a);
      }
    });
  }
}

// --- buttons ---

std::string Widget::onStateName() const {
  pdf_obj* dict = object();
  return mupdf::guarded([&](fz_context* ctx) { return onStateOf(ctx, dict); });
}

bool Widget::buttonState() const {
  if (fieldType() != FieldType::button) return false;
  const std::string on = onStateName();
  pdf_obj* field = fieldDictionary();
  return mupdf::guarded([&](fz_context* ctx) {
    // The widget's own /AS decides whenever it is a name. Only without one is the field's /V
    // compared with the on state: with /V /B, the widget whose on state is B is on and the one
    // with A is off.
    pdf_obj* state = pdf_dict_get(ctx, dictionary(ctx), PDF_NAME(AS));
    if (pdf_is_name(ctx, state)) return !pdf_name_eq(ctx, state, PDF_NAME(Off));
    pdf_obj* value = pdf_dict_get(ctx, field, PDF_NAME(V));
    return pdf_is_name(ctx, value) && on == pdf_to_name(ctx, value);
  });
}

bool Widget::setButtonState(bool on) {
  const ControlType control = controlType();
  if (isReadOnly() || (control != ControlType::checkBox && control != ControlType::radioButton)) return false;
  const std::string onName = onStateName();
  pdf_obj* field = fieldDictionary();
  pdf_obj* self = object();
  // In a radio group with on states A and B, switching B on sets B's /AS to B and A's to Off.
  // Switching B off changes only the widgets whose on state is B.
  for (pdf_obj* widget : widgetsOfField()) {
    mupdf::guarded([&](fz_context* ctx) {
      const bool sameState = onName == onStateOf(ctx, widget);
      if (widget == self || sameState) {
        pdf_dict_put_name(ctx, widget, PDF_NAME(AS), on ? onName.c_str() : "Off");
      } else if (on && control == ControlType::radioButton) {
        pdf_dict_put_name(ctx, widget, PDF_NAME(AS), "Off");
      }
    });
  }
  mupdf::guarded([&](fz_context* ctx) {
    // Switching off clears /V only if it names this widget's on state or is no name at all. If /V
    // is B, switching A off leaves B chosen.
    pdf_obj* value = pdf_dict_get(ctx, field, PDF_NAME(V));
    if (on)
      pdf_dict_put_name(ctx, field, PDF_NAME(V), onName.c_str());
    else if (!pdf_is_name(ctx, value) || onName == pdf_to_name(ctx, value))
      pdf_dict_put_name(ctx, field, PDF_NAME(V), "Off");
  });
  return true;
}

// --- appearance characteristics ---

std::optional<gfx::Rgba> Widget::characteristicColor(pdf_obj* key) const {
  // The length is read first so that the vector can be made outside the guarded calls: MuPDF
  // reports errors by longjmp, which would skip the destructor of a C++ object created inside.
  const int count = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* array = pdf_dict_getl(ctx, dictionary(ctx), PDF_NAME(MK), key, nullptr);
    return pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0;
  });
  std::vector<float> components(count);
  float* out = components.data();
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* array = pdf_dict_getl(ctx, dictionary(ctx), PDF_NAME(MK), key, nullptr);
    for (int i = 0; i < count; ++i) out[i] = pdf_array_get_real(ctx, array, i);
  });
  return colorFromArray(components);
}

// No colour removes the entry, and /MK is not created just for that. A colour is stored as three
// RGB components even where the old entry was grey or CMYK.
void Widget::setCharacteristicColor(pdf_obj* key, const std::optional<gfx::Rgba>& color) {
  mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* dict = dictionary(ctx);
    pdf_obj* mk = pdf_dict_get(ctx, dict, PDF_NAME(MK));
    if (!pdf_is_dict(ctx, mk)) {
      if (!color) return;
      mk = pdf_dict_put_dict(ctx, dict, PDF_NAME(MK), 2);
    }
    if (!color) {
      pdf_dict_del(ctx, mk, key);
      return;
    }
    pdf_obj* array = pdf_dict_put_array(ctx, mk, key, 3);
    pdf_array_push_real(ctx, array, color->r);
    pdf_array_push_real(ctx, array, color->g);
    pdf_array_push_real(ctx, array, color->b);
  });
  appearanceChanged();
}

std::optional<gfx::Rgba> Widget::backgroundColor() const { return characteristicColor(PDF_NAME(BG)); }
void Widget::setBackgroundColor(const std::optional<gfx::Rgba>& color) { setCharacteristicColor(PDF_NAME(BG), color); }
std::optional<gfx::Rgba> Widget::borderColor() const { return characteristicColor(PDF_NAME(BC)); }
void Widget::setBorderColor(const std::optional<gfx::Rgba>& color) { setCharacteristicColor(PDF_NAME(BC), color); }

int Widget::rotation() const {
  const int r = mupdf::guarded([&](fz_context* ctx) {
    pdf_obj* value = pdf_dict_getl(ctx, dictionary(ctx), PDF_NAME(MK), PDF_NAME(R), nullptr);
    return pdf_is_int(ctx, value) ? pdf_to_int(ctx, value) : 0;
  });
  // In C++ the remainder keeps the sign of the dividend, hence the second step: -90 becomes 270
  // and 450 becomes 90. An angle such as 45, which is no quarter turn, counts as 0.
  const int normalised = ((r % 360) + 360) % 360;
  return normalised % 90 == 0 ? normalised : 0;
}

void Widget::refreshAppearance() {
  const FieldType type = fieldType();
  // A button's states are separate appearance streams chosen by /AS, so redrawing is left to the
  // remaining types, unknown included.
  if (type == FieldType::button || type == FieldType::signature) return;
  Annotation::refreshAppearance();
}

}  // namespace pdf
