#pragma once
// The rows of the thumbnail list: one per page of the document, by index. It reads the page's image from
// the document's thumbnail store and which page is current; it never moves or removes rows itself: every
// change of the page tree comes back as a reset when the document's generation moves on.

#include <QAbstractListModel>
#include <QPointer>

#include <optional>
#include <set>

namespace document {
class PDFFileDocument;
}

namespace rastercache {
class ThumbnailStore;
}

namespace app {

class ThumbnailListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    imageRole = Qt::UserRole + 1,  // QImage; null while the store has none
    currentPageRole,               // bool
  };
  static inline const QString pagesMimeType = QStringLiteral("application/x-ravavidir-thumbnail-pages");

  explicit ThumbnailListModel(document::PDFFileDocument* document, QObject* parent = nullptr);

  document::PDFFileDocument* document() const;
  // The document's store as the application makes it; none where no page image caches are registered, and
  // then every row keeps its placeholder.
  rastercache::ThumbnailStore* store() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  Qt::DropActions supportedDropActions() const override;
  QStringList mimeTypes() const override;
  // The pages dragged, marked with the document they belong to.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // The pages a drag carries when it comes from this document's rows; none otherwise.
  std::optional<std::set<int>> draggedPages(const QMimeData* data) const;

 private:
  void reload();
  void currentPageChanged();
  void imagesChanged();

  QPointer<document::PDFFileDocument> document_;
  int rows_ = 0;
  int currentPage_ = -1;
};

}  // namespace app
