#include "platform/ui/FontPanel.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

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
}

void FontPanel::show() {
  ensureDialog();
  dialog_->show();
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
