#pragma once
// A shown tool test view over a document, with beeps counted and the settings in a temporary file.

#include <QTest>
#include <gtest/gtest.h>

#include "EditorDocuments.h"
#include "ToolTestView.h"
#include "editor/StoredSignature.h"
#include "platform/core/Settings.h"
#include "platform/pdf/Annotation.h"
#include "platform/ui/SystemBeep.h"
#include "support/TestSupport.h"

namespace editortest {

class ToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core::Settings::setStorageForTesting(QString::fromStdString(dir.file("settings.ini")));
    ui::SystemBeep::setHandler([this] { ++beeps; });
    view.undo = &undo;
  }
  void TearDown() override { ui::SystemBeep::setHandler({}); }

  // Shows the document's pages one under the other, each whole, at one view unit per point.
  void show(std::shared_ptr<pdf::Document> shown) {
    document = std::move(shown);
    view.setDisplayMode(ui::DisplayMode::continuous);
    view.setDocument(document);
    view.resize(700, 900);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    view.setScaleFactor(1);
  }
  std::shared_ptr<pdf::Page> page(int index) const { return document->page(index); }
  QPointF at(int pageIndex, gfx::Point point) const { return mouse.at(*document->page(pageIndex), point); }
  std::size_t annotationCount(int pageIndex) const { return document->page(pageIndex)->annotations().all().size(); }
  // A stored signature of two strokes spanning 100 x 40 points.
  static void storeSignature() {
    gfx::Path first, second;
    first.moveTo({10, 10});
    first.lineTo({60, 50});
    second.moveTo({60, 10});
    second.lineTo({110, 30});
    editor::saveSignaturePaths({first, second});
  }

  testsupport::TempDir dir;
  std::shared_ptr<pdf::Document> document;
  ToolTestView view;
  ui::UndoManager undo;  // after the view: goes first
  mutable Mouse mouse{view};
  int beeps = 0;
};

}  // namespace editortest
