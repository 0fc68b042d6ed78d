/*
 * Opens a window on PDF bytes written to a temporary folder, works its menu with simulated mouse
 * clicks, and reads results back through pdftotext or a directory listing. A test builds a
 * PagesWindow, checks its window for null, and only then goes through document() or
 * chooseFromPagesMenu, since both dereference it. scannedTextPng stands apart and draws its
 * picture in memory.
 */
#include "PagesTestSupport.h"
#include "support/QtTestChecks.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "app/ControlBar.h"

namespace apptest {

PagesWindow::PagesWindow(const std::string& pdf, const std::string& name) {
  window = openWindow(application, writeFile(dir, name, pdf));
  if (window) activate(window);
}

document::PDFFileDocument& PagesWindow::document() const { return *window->document(); }

void chooseFromPagesMenu(app::DocumentWindow* window, const QString& title) {
  QToolButton* button = window->controlBar()->pagesButton();
  QMenu* menu = button->menu();
  QAction* chosen = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == title) chosen = action;
  }
  // A fatal failure returns from this helper only, so the calling test carries on.
  ASSERT_NE(chosen, nullptr) << title.toStdString();
  // The button pops its menu up in a loop of its own: the click on the entry comes from inside it.
  bool clicked = false;
  // Armed before the click below, because that click does not return until the popup closes; armed
  // afterwards, the timer would come too late.
  QTimer::singleShot(50, menu, [menu, chosen, &clicked] {
    clicked = true;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
  });
  QTest::mouseClick(button, Qt::LeftButton);
  QTRY_VERIFY(clicked);
  QTRY_VERIFY(!menu->isVisible());
}

std::string pdfText(const QString& path, const std::string& userPassword) {
  std::vector<std::string> argv = {"pdftotext"};
  if (!userPassword.empty()) argv.insert(argv.end(), {"-upw", userPassword});
  argv.insert(argv.end(), {"-layout", path.toStdString(), "-"});
  const auto result = testsupport::run(argv);
  return result.exitCode == 0 ? result.out : std::string();
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> scannedTextPng(const std::vector<QString>& lines) {
  QImage image(1275, 1650, QImage::Format_RGB32);  // Letter at 150 dots per inch
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int y = 160;
    // Baselines run 160, 250, 340 and so on; the 17th lands at 1600 and an 18th, at 1690, falls
    // below the image.
    for (const QString& line : lines) {
      painter.drawText(120, y, line);
      y += 90;
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {png.begin(), png.end()};
}

}  // namespace apptest
