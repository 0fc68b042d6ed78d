// Inline editing: an editor laid over a text field or a text box, its text written back on commit, nothing
// written on cancel. A field's value overlays (the program's own and those a file holds under the overlay
// names) are taken off while it is edited (the editor shows the value) and put back on cancel, so that the
// field shows its value again. On a rotated page a box's editor is turned the way the page shows.

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "editor/AnnotationKinds.h"
#include "editor/EditorFonts.h"
#include "editor/EditorPDFView.h"
#include "editor/EditorViewTools.h"
#include "editor/FreeTextDefaultAppearance.h"
#include "editor/FreeTextEditorMetrics.h"
#include "editor/InlineEditorWidgets.h"
#include "editor/TurnedEditorHost.h"
#include "forms/DefaultAppearance.h"
#include "forms/FreeTextPaint.h"
#include "forms/OwnOverlays.h"
#include "forms/WidgetAppearance.h"
#include "platform/pdf/Annotation.h"
#include "platform/pdf/OverlayAnnotation.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/Widget.h"
#include "platform/ui/FontPanel.h"

namespace editor {
namespace {

const pdf::Widget* textField(const pdf::Annotation& annotation) {
  const auto* widget = dynamic_cast<const pdf::Widget*>(&annotation);
  return widget && widget->fieldType() == pdf::Widget::FieldType::text ? widget : nullptr;
}

Qt::Alignment qtAlignment(pdf::TextAlignment alignment) {
  switch (alignment) {
    case pdf::TextAlignment::center: return Qt::AlignHCenter;
    case pdf::TextAlignment::right: return Qt::AlignRight;
    case pdf::TextAlignment::left: break;
  }
  return Qt::AlignLeft;
}

Qt::Alignment fieldAlignment(const pdf::Annotation& widget) {
  if (const auto alignment = forms::DocumentFont::widgetAppearance(widget).alignment)
    return qtAlignment(static_cast<pdf::TextAlignment>(static_cast<int>(*alignment)));
  return qtAlignment(widget.alignment());
}

}  // namespace

std::shared_ptr<pdf::Annotation> EditorPDFView::topEditableAnnotation(pdf::Page& page, gfx::Point point) {
  const std::vector<std::shared_ptr<pdf::Annotation>> annotations = page.annotations().all();
  for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
    const pdf::Annotation& annotation = **it;
    if (!annotation.bounds().contains(point) || forms::isOwnOverlay(annotation)) continue;
    // Check boxes, choices, buttons and signatures are passed over like notes: their values are not text.
    if (isFreeText(annotation) || textField(annotation)) return *it;
  }
  return nullptr;
}

void EditorPDFView::beginInlineEditing(const std::shared_ptr<pdf::Annotation>& annotation) {
  commitInlineEditing();
  const std::shared_ptr<pdf::Page> page = annotation ? annotation->page() : nullptr;
  if (!page || indexOf(*page) < 0) return;
  const bool box = isFreeText(*annotation);
  const pdf::Widget* field = textField(*annotation);
  if (!box && !field) return;

  if (field) takeValueOverlays(*page, annotation->bounds());
  const std::optional<std::string> text = box ? annotation->contents() : field->stringValue();
  editingWidget = annotation;
  if (box) selectedFreeText = annotation;
  widgetEditor_ = makeInlineEditor(*annotation, QString::fromStdString(text.value_or("")));
  publishDrawState();
  positionInlineEditor();
  widgetEditor_->show();
  if (turnedEditorHost_) {
    turnedEditorHost_->show();
    turnedEditorHost_->raise();
    turnedEditorHost_->focusEditor(Qt::OtherFocusReason);
  } else {
    widgetEditor_->raise();
    widgetEditor_->setFocus(Qt::OtherFocusReason);
  }
  if (box) showFreeTextChrome();
  redisplayCurrentPage();
}

QWidget* EditorPDFView::makeInlineEditor(pdf::Annotation& annotation, const QString& text) {
  InlineEditorActions actions{[this] { commitInlineEditing(); }, [this] { cancelInlineEditing(); },
                              [this](int delta) { turnPage(delta); }};
  if (isFreeText(annotation)) {
    // A widget cannot turn: on a rotated page the same editor goes into a graphics view that turns it.
    const std::shared_ptr<pdf::Page> page = annotation.page();
    const bool turned = page && FreeTextEditorMetrics::editorFrame(page->rotation(), {}).rotation != 0;
    auto* editor = makeInlineBoxEditor(std::move(actions), turned ? nullptr : viewport());
    if (turned) turnedEditorHost_ = new TurnedEditorHost(editor, viewport());
    editor->setPlainText(text);
    widgetEditor_ = editor;
    styleBoxEditor(annotation);
    ui::FontPanel::shared().setTarget(this);
    // The panel shows the box's face at its size in page points, not at the zoomed size the editor draws.
    QFont selected = editor->font();
    if (freeTextEditStyle_) selected.setPointSizeF(std::max(1.0, freeTextEditStyle_->pointSize));
    ui::FontPanel::shared().setSelectedFont(selected);
    return editor;
  }
  auto* editor = makeInlineFieldEditor(std::move(actions), viewport());
  editor->setFont(fieldEditorFont(annotation, *editor));
  editor->setAlignment(fieldAlignment(annotation) | Qt::AlignVCenter);
  editor->setText(text);
  if (const auto* field = textField(annotation)) {
    editor->setReadOnly(field->isReadOnly());
    if (const auto maximum = field->maximumLength()) editor->setMaxLength(*maximum);
  }
  return editor;
}

bool EditorPDFView::selectToolPress(QMouseEvent* event, bool doubleClick) {
  if (tool_ != EditorTool::select || event->button() != Qt::LeftButton) return false;
  const QPointF at = event->position();
  const std::shared_ptr<pdf::Page> page = pageAt(at);
  const std::shared_ptr<pdf::Annotation> hit = page ? topEditableAnnotation(*page, viewToPage(at, *page)) : nullptr;
  if (!hit) {
    commitInlineEditing();  // a click elsewhere ends the edit and the selection
    return false;
  }
  if (isFreeText(*hit) && !doubleClick) {
    // One click selects a box; its editor opens on a double click or Return.
    if (editingWidget.lock() == hit) return true;
    commitInlineEditing();
    selectedFreeText = hit;
    showFreeTextChrome();
    setFocus(Qt::MouseFocusReason);
    redisplayCurrentPage();
    trackFreeTextMove(event, viewport());  // a drag from here moves the box
    return true;
  }
  beginInlineEditing(hit);
  placeInlineCaret(at, doubleClick);
  return true;
}

void EditorPDFView::placeInlineCaret(QPointF viewportPoint, bool selectWord) {
  if (auto* field = qobject_cast<QLineEdit*>(widgetEditor_.data())) {
    field->setCursorPosition(field->cursorPositionAt(field->mapFrom(viewport(), viewportPoint.toPoint())));
    if (selectWord) {
      field->cursorWordBackward(false);
      field->cursorWordForward(true);
    }
  } else if (auto* box = qobject_cast<QTextEdit*>(widgetEditor_.data())) {
    const QPointF inBox = turnedEditorHost_ ? turnedEditorHost_->editorPointAt(viewportPoint)
                                            : QPointF(box->mapFrom(viewport(), viewportPoint.toPoint()));
    QTextCursor cursor = box->cursorForPosition(box->viewport()->mapFrom(box, inBox.toPoint()));
    if (selectWord) cursor.select(QTextCursor::WordUnderCursor);
    box->setTextCursor(cursor);
  }
}

void EditorPDFView::styleBoxEditor(pdf::Annotation& box) {
  freeTextEditStyle_ = makeFreeTextEditStyle(box);
  layoutBoxEditor();
}

double EditorPDFView::boxEditorScale() const {
  const std::shared_ptr<pdf::Annotation> annotation = editingWidget.lock();
  const std::shared_ptr<pdf::Page> page = annotation ? annotation->page() : nullptr;
  double s = std::max(0.05, scaleFactor());
  if (page) {
    const gfx::Rect box = page->bounds(displayBox());
    const QRectF shown = pageToView(box, *page);
    if (shown.width() > 2 && shown.height() > 2)
      s = FreeTextEditorMetrics::scale(page->rotation(), {box.width, box.height}, {shown.width(), shown.height()});
  }
  return std::isfinite(s) ? std::max(0.05, s) : 1.0;
}

void EditorPDFView::layoutBoxEditor() {
  auto* editor = dynamic_cast<InlineBoxEditor*>(widgetEditor_.data());
  if (!editor || !freeTextEditStyle_) return;
  const FreeTextEditStyle& style = *freeTextEditStyle_;
  const double k = boxEditorScale();
  const double size = std::max(0.5, style.pointSize) * k;
  const QFont font = style.font ? qtFontFor(*style.font, size, *editor) : editor->font();
  editor->setFont(font);
  const QTextCursor kept = editor->textCursor();
  editor->selectAll();
  editor->setCurrentFont(font);
  editor->setTextColor(QColor::fromRgbF(style.color.r, style.color.g, style.color.b));
  editor->setAlignment(qtAlignment(style.alignment));
  editor->setTextCursor(kept);

  // The first line's baseline where the page paints it, or the line centred, by the PDF face's own ascender
  // and descender (a Qt font of the same family may state others).
  const QFontMetricsF metrics(font);
  const double height = std::max(1, editor->height());
  const double ascender = style.font ? style.font->ascender() * k : metrics.ascent();
  const double descender = style.font ? style.font->descender() * k : -metrics.descent();
  const double baseline = style.baselineFraction ? *style.baselineFraction * height
                                                 : (height - (ascender - descender)) / 2 - descender;
  // Qt puts the first baseline one ascent of its own font below the text's top.
  const double top = height - baseline - metrics.ascent();
  const auto kind = style.alignment == pdf::TextAlignment::center  ? FreeTextEditorMetrics::AlignmentKind::centre
                    : style.alignment == pdf::TextAlignment::right ? FreeTextEditorMetrics::AlignmentKind::right
                                                                   : FreeTextEditorMetrics::AlignmentKind::left;
  const gfx::Rect text =
      FreeTextEditorMetrics::textRect(kind, editor->width(), height, top, style.leadingInset * k);
  editor->setTextMargins(QMargins(int(std::lround(text.x)), int(std::lround(text.y)),
                                  int(std::lround(editor->width() - text.maxX())), 0));
}

QString EditorPDFView::inlineEditorText() const {
  if (auto* field = qobject_cast<QLineEdit*>(widgetEditor_.data())) return field->text();
  if (auto* box = qobject_cast<QTextEdit*>(widgetEditor_.data())) return box->toPlainText();
  return {};
}

void EditorPDFView::positionInlineEditor() {
  const std::shared_ptr<pdf::Annotation> annotation = editingWidget.lock();
  const std::shared_ptr<pdf::Page> page = annotation ? annotation->page() : nullptr;
  if (!widgetEditor_ || !page || indexOf(*page) < 0) return;
  QRectF view = pageToView(annotation->bounds(), *page);
  if (isFreeText(*annotation)) {
    if (view.width() <= 1 || view.height() <= 1) return;
    const FreeTextEditorMetrics::Frame turned =
        FreeTextEditorMetrics::editorFrame(page->rotation(), {view.x(), view.y(), view.width(), view.height()});
    const gfx::Rect& frame = turned.frame;
    if (turnedEditorHost_) {
      // The frame's turn is counted anticlockwise (y up); on screen the page turns clockwise.
      turnedEditorHost_->place(view, {frame.width, frame.height}, -turned.rotation);
    } else if (std::abs(turned.rotation) < 0.5) {
      widgetEditor_->setGeometry(QRectF(frame.x, frame.y, frame.width, frame.height).toAlignedRect());
    } else {
      // The page was turned while its box was edited: the upright editor covers the box.
      widgetEditor_->setGeometry(view.toAlignedRect());
    }
    layoutBoxEditor();
    return;
  }
  // At least 40 x 22, growing up and right from the bottom-left corner.
  view.adjust(-1, -1, 1, 1);
  if (view.width() < 40) view.setWidth(40);
  if (view.height() < 22) view.setTop(view.bottom() - 22);
  widgetEditor_->setGeometry(view.toAlignedRect());
}

void EditorPDFView::commitInlineEditing() {
  if (!widgetEditor_) {
    clearFreeTextSelection();
    return;
  }
  const std::string text = inlineEditorText().toStdString();
  const std::shared_ptr<pdf::Annotation> annotation = editingWidget.lock();
  if (annotation && isFreeText(*annotation)) {
    tearDownInlineEditor(nullptr);
    setFreeTextContents(annotation, text);
    return;
  }
  tearDownInlineEditor(nullptr);
  takenOverlays_.clear();
  takenFileOverlays_.clear();
  takenOverlaysPage_.reset();
  auto* field = annotation ? dynamic_cast<pdf::Widget*>(annotation.get()) : nullptr;
  const std::shared_ptr<pdf::Page> page = annotation ? annotation->page() : nullptr;
  if (field && page && field->stringValue().value_or("") != text && field->setStringValue(text)) {
    forms::DocumentFont::invalidateWidgetAppearance(*field);
    tools_->annotationsChanged(*page);
    tools_->edited(*page);
  } else if (page) {
    tools_->annotationsChanged(*page);  // the editor's place shows the page again
  }
  if (onWidgetEditEnded) onWidgetEditEnded();
}

void EditorPDFView::cancelInlineEditing() {
  if (!widgetEditor_) return;
  const std::shared_ptr<pdf::Annotation> annotation = editingWidget.lock();
  tearDownInlineEditor(annotation && isFreeText(*annotation) ? annotation : nullptr);
  restoreValueOverlays();
}

void EditorPDFView::tearDownInlineEditor(const std::shared_ptr<pdf::Annotation>& keepBox) {
  QWidget* editor = widgetEditor_;
  QWidget* host = turnedEditorHost_;
  widgetEditor_ = nullptr;
  turnedEditorHost_ = nullptr;
  editingWidget.reset();
  if (editor) {
    // Detached first: hiding the editor moves the focus, which must not commit.
    if (auto* keys = dynamic_cast<InlineEditor*>(editor)) keys->detach();
    const bool hadFocus = editor->hasFocus() || (host && host->hasFocus());
    QWidget* shown = host ? host : editor;  // the host owns the editor it turns
    shown->hide();
    shown->deleteLater();
    if (hadFocus) setFocus(Qt::OtherFocusReason);
  }
  publishDrawState();
  abandonFreeTextDrag();
  freeTextRaiseAttempts = 0;
  freeTextEditStyle_.reset();
  if (ui::FontPanel::shared().target() == this) ui::FontPanel::shared().setTarget(nullptr);
  selectedFreeText = keepBox;
  if (keepBox)
    showFreeTextChrome();
  else
    clearFreeTextSelection();
  redisplayCurrentPage();
}

void EditorPDFView::setFreeTextContents(const std::shared_ptr<pdf::Annotation>& annotation, const std::string& text) {
  if (!annotation) return;
  const std::string previous = annotation->contents().value_or("");
  if (previous == text) return;
  annotation->setContents(text);
  const std::shared_ptr<pdf::Page> page = annotation->page();
  if (page) tools_->annotationsChanged(*page);
  if (undoManager_) {
    undoManager_->registerUndo(this, [this, annotation, previous] { setFreeTextContents(annotation, previous); });
    undoManager_->setActionName(QCoreApplication::translate("editor", "Edit Text"));
  }
  if (page) tools_->edited(*page);
}

void EditorPDFView::applyEditorFont(const std::shared_ptr<pdf::Annotation>& box, const std::string& postScriptName,
                                    double pointSize) {
  if (!box || !isFreeText(*box)) return;
  const std::optional<pdf::AnnotationFont> previous = box->font();
  if (previous && previous->postScriptName == postScriptName && std::abs(previous->size - pointSize) < 0.01) return;
  const std::optional<pdf::ObjectValue> previousAppearance = box->value("DA");
  std::optional<std::string> previousText;
  if (previousAppearance)
    if (const auto* text = std::get_if<std::string>(&previousAppearance->value)) previousText = *text;
  box->setFont({postScriptName, float(std::max(1.0, pointSize))});
  box->setValue("DA", pdf::ObjectValue{defaultAppearanceString(postScriptName, pointSize, previousText)});
  boxFontWritten(box, previous, previousAppearance);
}

void EditorPDFView::restoreBoxFont(const std::shared_ptr<pdf::Annotation>& box,
                                   const std::optional<pdf::AnnotationFont>& font,
                                   const std::optional<pdf::ObjectValue>& appearance) {
  const std::optional<pdf::AnnotationFont> current = box->font();
  const std::optional<pdf::ObjectValue> currentAppearance = box->value("DA");
  if (font) box->setFont(*font);
  box->setValue("DA", appearance);  // byte for byte, or none again
  boxFontWritten(box, current, currentAppearance);
}

void EditorPDFView::boxFontWritten(const std::shared_ptr<pdf::Annotation>& box,
                                   const std::optional<pdf::AnnotationFont>& previous,
                                   const std::optional<pdf::ObjectValue>& previousAppearance) {
  forms::DocumentFont::invalidateWidgetAppearance(*box);
  if (editingWidget.lock() == box) styleBoxEditor(*box);
  const std::shared_ptr<pdf::Page> page = box->page();
  if (page) tools_->annotationsChanged(*page);
  // Undo and redo both go through restoreBoxFont, which registers the way back: a box that had no font
  // before gets its redo too.
  if (undoManager_) {
    undoManager_->registerUndo(this, [this, box, previous, previousAppearance] {
      restoreBoxFont(box, previous, previousAppearance);
    });
    undoManager_->setActionName(QCoreApplication::translate("editor", "Font"));
  }
  if (page) tools_->edited(*page);
}

void EditorPDFView::takeValueOverlays(pdf::Page& page, const gfx::Rect& bounds) {
  const std::vector<std::shared_ptr<pdf::OverlayAnnotation>> overlays = page.annotations().overlays();
  for (const std::shared_ptr<pdf::OverlayAnnotation>& overlay : overlays) {
    if (!forms::isOwnOverlay(QString::fromStdString(overlay->name())) || !overlay->bounds().intersects(bounds))
      continue;
    takenOverlays_.push_back(overlay);
    page.annotations().removeOverlay(*overlay);
  }
  // Overlays an earlier save left in the file are annotations of the page, known by their names.
  for (const std::shared_ptr<pdf::Annotation>& annotation : page.annotations().all()) {
    if (!forms::isOwnOverlay(*annotation) || !annotation->bounds().intersects(bounds)) continue;
    takenFileOverlays_.push_back(annotation);
    page.annotations().remove(annotation);
  }
  takenOverlaysPage_ = page.shared_from_this();
}

void EditorPDFView::restoreValueOverlays() {
  const std::shared_ptr<pdf::Page> page = takenOverlaysPage_.lock();
  takenOverlaysPage_.reset();
  std::vector<std::shared_ptr<pdf::OverlayAnnotation>> taken = std::move(takenOverlays_);
  std::vector<std::shared_ptr<pdf::Annotation>> takenFromFile = std::move(takenFileOverlays_);
  takenOverlays_.clear();
  takenFileOverlays_.clear();
  if (!page || (taken.empty() && takenFromFile.empty())) return;
  for (std::shared_ptr<pdf::OverlayAnnotation>& overlay : taken) page->annotations().addOverlay(std::move(overlay));
  // Back in the order they had (after the page's other annotations); a page that left its document keeps
  // them off.
  if (page->document())
    for (const std::shared_ptr<pdf::Annotation>& annotation : takenFromFile)
      if (!annotation->page()) page->annotations().add(annotation);
  tools_->annotationsChanged(*page);
}

}  // namespace editor
