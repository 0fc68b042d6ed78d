#include "app/ControlBar.h"

#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSlider>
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

QIcon swatch(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

}  // namespace

ControlBar::ControlBar(DocumentWindow& window) : window_(window) {
  setObjectName(QStringLiteral("controlBar"));
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 6);
  layout->setSpacing(8);

  toolPicker_ = new QComboBox;
  toolPicker_->setAccessibleName(tr("Tool"));
  toolPicker_->setMinimumWidth(120);
  for (const editor::EditorTool tool : editor::allEditorTools) {
    toolPicker_->addItem(themeIcon(QStringLiteral("tool-") + editor::rawValue(tool)), editor::title(tool),
                         editor::rawValue(tool));
  }
  connect(toolPicker_, &QComboBox::activated, this, [this](int index) {
    if (const auto tool = editor::editorToolFromRawValue(toolPicker_->itemData(index).toString())) window_.setTool(*tool);
  });
  layout->addWidget(toolPicker_);

  fonts_ = addButton({}, tr("Fonts"), tr("Show every font installed on this computer for the selected text box"));
  connect(fonts_, &QToolButton::clicked, this, [this] { window_.bus().post(command::showFonts); });

  markupControls_ = new QWidget;
  auto* markup = new QHBoxLayout(markupControls_);
  markup->setContentsMargins(0, 0, 0, 0);
  markup->setSpacing(8);
  // A swatch that opens the colour dialog on the window's colour; the title shows only in the dialog.
  const auto colorButton = [this](const QString& title, const QString& help, QColor (DocumentWindow::*get)() const,
                                  void (DocumentWindow::*set)(const QColor&)) {
    auto* button = new QToolButton;
    button->setAccessibleName(title);
    button->setToolTip(help);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this, title, get, set] { pickColor((window_.*get)(), set, title); });
    return button;
  };
  markupColor_ = colorButton(tr("Markup"), tr("Highlight color"), &DocumentWindow::markupColor,
                             &DocumentWindow::setMarkupColor);
  inkColor_ = colorButton(tr("Ink"), tr("Draw and text color"), &DocumentWindow::inkColor, &DocumentWindow::setInkColor);
  inkWidth_ = new QSlider(Qt::Horizontal);
  inkWidth_->setRange(1 * kWidthSteps, 8 * kWidthSteps);
  inkWidth_->setFixedWidth(80);
  inkWidth_->setToolTip(tr("Pen width"));
  connect(inkWidth_, &QSlider::valueChanged, this, [this](int value) {
    if (std::lround(window_.inkWidth() * kWidthSteps) != value) window_.setInkWidth(double(value) / kWidthSteps);
  });
  markup->addWidget(markupColor_);
  markup->addWidget(inkColor_);
  markup->addWidget(inkWidth_);
  layout->addWidget(markupControls_);

  previous_ = addButton(QStringLiteral("go-previous"), QStringLiteral("‹"), tr("Previous page"));
  connect(previous_, &QToolButton::clicked, this,
          [this] { window_.document()->requestGoToPage(window_.document()->currentPageIndex() - 1); });
  next_ = addButton(QStringLiteral("go-next"), QStringLiteral("›"), tr("Next page"));
  connect(next_, &QToolButton::clicked, this,
          [this] { window_.document()->requestGoToPage(window_.document()->currentPageIndex() + 1); });
  pageLabel_ = new QLabel;
  pageLabel_->setForegroundRole(QPalette::PlaceholderText);
  pageLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  layout->addWidget(pageLabel_);
  layout->addSpacing(24);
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
  layout->addWidget(zoomLabel_);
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
  inspector_->setCheckable(true);
  connect(inspector_, &QToolButton::clicked, this, [this] { window_.setShowInspector(!window_.showInspector()); });
}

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
  layout()->addWidget(button);
  return button;
}

void ControlBar::pickColor(QColor current, void (DocumentWindow::*set)(const QColor&), const QString& title) {
  auto* dialog = new QColorDialog(current, &window_);
  dialog->setWindowTitle(title);
  dialog->setOption(QColorDialog::ShowAlphaChannel, false);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QColorDialog::currentColorChanged, this, [this, set](const QColor& color) { (window_.*set)(color); });
  connect(dialog, &QColorDialog::colorSelected, this, [this, set](const QColor& color) { (window_.*set)(color); });
  dialog->open();
}

void ControlBar::refresh() {
  document::PDFFileDocument* document = window_.document();
  if (!document) return;  // closed; the window goes next
  const document::PermissionSnapshot permissions = document::permissionSnapshot(*document->pdf());
  const int current = document->currentPageIndex();
  const int count = document->pdf()->pageCount();

  toolPicker_->setCurrentIndex(toolPicker_->findData(editor::rawValue(window_.tool())));
  toolPicker_->setEnabled(!permissions.isLocked);
  fonts_->setEnabled(!permissions.isLocked);
  markupControls_->setVisible(settings::value(settings::showMarkupControls));
  markupColor_->setIcon(swatch(window_.markupColor()));
  inkColor_->setIcon(swatch(window_.inkColor()));
  {
    const QSignalBlocker quiet(inkWidth_);
    inkWidth_->setValue(int(std::lround(window_.inkWidth() * kWidthSteps)));
  }
  previous_->setEnabled(current > 0);
  next_->setEnabled(current + 1 < count);
  pageLabel_->setText(tr("Page %1 of %2").arg(current + 1).arg(count));
  zoomLabel_->setVisible(!window_.zoom().isFit());
  zoomLabel_->setText(window_.zoom().label());
  pages_->setEnabled(!permissions.isLocked && permissions.allowsDocumentAssembly);
  print_->setEnabled(permissions.allowsPrinting);
  inspector_->setChecked(window_.showInspector());
}

}  // namespace app
