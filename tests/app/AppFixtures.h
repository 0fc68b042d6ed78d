#pragma once
// The application as the tests run it: an AppContext answering its questions from a script and picking files
// from a list, its settings in a fresh file, and small PDFs written for the test.

#include <QAction>
#include <QImage>
#include <QStringList>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/DocumentWindow.h"
#include "document/ScriptedPrompts.h"
#include "editor/EditorPDFView.h"
#include "platform/ui/FilePicker.h"
#include "support/TestSupport.h"

namespace apptest {

// Answers every open dialog with the next list of paths (none: cancelled), at once.
class ListedFiles : public ui::FilePicker {
 public:
  std::deque<QStringList> answers;
  int asked = 0;
  QString lastTypesTitle;
  void pickFilesToOpen(QWidget*, const QStringList&, Answer answer, const QString& typesTitle) override {
    ++asked;
    lastTypesTitle = typesTitle;
    QStringList paths;
    if (!answers.empty()) {
      paths = answers.front();
      answers.pop_front();
    }
    answer(paths);
  }
};

// Points the shared settings at a new empty file for the life of the object.
class FreshSettings {
 public:
  FreshSettings();

 private:
  testsupport::TempDir dir_;
};

struct Application {
  FreshSettings settings;
  documenttest::ScriptedPrompts prompts;
  ListedFiles files;
  app::AppContext context{prompts, files};
  int finished = 0;
  Application();
};

// A PDF of Letter pages, each showing its lines of Latin-1 text in Helvetica.
std::string linesPdf(const std::vector<std::vector<std::string>>& pages);
// A PDF of `pages` Letter pages, each showing its number.
std::string pagesPdf(int pages);
// `pdf` encrypted by qpdf (AES-256) with these passwords and extra qpdf restrictions ("--print=none");
// empty when qpdf is missing.
std::string encrypted(const std::string& pdf, const std::string& userPassword, const std::string& ownerPassword,
                      const std::vector<std::string>& restrictions = {});
// Writes `contents` to `name` in `dir` and gives its path.
QString writeFile(const testsupport::TempDir& dir, const std::string& name, const std::string& contents);

// The last failure the user was shown, "<display name>: <message>": a window's alert, else the prompts'
// last error; empty when none.
QString shownError(const Application& application);

// Writes a picture for a person to look at into the build folder's "screenshots", as
// "<name>-<platform>.png".
void saveScreenshot(const QImage& image, const QString& name);

// Makes `window` the active window, as a click on it would.
void activate(QWidget* window);

// The window's menu item titled `text`; a test failure and null when it has none.
QAction* menuAction(app::DocumentWindow* window, const QString& text);
// Opens the file through the document system; the window that shows it, null when it did not open.
app::DocumentWindow* openWindow(Application& application, const QString& path);

}  // namespace apptest
