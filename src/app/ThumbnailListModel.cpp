/*
 * Presents the document's pages as a flat list and encodes dragged rows for the drop side to read
 * back. The row count and current page are cached here and refreshed by the document's signals: a
 * new generation resets the model, while a new current page or new images just mark rows as
 * changed. The drag data names the document and its page indices, and draggedPages accepts it back
 * only for that same document.
 */
#include "app/ThumbnailListModel.h"

#include <QImage>
#include <QMimeData>

#include <algorithm>

#include "document/PDFFileDocument.h"
#include "platform/pdf/Document.h"
#include "rastercache/ThumbnailStore.h"

namespace app {

ThumbnailListModel::ThumbnailListModel(document::PDFFileDocument* document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
  if (document_) {
    connect(document_, &document::PDFFileDocument::generationChanged, this, &ThumbnailListModel::reload);
    connect(document_, &document::PDFFileDocument::currentPageIndexChanged, this,
            &ThumbnailListModel::currentPageChanged);
    // The QPointer is already null when destroyed is emitted, so this reload leaves an empty list.
    connect(document_, &QObject::destroyed, this, &ThumbnailListModel::reload);
    if (rastercache::ThumbnailStore* thumbnails = store())
      connect(thumbnails, &rastercache::ThumbnailStore::changed, this, &ThumbnailListModel::imagesChanged);
  }
  reload();
}

document::PDFFileDocument* ThumbnailListModel::document() const { return document_; }

rastercache::ThumbnailStore* ThumbnailListModel::store() const {
  // Null when the document's thumbnails are of another kind; callers have to check.
  return document_ ? dynamic_cast<rastercache::ThumbnailStore*>(&document_->thumbnails()) : nullptr;
}

void ThumbnailListModel::reload() {
  // rows_ may change only between the begin and end calls, or views would hold indexes to rows
  // that no longer exist.
  beginResetModel();
  // A locked document shows no pages.
  rows_ = document_ && !document_->isLocked() ? document_->pdf()->pageCount() : 0;
  currentPage_ = document_ ? document_->currentPageIndex() : -1;
  endResetModel();
}

void ThumbnailListModel::currentPageChanged() {
  const int before = currentPage_;
  currentPage_ = document_ ? document_->currentPageIndex() : -1;
  // The old row loses its mark and the new one gains it: going from page 2 to 5 refreshes rows 2
  // and 5. The range check covers -1 and a current page beyond the cached rows.
  for (const int row : {before, currentPage_})
    if (row >= 0 && row < rows_) emit dataChanged(index(row), index(row), {currentPageRole, Qt::FontRole});
}

void ThumbnailListModel::imagesChanged() {
  const rastercache::ThumbnailStore* thumbnails = store();
  // An empty collection has no first entry to read, and with no rows the clamp below would get an
  // upper bound of -1.
  if (!thumbnails || thumbnails->visible.empty() || rows_ == 0) return;
  const int first = std::clamp(*thumbnails->visible.begin(), 0, rows_ - 1);
  // What is visible may be older than the last reset: with 10 rows, an entry 12 is clamped to row
  // 9.
  const int last = std::clamp(*thumbnails->visible.rbegin(), 0, rows_ - 1);
  emit dataChanged(index(first), index(last), {imageRole});
}

int ThumbnailListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ThumbnailListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  const int page = index.row();
  switch (role) {
    case Qt::DisplayRole:
      // Indices count from 0, labels from 1.
      return QString::number(page + 1);
    case imageRole:
      if (const rastercache::ThumbnailStore* thumbnails = store()) return thumbnails->image(page);
      return QImage();
    case currentPageRole:
      return page == currentPage_;
    default:
      return {};
  }
}

Qt::ItemFlags ThumbnailListModel::flags(const QModelIndex& index) const {
  // Drops land between rows (on the list itself), never into one.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

Qt::DropActions ThumbnailListModel::supportedDropActions() const { return Qt::MoveAction; }

QStringList ThumbnailListModel::mimeTypes() const { return {pagesMimeType}; }

QMimeData* ThumbnailListModel::mimeData(const QModelIndexList& indexes) const {
  // The document's address comes first as a tag, then the rows: dragging rows 0 and 3 gives
  // "<address> 0 3".
  QStringList fields{QString::number(reinterpret_cast<quintptr>(document_.data()))};
  for (const QModelIndex& index : indexes)
    if (index.isValid()) fields << QString::number(index.row());
  auto* data = new QMimeData;
  data->setData(pagesMimeType, fields.join(QLatin1Char(' ')).toLatin1());
  return data;
}

std::optional<std::set<int>> ThumbnailListModel::draggedPages(const QMimeData* data) const {
  if (!data || !document_ || !data->hasFormat(pagesMimeType)) return std::nullopt;
  const QStringList fields = QString::fromLatin1(data->data(pagesMimeType)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // The tag is compared as text and never turned back into a pointer, so a drag from a document
  // already gone does no harm.
  if (fields.isEmpty() || fields.front() != QString::number(reinterpret_cast<quintptr>(document_.data())))
    return std::nullopt;
  std::set<int> pages;
  for (qsizetype i = 1; i < fields.size(); ++i) {
    bool ok = false;
    const int page = fields[i].toInt(&ok);
    // One unusable index rejects the whole drag, for instance when pages were removed after it
    // began.
    if (!ok || page < 0 || page >= rows_) return std::nullopt;
    pages.insert(page);
  }
  // The set drops duplicates and sorts the pages. It can be empty if the drag held just the tag;
  // movePages ignores that.
  return pages;
}

}  // namespace app
