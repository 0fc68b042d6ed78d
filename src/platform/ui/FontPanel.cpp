#include "platform/ui/FontPanel.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QWidget>

#include "platform/text/FontService.h"

namespace ui {

FontPanel& FontPanel::shared() {
  static FontPanel* panel = new FontPanel;  // lives as long as the process, like the dialog it owns
  return *panel;
}

void FontPanel::ensureDialog() {
  if (dialog_) return;
  dialog_ = new QFontDialog;
  dialog_->setOption(QFontDialog::NoButtons);
  dialog_->setOption(QFontDialog::DontUseNativeDialog);
  dialog_->setWindowTitle(QObject::tr("Fonts"));
  dialog_->setModal(false);
  // A panel stays out of the way of the window it works on: it never takes the focus when shown.
  dialog_->setAttribute(Qt::WA_ShowWithoutActivating);
  connect(dialog_, &QFontDialog::currentFontChanged, this, [this](const QFont& font) { userChose(font); });
  dialog_->installEventFilter(this);
  hint_ = new QLabel(QObject::tr("To change the font of a text box, double-click the box, or select it and press "
                                 "Return, then choose its font here."),
                     dialog_);
  hint_->setWordWrap(true);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog_->layout()))
    grid->addWidget(hint_, grid->rowCount(), 0, 1, grid->columnCount());
  showHint();
}

void FontPanel::setTarget(QObject* target) {
  target_ = target;
  showHint();
}

void FontPanel::showHint() {
  if (hint_) hint_->setVisible(!target_);
}

bool FontPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dialog_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* targetWidget = qobject_cast<QWidget*>(target_.data());
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && targetWidget) {
      // The choice is made: typing goes on in the box.
      targetWidget->window()->raise();
      targetWidget->window()->activateWindow();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void FontPanel::show() {
  ensureDialog();
  dialog_->show();
  // Already open behind the window it works on: brought up again, still without the focus.
  dialog_->raise();
}

bool FontPanel::isVisible() const { return dialog_ && dialog_->isVisible(); }

void FontPanel::setSelectedFont(const QFont& font) {
  ensureDialog();
  settingFont_ = true;
  dialog_->setCurrentFont(font);
  settingFont_ = false;
}

void FontPanel::userChose(const QFont& font) {
  if (settingFont_ || !target_) return;
  if (const std::optional<Choice> choice = choiceFor(font)) emit fontChosen(*choice);
}

std::optional<FontPanel::Choice> FontPanel::choiceFor(const QFont& font) {
  const QString style = font.styleName().isEmpty() ? QFontDatabase::styleString(font) : font.styleName();
  QString family = font.family();
  if (const qsizetype foundry = family.indexOf(QLatin1String(" [")); foundry > 0) family.truncate(foundry);
  const std::optional<std::string> name = text::FontService::postScriptNameOf(family.toStdString(), style.toStdString());
  if (!name) return std::nullopt;
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
  return Choice{*name, size};
}

}  // namespace ui
