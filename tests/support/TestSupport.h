#pragma once
// Helpers shared by the test suites.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// ../shared/corpus beside the checkout, or nothing when it is absent.
std::optional<std::string> corpusDir();
// Full path of a corpus file ("gen-lo-form.pdf" -> ".../corpus/files/gen-lo-form.pdf").
std::string corpusFile(const std::string& name);

// One row of a tab-separated corpus table (MANIFEST.tsv, FIELDS.tsv, PASSWORDS.tsv), by column name.
using Row = std::map<std::string, std::string>;
std::vector<Row> readTable(const std::string& tableName);
// Whether a MANIFEST.tsv row is a form (one field or more) that opens without a password.
bool isUnencryptedForm(const Row& row);

// Skips the current test when the corpus is absent.
#define RAV_REQUIRE_CORPUS()                                                   \
  do {                                                                         \
    if (!::testsupport::corpusDir()) GTEST_SKIP() << "corpus not available";   \
  } while (0)

struct CommandResult {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};
// Runs argv[0] with the arguments (no shell); stdin is empty.
CommandResult run(const std::vector<std::string>& argv);
bool haveTool(const std::string& name);

// `qpdf --show-encryption` on a file (with a password when given).
std::string qpdfShowEncryption(const std::string& path, const std::string& password = "");
// Whether that report lists the permission (for example "modify forms") as allowed.
bool qpdfAllows(const std::string& shown, const std::string& permission);
// The file as `qpdf IN OUT <arguments>` writes it, for example {"--encrypt", "user", "owner", "256", "--"};
// a failure of qpdf fails the test and gives nothing.
std::vector<std::uint8_t> qpdfTransformed(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& arguments);

// A fresh folder under the build's test-tmp folder, removed when the object goes.
// Set in a test's rerun as an unprivileged user to a folder that user may write.
inline constexpr const char* kUnprivilegedFolderVariable = "RAVAVIDIR_UNPRIVILEGED_TEST_FOLDER";

class TempDir {
 public:
  TempDir();
  // A folder below `base` instead of the build's test folder.
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or with no value, unsets) an environment variable for the life of the scope, and puts the old
// value back however the test ends.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::optional<std::string>& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void set(const std::optional<std::string>& value);

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

std::vector<std::uint8_t> readBytes(const std::string& path);
// The committed seeds of a fuzz target (fuzz/seeds/<target>/), by file name.
std::map<std::string, std::vector<std::uint8_t>> fuzzSeeds(const std::string& target);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace testsupport
