/*
 * Gives the test suites their access to the world outside the process: corpus tables, child
 * processes, the qpdf tool, temporary folders, environment variables and whole files. The corpus
 * helpers all start from corpusDir, and the qpdf helpers go through run, which collects a child's
 * output and exit code. TempDir and ScopedEnvironment undo their effect in their destructors, so a
 * test that stops early still cleans up.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

std::optional<std::string> corpusDir() {
  // The environment variable wins over the built-in path, but only when it names a folder that has
  // a files subfolder; otherwise the built-in path is tried.
  if (const char* env = std::getenv("RAVAVIDIR_CORPUS_DIR"); env && fs::is_directory(fs::path(env) / "files"))
    return fs::canonical(env).string();
  fs::path dir = RAVAVIDIR_CORPUS_DIR;
  if (fs::is_directory(dir / "files")) return fs::canonical(dir).string();
  return std::nullopt;
}

// Without a corpus this gives a path below the current folder instead of failing.
std::string corpusFile(const std::string& name) { return corpusDir().value_or(".") + "/files/" + name; }

std::vector<Row> readTable(const std::string& tableName) {
  std::vector<Row> rows;
  auto dir = corpusDir();
  if (!dir) return rows;
  std::ifstream in(*dir + "/" + tableName);
  std::string line;
  std::vector<std::string> header;
  // Keeps empty cells, so that the columns stay aligned: "a", tab, tab, "b" gives three parts, the
  // middle one empty.
  auto split = [](const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
      if (c == '\t') {
        parts.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    parts.push_back(cur);
    return parts;
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The first line that is not empty names the columns, with or without a leading "# ". Later
    // lines starting with # are skipped as comments.
    if (header.empty()) {
      if (line.rfind("# ", 0) == 0) line = line.substr(2);
      header = split(line);
      continue;
    }
    if (line[0] == '#') continue;
    auto parts = split(line);
    Row row;
    // A short line gets empty strings for its missing cells, so each row has every column; cells
    // beyond the header are dropped.
    for (size_t i = 0; i < header.size(); ++i) row[header[i]] = i < parts.size() ? parts[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

namespace {
// Reads until every write end of the pipe is closed, then closes the descriptor it was given.
std::string drain(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fd);
  return out;
}
}  // namespace

// The exit code stays -1 when the child cannot be started, and is also -1 when a signal ended it,
// so 0 always means a normal, successful exit.
CommandResult run(const std::vector<std::string>& argv) {
  CommandResult result;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  std::vector<char*> args;
  // The pointers borrow the caller's strings, which outlive the spawn call.
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write ends, or the reads below would never see the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  std::string err;
  // Both pipes are read at once. Read one after the other, a child that fills the second pipe
  // would block while the parent still waits on the first.
  std::thread errReader([&] { err = drain(errPipe[0]); });
  result.out = drain(outPipe[0]);
  errReader.join();
  result.err = std::move(err);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string qpdfShowEncryption(const std::string& path, const std::string& password) {
  std::vector<std::string> argv{"qpdf", "--show-encryption"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(path);
  return run(argv).out;
}

std::vector<std::uint8_t> qpdfTransformed(const std::vector<std::uint8_t>& bytes, const std::vector<std::string>& arguments) {
  TempDir dir;
  writeBytes(dir.file("in.pdf"), bytes);
  std::vector<std::string> argv{"qpdf", dir.file("in.pdf"), dir.file("out.pdf")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const CommandResult result = run(argv);
  // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
  // and the next line returns early.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  if (result.exitCode != 0) return {};
  return readBytes(dir.file("out.pdf"));
}

bool qpdfAllows(const std::string& shown, const std::string& permission) {
  const auto at = shown.find(permission + ": ");
  EXPECT_NE(at, std::string::npos) << permission << " missing in\n" << shown;
  // Compares just the seven characters after the colon: "allowed" matches, while "not allowed"
  // yields "not all" and does not.
  return at != std::string::npos && shown.compare(at + permission.size() + 2, 7, "allowed") == 0;
}

namespace {

// A test that reruns itself as an unprivileged user names a folder that user may write; the build folder may
// sit where only its owner may go.
std::string defaultTempBase() {
  const char* unprivilegedFolder = std::getenv(kUnprivilegedFolderVariable);
  return unprivilegedFolder ? std::string(unprivilegedFolder) : std::string(RAVAVIDIR_TEST_TMP);
}

}  // namespace

TempDir::TempDir() : TempDir(defaultTempBase()) {}

TempDir::TempDir(const std::string& baseFolder) {
  const fs::path base = baseFolder;
  fs::create_directories(base);
  // mkdtemp replaces the six X characters in place, so it needs a string it may write to.
  std::string tmpl = (base / "t-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made ? std::string(made) : base.string();
}

TempDir::~TempDir() {
  // With an error code, remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  if (!std::getenv("RAVAVIDIR_KEEP_TMP")) fs::remove_all(path_, ec);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value has to be read before set overwrites it. An unset variable leaves previous_
  // empty, and the destructor then unsets it again.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  set(value);
}

ScopedEnvironment::~ScopedEnvironment() { set(previous_); }

void ScopedEnvironment::set(const std::optional<std::string>& value) {
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::vector<std::uint8_t>> fuzzSeeds(const std::string& target) {
  std::map<std::string, std::vector<std::uint8_t>> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(RAVAVIDIR_FUZZ_SEEDS) + "/" + target))
    seeds[entry.path().filename().string()] = readBytes(entry.path().string());
  return seeds;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool isUnencryptedForm(const Row& row) {
  const std::string& fields = row.at("fields_count");
  // Looks at the first character only: "0" and an empty cell are no form, "12" is one. A table
  // without these columns makes at() throw.
  return row.at("encryption_qpdf") == "not encrypted" && !fields.empty() && fields.front() != '0';
}

}  // namespace testsupport
