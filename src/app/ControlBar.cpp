/*
 * Builds a row of controls that shows the state of one DocumentWindow and sends clicks back to it.
 * The constructor registers each control in bar order together with a closure that can stand for
 * it in a menu. refresh() copies window, document and settings state into the widgets and marks
 * which are wanted, then fitControls() hides those that do not fit; a resize runs only that last
 * step. The overflow menu is filled from the resulting flags each time it opens, and its entries
 * act on the same window calls or buttons as the bar.
 */
#include "app/ControlBar.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QSlider>
#include <QSpacerItem>
#include <QToolButton>

#include <cmath>

#include "app/AppSettings.h"
#include "app/CommandNames.h"
#include "app/DocumentWindow.h"
#include "app/ThemeIcon.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "platform/pdf/Document.h"
#include "platform/ui/CommandBus.h"

namespace app {

namespace {

// The pen width slider counts tenths of a point.
constexpr int kWidthSteps = 10;
// Between the page controls and the zoom controls, at the least.
constexpr int kLeadingGap = 24;

// The width a control takes in the bar: its size hint within its own bounds, never squeezed.
int barWidth(const QWidget* widget) {
  // The minimum wins over a smaller hint and the maximum over a larger one: a zoom label hinting
  // 20 pixels counts as 36, and the pen slider, fixed at 80, counts as 80 whatever it hints.
  return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize()).width();
}

// A menu item standing for a button of the bar: its text, or its help for a button that shows a symbol.
void addButtonEntry(QMenu& menu, QToolButton* button) {
  // The thumbnails button shows an action of the window. The menu takes that same action, so its
  // text, check mark and effect need no copying.
  if (QAction* action = button->defaultAction()) {
    menu.addAction(action);
    return;
  }
  // The button's own menu is lent as a submenu and stays owned by the button. A menu has no title
  // of its own here, so the button's text and enabled state are put on it at each filling.
  if (QMenu* own = button->menu()) {
    own->setTitle(button->text());
    own->menuAction()->setEnabled(button->isEnabled());
    menu.addMenu(own);
    return;
  }
  // Fit has no icon and is listed as "Fit", while a colour button has a swatch and is listed by
  // its help, "Highlight color".
  const bool symbolOnly = !button->icon().isNull() && !button->toolTip().isEmpty();
  QAction* action = menu.addAction(button->icon(), symbolOnly ? button->toolTip() : button->text());
  action->setEnabled(button->isEnabled());
  action->setCheckable(button->isCheckable());
  action->setChecked(button->isChecked());
  // Clicking the hidden button runs the handlers it already has, so the menu needs no second copy
  // of them. With the button as context, the connection ends when the button does.
  QObject::connect(action, &QAction::triggered, button, [button] { button->click(); });
}

// A disabled entry, since a label can be read in the menu but not chosen.
void addLabelEntry(QMenu& menu, QLabel* label) { menu.addAction(label->text())->setEnabled(false); }

QIcon swatch(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

}  // namespace

// The order of the addControl calls below is both the order on screen and the order of leaving:
// the last one registered is the first to go into the overflow menu.
ControlBar::ControlBar(DocumentWindow& window) : window_(window) {
  setObjectName(QStringLiteral("controlBar"));
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 6);
  layout->setSpacing(8);
  // The bar decides what it shows from its width, not the other way round.
  layout->setSizeConstraint(QLayout::SetNoConstraint);

  thumbnails_ = new QToolButton;
  thumbnails_->setAutoRaise(true);
  thumbnails_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  thumbnails_->setDefaultAction(window_.thumbnailsToggle());
  addControl(thumbnails_, [this](QMenu& menu) { addButtonEntry(menu, thumbnails_); });

  toolPicker_ = new QComboBox;
  toolPicker_->setAccessibleName(tr("Tool"));
  toolPicker_->setMinimumWidth(120);
  for (const editor::EditorTool tool : editor::allEditorTools) {
    // The raw value is stored as item data; refresh() finds the current tool by it, and a choice
    // is turned back into a tool from it.
    toolPicker_->addItem(themeIcon(QStringLiteral("tool-") + editor::rawValue(tool)), editor::title(tool),
                         editor::rawValue(tool));
  }
  // activated comes only from a choice by the user, so refresh() can set the current index without
  // calling setTool again.
  connect(toolPicker_, &QComboBox::activated, this, [this](int index) {
    if (const auto tool = editor::editorToolFromRawValue(toolPicker_->itemData(index).toString())) window_.setTool(*tool);
  });
  addControl(toolPicker_, [this](QMenu& menu) { addToolEntries(menu); });

  fonts_ = addButton({}, tr("Fonts"), tr("Show every font installed on this computer for the selected text box"));
  // With the document: the window whose box is selected opens its editor for the panel.
  connect(fonts_, &QToolButton::clicked, this, [this] { window_.postCommand(command::showFonts); });

  // The two colour buttons and the slider are registered as one control through this holder, so
  // they are shown, hidden and moved to the menu together.
  markupControls_ = new QWidget;
  auto* markup = new QHBoxLayout(markupControls_);
  markup->setContentsMargins(0, 0, 0, 0);
  markup->setSpacing(8);
  // A swatch that opens the colour dialog on the window's colour; the title shows only in the dialog.
  // Plain closures, not pointers to members: GCC 12 with the address and undefined-behaviour sanitizers
  // miscompiles a member pointer called from a slot (an uninitialised read that crashed the picker).
  using ColorSetter = std::function<void(const QColor&)>;
  // The colour is read through `get` at the click, not when the button is made, so the dialog
  // starts from the window's colour at that moment.
  const auto colorButton = [this](const QString& title, const QString& help, std::function<QColor()> get,
                                  ColorSetter set) {
    auto* button = new QToolButton;
    button->setAccessibleName(title);
    button->setToolTip(help);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, title, get, set] { pickColor(get(), set, title); });
    return button;
  };
  markupColor_ = colorButton(tr("Markup"), tr("Highlight color"), [this] { return window_.markupColor(); },
                             [this](const QColor& color) { window_.setMarkupColor(color); });
  inkColor_ = colorButton(tr("Ink"), tr("Draw and text color"), [this] { return window_.inkColor(); },
                          [this](const QColor& color) { window_.setInkColor(color); });
  inkWidth_ = new QSlider(Qt::Horizontal);
  // From 10 to 80, which is 1 to 8 points; 2.5 points is position 25.
  inkWidth_->setRange(1 * kWidthSteps, 8 * kWidthSteps);
  inkWidth_->setFixedWidth(80);
  inkWidth_->setToolTip(tr("Pen width"));
  connect(inkWidth_, &QSlider::valueChanged, this, [this](int value) {
    // A width that already rounds to this position is left as it is: 2.54 points belongs to 25 and
    // is not cut to 2.5.
    if (std::lround(window_.inkWidth() * kWidthSteps) != value) window_.setInkWidth(double(value) / kWidthSteps);
  });
  markup->addWidget(markupColor_);
  markup->addWidget(inkColor_);
  markup->addWidget(inkWidth_);
  addControl(markupControls_, [this](QMenu& menu) { addMarkupEntries(menu); });

  previous_ = addButton(QStringLiteral("go-previous"), QStringLiteral("‹"), tr("Previous page"));
  // Page indices start at 0. refresh() turns this button off on the first page, and the next
  // button on the last, to keep the request inside the document.
  connect(previous_, &QToolButton::clicked, this,
          [this] { window_.document()->requestGoToPage(window_.document()->currentPageIndex() - 1); });
  next_ = addButton(QStringLiteral("go-next"), QStringLiteral("›"), tr("Next page"));
  connect(next_, &QToolButton::clicked, this,
          [this] { window_.document()->requestGoToPage(window_.document()->currentPageIndex() + 1); });
  pageLabel_ = new QLabel;
  pageLabel_->setForegroundRole(QPalette::PlaceholderText);
  pageLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  addControl(pageLabel_, [this](QMenu& menu) { addLabelEntry(menu, pageLabel_); });
  // Seven controls are registered by now, so index 7, the Fit button, is the first trailing one. A
  // control added to the leading group has to be registered above this line, or the gap is counted
  // in the wrong place.
  leadingCount_ = controls_.size();
  gap_ = new QSpacerItem(kLeadingGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  layout->addSpacerItem(gap_);
  layout->addStretch(1);

  fit_ = addButton({}, tr("Fit"), tr("Fit page to window"));
  connect(fit_, &QToolButton::clicked, this, [this] { window_.fitPage(); });
  zoomOut_ = addButton(QStringLiteral("zoom-out"), QStringLiteral("−"), tr("Zoom out"));
  connect(zoomOut_, &QToolButton::clicked, this, [this] { window_.zoomOut(); });
  zoomIn_ = addButton(QStringLiteral("zoom-in"), QStringLiteral("+"), tr("Zoom in"));
  connect(zoomIn_, &QToolButton::clicked, this, [this] { window_.zoomIn(); });
  zoomLabel_ = new QLabel;
  zoomLabel_->setForegroundRole(QPalette::PlaceholderText);
  zoomLabel_->setMinimumWidth(36);
  addControl(zoomLabel_, [this](QMenu& menu) { addLabelEntry(menu, zoomLabel_); });
  find_ = addButton(QStringLiteral("edit-find"), tr("Find"), tr("Find in PDF"));
  connect(find_, &QToolButton::clicked, this, [this] { window_.setShowFind(!window_.showFind()); });
  pages_ = addButton({}, tr("Pages"), {});
  pages_->setPopupMode(QToolButton::InstantPopup);
  pages_->setMenu(new QMenu(pages_));  // the page commands go in here
  export_ = addButton(QStringLiteral("document-export"), tr("Export"), tr("Export"));
  connect(export_, &QToolButton::clicked, this, [this] { window_.setShowExport(true); });
  print_ = addButton(QStringLiteral("document-print"), tr("Print"), tr("Print"));
  connect(print_, &QToolButton::clicked, this, [this] { window_.postCommand(command::print); });
  inspector_ = addButton(QStringLiteral("view-sidebar-right"), tr("Inspector"), tr("Inspector"));
  // A click flips the button's own check mark as well as the window's state; refresh() then sets
  // the mark from the window.
  inspector_->setCheckable(true);
  connect(inspector_, &QToolButton::clicked, this, [this] { window_.setShowInspector(!window_.showInspector()); });

  // Not registered with addControl: it is measured separately and must never be moved into its own
  // menu. It goes into the layout last, to stay at the end of the bar.
  overflow_ = new QToolButton;
  overflow_->setAutoRaise(true);
  overflow_->setText(QStringLiteral("»"));
  overflow_->setToolTip(tr("More controls"));
  overflow_->setAccessibleName(tr("More controls"));
  overflow_->setPopupMode(QToolButton::InstantPopup);
  overflow_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  overflowMenu_ = new QMenu(overflow_);
  overflow_->setMenu(overflowMenu_);
  // Filling at this moment gives the entries the texts, check marks and enabled states of the time
  // the menu opens.
  connect(overflowMenu_, &QMenu::aboutToShow, this, &ControlBar::fillOverflowMenu);
  overflow_->setVisible(false);
  layout->addWidget(overflow_);
}

// Makes a borderless button and registers it at the next place in the bar. The text is always set,
// so a button whose icon the theme lacks shows its text or sign instead, and screen readers get
// the help when there is one.
QToolButton* ControlBar::addButton(const QString& icon, const QString& text, const QString& help) {
  auto* button = new QToolButton;
  button->setAutoRaise(true);  // borderless
  button->setText(text);
  button->setAccessibleName(help.isEmpty() ? text : help);
  if (!help.isEmpty()) button->setToolTip(help);
  if (!icon.isEmpty()) {
    const QIcon found = themeIcon(icon);
    if (!found.isNull()) {
      button->setIcon(found);
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
  }
  addControl(button, [button](QMenu& menu) { addButtonEntry(menu, button); });
  return button;
}

// Appends to the list and to the layout together, which keeps both in the same order; adding to
// the layout also makes the widget a child of the bar. A control starts out wanted and not
// overflowed.
void ControlBar::addControl(QWidget* widget, std::function<void(QMenu&)> addToMenu) {
  controls_.push_back(Control{widget, true, false, std::move(addToMenu)});
  layout()->addWidget(widget);
}

// Only records the wish; the widget is shown or hidden by the next fitControls(), so a caller has
// to run that afterwards. A widget that is not registered is ignored.
void ControlBar::setWanted(QWidget* widget, bool wanted) {
  for (Control& control : controls_) {
    if (control.widget == widget) control.wanted = wanted;
  }
}

// Adds up the wanted ones among the first `count` controls. Widths 30, 120 and 40 with a spacing
// of 8 give 190 + 16 = 206, and 24 more if one of them is a trailing control. An unwanted control
// takes neither width nor spacing.
int ControlBar::widthOfShownControls(std::size_t count) const {
  const int spacing = layout()->spacing();
  int width = 0;
  int shown = 0;
  bool trailing = false;
  for (std::size_t index = 0; index < count && index < controls_.size(); ++index) {
    if (!controls_[index].wanted) continue;
    width += barWidth(controls_[index].widget);
    ++shown;
    trailing = trailing || index >= leadingCount_;
  }
  return width + spacing * std::max(0, shown - 1) + (trailing ? kLeadingGap : 0);
}

// Finds how many controls from the front fit, then sets each one's flag and visibility. In a bar
// 500 wide, 480 remain inside the margins; if the controls need 520 and the overflow button 24,
// controls are dropped until the rest take at most 480 - 24 - 8 = 448.
void ControlBar::fitControls() {
  const QMargins margins = layout()->contentsMargins();
  const int available = width() - margins.left() - margins.right();
  const int spacing = layout()->spacing();
  std::size_t fitting = controls_.size();
  if (widthOfShownControls(fitting) > available) {
    // Room for the overflow button is set aside only once something has to go; otherwise the last
    // control would be dropped from a bar it just fits.
    const int overflowWidth = barWidth(overflow_) + spacing;
    while (fitting > 0 && widthOfShownControls(fitting) + overflowWidth > available) --fitting;
  }
  bool anyOverflowed = false;
  bool trailingShown = false;
  for (std::size_t index = 0; index < controls_.size(); ++index) {
    Control& control = controls_[index];
    // An unwanted control beyond the cut does not count as overflowed, so it gets no menu entry
    // and does not bring up the overflow button on its own.
    control.overflowed = control.wanted && index >= fitting;
    anyOverflowed = anyOverflowed || control.overflowed;
    control.widget->setVisible(control.wanted && !control.overflowed);
    trailingShown = trailingShown || (index >= leadingCount_ && control.wanted && !control.overflowed);
  }
  overflow_->setVisible(anyOverflowed);
  // The gap parts the page controls from the zoom controls; with none of those shown it would only take room.
  if (gap_->sizeHint().width() != (trailingShown ? kLeadingGap : 0)) {
    // The spacer has to agree with the gap widthOfShownControls() counts, or the sum and the real
    // layout differ. A layout notices a changed spacer only after it is invalidated.
    gap_->changeSize(trailingShown ? kLeadingGap : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    layout()->invalidate();
  }
}

std::vector<QWidget*> ControlBar::overflowedControls() const {
  std::vector<QWidget*> overflowed;
  for (const Control& control : controls_) {
    if (control.overflowed) overflowed.push_back(control.widget);
  }
  return overflowed;
}

void ControlBar::fillOverflowMenu() {
  // Deletes the entries the menu owns; the thumbnails action belongs elsewhere and survives.
  // Submenus are not removed by this and are handled next.
  overflowMenu_->clear();
  // The submenus made for the last showing; the Pages menu is its button's and stays.
  qDeleteAll(overflowMenu_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  for (const Control& control : controls_) {
    if (control.overflowed) control.addToMenu(*overflowMenu_);
  }
}

void ControlBar::addToolEntries(QMenu& menu) {
  QMenu* tools = menu.addMenu(tr("Tool"));
  // The submenu copies the picker's lock state, so a locked document offers no tools here either.
  tools->setEnabled(toolPicker_->isEnabled());
  for (int index = 0; index < toolPicker_->count(); ++index) {
    QAction* entry = tools->addAction(toolPicker_->itemIcon(index), toolPicker_->itemText(index));
    entry->setCheckable(true);
    entry->setChecked(index == toolPicker_->currentIndex());
    const QString raw = toolPicker_->itemData(index).toString();
    // Goes to the window and not through the picker, because setting the picker's index from code
    // does not emit activated and would leave the tool unchanged.
    connect(entry, &QAction::triggered, this, [this, raw] {
      if (const auto tool = editor::editorToolFromRawValue(raw)) window_.setTool(*tool);
    });
  }
}

// Stands for the whole group: two colour entries and a submenu of whole widths from 1 to 8 points,
// in place of the slider, which a menu entry cannot show.
void ControlBar::addMarkupEntries(QMenu& menu) {
  addButtonEntry(menu, markupColor_);
  addButtonEntry(menu, inkColor_);
  QMenu* widths = menu.addMenu(inkWidth_->toolTip());
  for (int points = 1; points <= 8; ++points) {
    QAction* entry = widths->addAction(tr("%1 pt").arg(points));
    entry->setCheckable(true);
    // Compared with a tolerance because the width is a floating-point number. A width between
    // whole points, such as 2.5, leaves every entry unchecked.
    entry->setChecked(std::abs(window_.inkWidth() - points) < 1e-9);
    connect(entry, &QAction::triggered, this, [this, points] { window_.setInkWidth(points); });
  }
}

// Counts every wanted control, also those now in the overflow menu. The layout's own width would
// leave out hidden widgets, so the hint would shrink as soon as something overflowed.
QSize ControlBar::sizeHint() const {
  const QMargins margins = layout()->contentsMargins();
  return QSize(widthOfShownControls(controls_.size()) + margins.left() + margins.right(),
               layout()->sizeHint().height());
}

QSize ControlBar::minimumSizeHint() const {
  // At the least the overflow button, which then holds every control.
  const QMargins margins = layout()->contentsMargins();
  return QSize(barWidth(overflow_) + margins.left() + margins.right(), layout()->minimumSize().height());
}

void ControlBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // width() already holds the new size here, so the fit is worked out for the size the bar now
  // has.
  fitControls();
}

// Returns at once, with the dialog open over the window. `set` is copied into both connections, so
// it may outlive the caller's argument; it runs on each change of colour in the dialog and again
// when one is accepted.
void ControlBar::pickColor(QColor current, const std::function<void(const QColor&)>& set, const QString& title) {
  auto* dialog = new QColorDialog(current, &window_);
  dialog->setWindowTitle(title);
  dialog->setOption(QColorDialog::ShowAlphaChannel, false);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QColorDialog::currentColorChanged, this, set);
  connect(dialog, &QColorDialog::colorSelected, this, set);
  dialog->open();
}

void ControlBar::refresh() {
  document::PDFFileDocument* document = window_.document();
  if (!document) return;  // closed; the window goes next
  const document::PermissionSnapshot permissions = document::permissionSnapshot(*document->pdf());
  const int current = document->currentPageIndex();
  const int count = document->pdf()->pageCount();

  // An unknown raw value gives index -1, which leaves the picker with nothing selected.
  toolPicker_->setCurrentIndex(toolPicker_->findData(editor::rawValue(window_.tool())));
  toolPicker_->setEnabled(!permissions.isLocked);
  fonts_->setEnabled(!permissions.isLocked);
  setWanted(markupControls_, settings::value(settings::showMarkupControls));
  markupColor_->setIcon(swatch(window_.markupColor()));
  inkColor_->setIcon(swatch(window_.inkColor()));
  {
    // The slider clamps to its range, so a window width of 12 points becomes position 80.
    // Unblocked, that change would be reported back and set the window's width to 8.
    const QSignalBlocker quiet(inkWidth_);
    inkWidth_->setValue(int(std::lround(window_.inkWidth() * kWidthSteps)));
  }
  // With 5 pages and index 4, previous is on, next is off since 5 < 5 fails, and the label reads
  // "Page 5 of 5".
  previous_->setEnabled(current > 0);
  next_->setEnabled(current + 1 < count);
  pageLabel_->setText(tr("Page %1 of %2").arg(current + 1).arg(count));
  // While the page is fitted to the window the label is not wanted and leaves its room to other
  // controls.
  setWanted(zoomLabel_, !window_.zoom().isFit());
  zoomLabel_->setText(window_.zoom().label());
  pages_->setEnabled(!permissions.isLocked && permissions.allowsDocumentAssembly);
  print_->setEnabled(permissions.allowsPrinting);
  inspector_->setChecked(window_.showInspector());
  // The texts and what is wanted changed the widths.
  fitControls();
}

}  // namespace app
