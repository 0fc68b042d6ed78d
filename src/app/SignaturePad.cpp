/*
 * Lays out the signature sheet and ties its buttons to a canvas of its own. The draw view fills
 * the canvas, whose changed signal decides whether saving is possible. Saving converts the strokes
 * with the view's height, stores them, runs the callback and closes the sheet, in that order.
 */
#include "app/SignaturePad.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/InspectorStyle.h"
#include "app/SheetStyle.h"
#include "app/SignatureDrawView.h"
#include "editor/StoredSignature.h"

namespace app {

SignaturePad::SignaturePad(std::function<void()> onSave, QWidget* parent)
    : QDialog(parent), onSave_(std::move(onSave)), canvas_(new SignatureCanvas) {
  // The canvas is created without a parent; this makes the sheet its owner. The view holds just a
  // QPointer to it.
  canvas_->setParent(this);
  setWindowTitle(tr("Signature"));
  setWindowModality(Qt::WindowModal);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(12);
  stack->addWidget(sheetTitle(tr("Signature")));
  auto* hint = new QLabel(
      tr("Draw with the mouse or trackpad. RAV Avidir stores this on this computer and places it as a standard "
         "ink annotation."));
  hint->setWordWrap(true);
  inspector::makeSecondary(hint);
  stack->addWidget(hint);

  drawView_ = new SignatureDrawView(canvas_);
  // The fixed height keeps the y flip in save() consistent with the coordinates the strokes were
  // drawn in.
  drawView_->setFixedHeight(kPadHeight);
  stack->addWidget(drawView_);

  auto* buttons = new QHBoxLayout;
  clear_ = new QPushButton(tr("Clear"));
  cancel_ = new QPushButton(tr("Cancel"));
  save_ = new QPushButton(tr("Save Signature"));
  // Only "Save Signature" answers Return, and only while it is enabled.
  clear_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  save_->setDefault(true);
  buttons->addWidget(clear_);
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  stack->addLayout(buttons);
  setFixedWidth(kWidth);

  connect(clear_, &QPushButton::clicked, canvas_, &SignatureCanvas::clear);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &SignaturePad::save);
  // Counts finished strokes only, so the button stays disabled during the first one. The direct
  // call below sets the starting state, as an untouched canvas emits nothing.
  const auto follow = [this] { save_->setEnabled(!canvas_->strokes().empty()); };
  connect(canvas_, &SignatureCanvas::changed, this, follow);
  follow();
}

void SignaturePad::save() {
  if (canvas_->strokes().empty()) return;
  // Stored before onSave_ runs, so the callback already finds the new signature.
  editor::saveSignaturePaths(canvas_->storedPaths(drawView_->height()));
  if (onSave_) onSave_();
  accept();
}

}  // namespace app
