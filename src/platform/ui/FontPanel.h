#pragma once
// The font panel: one non-modal font dialog for the process, with a target (whoever applies fonts now, such
// as the editor while it edits a text box). Its choices become fonts with a PostScript name, found through
// fontconfig by family and style, that text::FontService::fontNamed resolves. Opening or using it never takes
// anything from the target: the target hears of a choice through fontChosen and decides. Without a target
// the panel says how to get one. Return or Enter in the panel gives the keys back to the target's window.
// Main thread only.

#include <QFont>
#include <QFontDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>

#include <optional>
#include <string>



namespace ui {

class FontPanel final : public QObject {
  Q_OBJECT
 public:
  struct Choice {
    std::string postScriptName;
    double pointSize = 12;
  };

  static FontPanel& shared();

  // Shows the panel (made on first use) without taking it modal.
  void show();
  bool isVisible() const;
  QFontDialog* dialog() const { return dialog_; }

  // Choices are announced while there is a target; none: they are not.
  void setTarget(QObject* target);
  QObject* target() const { return target_; }
  // The font the panel shows as chosen; announces nothing.
  void setSelectedFont(const QFont& font);

  // The installed face of the font's family and style at its point size; nothing when fontconfig knows no
  // face of both.
  static std::optional<Choice> choiceFor(const QFont& font);

  // The panel's line on what its choices apply to; shown while there is no target.
  QLabel* hint() const { return hint_; }

 signals:
  // The user chose a font while a target was set.
  void fontChosen(const ui::FontPanel::Choice& choice);

 private:
  FontPanel() = default;
  void ensureDialog();
  void userChose(const QFont& font);
  void showHint();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QPointer<QFontDialog> dialog_;
  QPointer<QLabel> hint_;
  QPointer<QObject> target_;
  bool settingFont_ = false;
};

}  // namespace ui
