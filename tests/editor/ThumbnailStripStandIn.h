#pragma once
// A document window in small: a thumbnail strip (a list widget with one row per page, marked and registered the
// way the shell's thumbnail column marks and registers its strip) left of an editor view, and a find field
// (a line edit) above them. The editor's thumbnail callbacks read and move the strip's current row.

#include <QLineEdit>
#include <QListWidget>
#include <QWidget>

#include <memory>
#include <vector>

#include "EditorFixture.h"
#include "editor/EditorPDFView.h"
#include "platform/pdf/Document.h"

namespace editor::testing {

class ThumbnailStripStandIn : public QListWidget {
 public:
  explicit ThumbnailStripStandIn(QWidget* parent) : QListWidget(parent) {
    setObjectName(EditorPDFView::thumbnailStripIdentifier);
    EditorPDFView::thumbnailStrips().append(this);
    EditorPDFView::currentThumbnailStrip = this;
  }
};

struct StripWindow {
  static constexpr int kStripWidth = 120;

  // The view is made by the caller on its cache; the window takes it.
  StripWindow(std::unique_ptr<EditorPDFView> editor, const std::shared_ptr<pdf::Document>& document)
      : strip(new ThumbnailStripStandIn(&window)), find(new QLineEdit(&window)), view(editor.release()) {
    window.resize(kStripWidth + 400, 560);
    find->setGeometry(0, 0, kStripWidth + 400, 30);
    strip->setGeometry(0, 30, kStripWidth, 530);
    view->setParent(&window);
    view->setGeometry(kStripWidth, 30, 400, 530);
    for (int i = 0; i < document->pageCount(); ++i) strip->addItem(QString::number(i + 1));
    strip->setCurrentRow(0);
    view->setDocument(document);
    view->thumbnailPageIndex = [this] { return strip->currentRow(); };
    view->onThumbnailNavigate = [this](int index) { strip->setCurrentRow(index); };
  }

  QWidget window;
  ThumbnailStripStandIn* strip;
  QLineEdit* find;
  EditorPDFView* view;
};

// Two 300 x 400 pages; the first holds a text box reading "Old".
std::shared_ptr<pdf::Document> textBoxDocument();

// Stand-in windows on the fixture's cache, beeps counted, thumbnail steps recorded.
class StripWindowTest : public EditorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A shown, active stand-in window over `document`, or over a document of `pages` plain pages.
  std::unique_ptr<StripWindow> stripWindow(std::shared_ptr<pdf::Document> document);
  std::unique_ptr<StripWindow> stripWindow(int pages) { return stripWindow(open(std::vector<PageSpec>(std::size_t(pages)))); }

  int beeps = 0;
  std::vector<int> navigated;  // what onThumbnailNavigate was given
};

}  // namespace editor::testing
