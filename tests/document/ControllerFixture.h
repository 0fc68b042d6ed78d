#pragma once
// A document controller over a temporary folder, with scripted answers and a saver the test can break.

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ScriptedPrompts.h"
#include "support/Unprivileged.h"
#include "document/DocumentController.h"
#include "platform/core/Bytes.h"
#include "support/TestSupport.h"

namespace documenttest {

// A one-page PDF that shows "Version <mark>"; `payload` goes into a stream of its own, which the catalog
// holds. qpdf --check passes on each.
core::Bytes markedPdf(int mark, const std::string& payload = "");

// Runs the main event loop until `done` or until `seconds` passed; returns done().
bool waitFor(const std::function<bool()>& done, double seconds = 10);

class ControllerFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The saver: the document's bytes are `savedBytes` (made on the worker, which sets `jobRanOffMainThread`);
  // `failWrites` makes the worker throw half-way instead.
  document::DocumentSaver testSaver();
  // Saves and waits for the completion; the completion's answer.
  bool saveAndWait(document::PDFFileDocument* document, bool saveAs = false);
  std::string file(const std::string& name) const { return folder + "/" + name; }
  QString qfile(const std::string& name) const { return QString::fromStdString(file(name)); }

  std::string folder;
  ScriptedPrompts prompts;
  core::Bytes savedBytes;
  std::shared_ptr<std::atomic<bool>> failWrites = std::make_shared<std::atomic<bool>>(false);
  // Whether the last save job made its bytes on a thread other than the main one.
  std::shared_ptr<std::atomic<bool>> jobRanOffMainThread = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<document::DocumentController> controller;
  bool completionOnMainThread = true;

 private:
  std::unique_ptr<TestFolder> temp_;
};

}  // namespace documenttest
