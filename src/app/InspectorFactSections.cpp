/*
 * Builds three inspector sections whose widgets are filled from the document by refresh. Nothing
 * here listens to the document, so a section changes only when its owner calls refresh. The facts
 * are written anew each time, while the permission marks and the feature notes remember what they
 * last showed and skip the work when it is the same.
 */
#include "app/InspectorFactSections.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/InspectorStyle.h"
#include "document/PDFFileDocument.h"
#include "document/PermissionSnapshot.h"
#include "platform/pdf/Document.h"

namespace app {
namespace {

// Installs the layout on the section and puts the heading in first, so whatever a caller adds
// afterwards stands below it.
QVBoxLayout* sectionLayout(QWidget* section, int spacing, const QString& heading) {
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  layout->addWidget(inspector::headingLabel(heading, section));
  return layout;
}

QLabel* valueLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

// A filled green circle with a white tick, or a grey ring with a cross.
QPixmap permissionMark(bool allowed, const QColor& grey, int size, qreal pixelRatio) {
  // The pixmap is allocated in device pixels but drawn in logical ones: size 16 at ratio 2 gives
  // 32 by 32 pixels, still addressed as 0 to 16. The ratio has to be set before the painter is
  // opened.
  QPixmap pixmap(qRound(size * pixelRatio), qRound(size * pixelRatio));
  pixmap.setDevicePixelRatio(pixelRatio);
  // A new pixmap's contents are undefined, so the area around the circle must be cleared first.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The margin of one unit leaves room for the smoothed edge. Size 16 gives a circle 14 wide with
  // its centre at (8, 8) and r = 7.
  const QRectF circle(1, 1, size - 2, size - 2);
  const QPointF c = circle.center();
  const qreal r = circle.width() / 2;
  if (allowed) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 199, 89));
    painter.drawEllipse(circle);
    QPainterPath tick;
    // The points are fractions of the radius, so the tick scales with the circle; y grows
    // downwards. At size 16 it runs from (4.85, 8.14) down to (7.3, 10.66) and up to (11.36,
    // 5.55).
    tick.moveTo(c.x() - r * 0.45, c.y() + r * 0.02);
    tick.lineTo(c.x() - r * 0.1, c.y() + r * 0.38);
    tick.lineTo(c.x() + r * 0.48, c.y() - r * 0.35);
    painter.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
  } else {
    painter.setPen(QPen(grey, size / 12.0));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so the ring is drawn half a unit further in. At size 16 the
    // radius is 6.5 and the pen about 1.33 wide, which puts the outer edge near 7.17, inside the 8
    // available.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    const qreal arm = r * 0.38;
    painter.setPen(QPen(grey, size / 10.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
    painter.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
  }
  return pixmap;
}

}  // namespace

DocumentFactsSection::DocumentFactsSection(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* layout = sectionLayout(this, 6, QStringLiteral("Document"));
  rows_ = new QFormLayout;
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  pages_ = valueLabel(this);
  version_ = valueLabel(this);
  title_ = valueLabel(this);
  rows_->addRow(QStringLiteral("Pages"), pages_);
  rows_->addRow(QStringLiteral("PDF"), version_);
  rows_->addRow(QStringLiteral("Title"), title_);
  layout->addLayout(rows_);
}

// The document's pdf() must not be null here, since it is dereferenced at once.
void DocumentFactsSection::refresh(const document::PDFFileDocument& document) {
  const pdf::Document& pdf = *document.pdf();
  pages_->setText(QString::number(pdf.pageCount()));
  const pdf::Document::Version version = pdf.version();
  version_->setText(QStringLiteral("%1.%2").arg(version.major).arg(version.minor));
  const auto attributes = pdf.attributes();
  const auto title = attributes.find("Title");
  const bool hasTitle = title != attributes.end() && !title->second.empty();
  title_->setText(hasTitle ? QString::fromStdString(title->second) : QString());
  // A missing title and an empty one count alike. Hiding the row through the form layout hides its
  // "Title" caption as well, which hiding the value label alone would not do.
  rows_->setRowVisible(title_, hasTitle);
}

PermissionsSection::PermissionsSection(QWidget* parent) : QWidget(parent) {
  QVBoxLayout* layout = sectionLayout(this, 6, QStringLiteral("Permissions"));
  // The order of these labels is matched by position with the flags in refresh; a change to one
  // list needs the same change in the other.
  for (const char* label : {"Printing", "Copying", "Annotations", "Forms", "Page edits"}) {
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QString::fromLatin1(label), row);
    text->setFont(inspector::calloutFont());
    auto* mark = new QLabel(row);
    rowLayout->addWidget(text);
    rowLayout->addStretch(1);
    rowLayout->addWidget(mark);
    layout->addWidget(row);
    rows_.push_back({mark});
  }
  encrypted_ = inspector::captionLabel(QStringLiteral("Encrypted"), this);
  layout->addWidget(encrypted_);
}

void PermissionsSection::showMark(Row& row, bool allowed) {
  // `shown` tells a mark never painted from one painted as not allowed: both have `allowed` false,
  // and without it a first refusal would leave the label blank.
  if (row.shown && row.allowed == allowed) return;
  // The mark is as high as a line of the row's text, so it follows the font size.
  const int size = QFontMetrics(inspector::calloutFont()).height();
  row.mark->setPixmap(permissionMark(allowed, palette().color(QPalette::PlaceholderText), size, devicePixelRatioF()));
  row.mark->setAccessibleName(allowed ? QStringLiteral("Allowed") : QStringLiteral("Not allowed"));
  row.allowed = allowed;
  row.shown = true;
}

void PermissionsSection::refresh(const document::PDFFileDocument& document) {
  const document::PermissionSnapshot snapshot = document::permissionSnapshot(*document.pdf());
  const bool flags[] = {snapshot.allowsPrinting, snapshot.allowsCopying, snapshot.allowsCommenting,
                        snapshot.allowsFormFieldEntry, snapshot.allowsDocumentAssembly};
  // The loop runs over the rows, not the flags, so a sixth label without a sixth flag would read
  // past the array.
  for (std::size_t i = 0; i < rows_.size(); ++i) showMark(rows_[i], flags[i]);
  encrypted_->setVisible(snapshot.isEncrypted);
}

UnsupportedFeaturesSection::UnsupportedFeaturesSection(QWidget* parent) : QWidget(parent) {
  layout_ = sectionLayout(this, 8, QStringLiteral("Not in ISO PDF"));
  setVisible(false);
}

QString UnsupportedFeaturesSection::note(document::UnsupportedPDFFeature feature) {
  switch (feature) {
    case document::UnsupportedPDFFeature::xfa:
      return QStringLiteral(
          "This file uses Adobe XFA forms, which are not part of the ISO PDF standard. Standard AcroForm fields "
          "still work.");
    case document::UnsupportedPDFFeature::adobeDRM:
      return QStringLiteral(
          "This file uses Adobe document security. RAV Avidir cannot open Adobe DRM-protected content.");
  }
  // Reached only by a value outside the cases above; the switch has no default.
  return {};
}

void UnsupportedFeaturesSection::refresh(const document::PDFFileDocument& document) {
  const std::vector<document::UnsupportedPDFFeature>& features = document.unsupportedFeatures();
  // Visibility is set before the early return, so it agrees with the list even when the notes need
  // no rebuilding. On a first refresh without features both lists are empty and the section stays
  // hidden.
  setVisible(!features.empty());
  if (features == shown_) return;
  // Deleting a label also takes it out of the layout and out of its parent. The pointers left in
  // notes_ dangle until the clear that follows.
  for (QLabel* label : notes_) delete label;
  notes_.clear();
  for (const document::UnsupportedPDFFeature feature : features) {
    auto* label = new QLabel(note(feature), this);
    label->setFont(inspector::calloutFont());
    label->setWordWrap(true);
    // The system yellow at 15 % behind the text, rounded.
    label->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(255, 204, 0, 38); border-radius: 8px; "
                                        "padding: 8px; }"));
    layout_->addWidget(label);
    notes_.push_back(label);
  }
  shown_ = features;
}

}  // namespace app
