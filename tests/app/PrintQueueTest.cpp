// A print job through a real CUPS queue: the cups-pdf printer writes what it receives as a PDF, which other
// readers then check. The test starts the scheduler when none runs and adds a queue of its own; it takes
// both away again however it ends, and waits for nothing without a bound.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "PagesTestSupport.h"
#include "platform/ui/PrintService.h"

namespace {

bool schedulerRuns() { return testsupport::run({"lpstat", "-r"}).out.find("scheduler is running") != std::string::npos; }

// Polls `ready` every 200 ms for at most `seconds`.
template <class Ready>
bool waitFor(Ready ready, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!ready()) {
    if (clock.elapsed() > seconds * 1000) return false;
    QTest::qWait(200);
  }
  return true;
}

// The scheduler for the test: the one that runs, else one started here and stopped again at the end.
class Scheduler {
 public:
  Scheduler() {
    if (schedulerRuns()) {
      ready_ = true;
      return;
    }
    started_.setProgram(QStringLiteral("cupsd"));
    started_.setArguments({QStringLiteral("-f")});
    started_.start();
    if (!started_.waitForStarted(5000)) {
      why_ = "cupsd did not start: " + started_.errorString().toStdString();
      return;
    }
    ready_ = waitFor([this] { return schedulerRuns() || started_.state() == QProcess::NotRunning; }, 20) &&
             started_.state() == QProcess::Running;
    if (!ready_) why_ = "cupsd did not come up: " + QString::fromUtf8(started_.readAllStandardError()).toStdString();
  }
  ~Scheduler() {
    if (started_.state() == QProcess::NotRunning) return;
    started_.terminate();
    if (!started_.waitForFinished(10000)) {
      started_.kill();
      started_.waitForFinished(5000);
    }
  }
  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

 private:
  QProcess started_;
  bool ready_ = false;
  std::string why_;
};

// A cups-pdf queue of the test's own, deleted at the end.
class PdfQueue {
 public:
  explicit PdfQueue(std::string name) : name_(std::move(name)) {
    const char* ppds[] = {"/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"};
    for (const char* ppd : ppds) {
      if (!std::filesystem::exists(ppd)) continue;
      const auto added = testsupport::run({"lpadmin", "-p", name_, "-E", "-v", "cups-pdf:/", "-P", ppd});
      added_ = added.exitCode == 0;
      why_ = added.err;
      return;
    }
    why_ = "no cups-pdf driver (printer-driver-cups-pdf)";
  }
  ~PdfQueue() {
    if (added_) testsupport::run({"lpadmin", "-x", name_});
  }
  bool added() const { return added_; }
  const std::string& why() const { return why_; }

 private:
  std::string name_;
  bool added_ = false;
  std::string why_;
};

// Where cups-pdf writes a user's jobs: its "Out" setting with ${HOME} of the user.
std::string cupsPdfOutput() {
  std::string out = "${HOME}/PDF";
  std::ifstream config("/etc/cups/cups-pdf.conf");
  for (std::string line; std::getline(config, line);) {
    if (line.rfind("Out ", 0) == 0) out = line.substr(4);
  }
  const passwd* user = getpwuid(geteuid());
  const std::string home = user ? user->pw_dir : "";
  if (const auto at = out.find("${HOME}"); at != std::string::npos) out.replace(at, 7, home);
  return out;
}

TEST(PrintQueue, ACupsPdfQueueGetsEveryPageWithItsText) {
  for (const char* tool : {"cupsd", "lpadmin", "lpstat", "pdfinfo", "pdftotext"}) {
    if (!testsupport::haveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/install-deps.sh installs it)";
  }
  Scheduler scheduler;
  if (!scheduler.ready()) GTEST_SKIP() << scheduler.why();
  const std::string tag = "RAVAvidirQueue" + std::to_string(getpid());
  PdfQueue queue(tag);
  ASSERT_TRUE(queue.added()) << queue.why();
  const std::string output = cupsPdfOutput();
  // The job's file is named after its title, the document's file name.
  const auto jobFiles = [&] {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(output, error)) {
      if (entry.path().filename().string().find(tag) != std::string::npos) found.push_back(entry.path());
    }
    return found;
  };
  struct RemoveJobFiles {
    std::function<std::vector<std::string>()> files;
    ~RemoveJobFiles() {
      for (const auto& file : files()) std::filesystem::remove(file);
    }
  } removeJobFiles{jobFiles};

  apptest::PagesWindow w(apptest::linesPdf({{"Pierwsza strona"}, {"Druga strona"}, {"Trzecia strona"}}), tag + ".pdf");
  ASSERT_NE(w.window, nullptr);
  std::optional<ui::PrintService::Result> result;
  w.application.context.printService().setDialogStep(
      [&](QPrinter& printer, int, QWidget*, std::function<void(bool)> answer) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QString::fromStdString(tag));
        answer(true);
      });
  w.window->postCommand(QStringLiteral("ravavidir.print"));
  ASSERT_TRUE(waitFor([&] { return !jobFiles().empty(); }, 90)) << "no file from the queue in " << output;
  // cups-pdf writes the file in place: it is whole once pdfinfo reads all of it.
  std::string info;
  ASSERT_TRUE(waitFor([&] {
    info = testsupport::run({"pdfinfo", jobFiles().front()}).out;
    return info.find("Pages:") != std::string::npos;
  }, 30)) << info;
  std::smatch pages;
  ASSERT_TRUE(std::regex_search(info, pages, std::regex(R"(Pages:\s+(\d+))"))) << info;
  EXPECT_EQ(pages[1], "3") << info;
  const std::string text = apptest::pdfText(QString::fromStdString(jobFiles().front()));
  for (const char* line : {"Pierwsza strona", "Druga strona", "Trzecia strona"}) {
    EXPECT_NE(text.find(line), std::string::npos) << text;
  }
  EXPECT_FALSE(w.window->errorMessage());
}

}  // namespace
