#pragma once
// The live PDF document: the one that is shown and edited, over a MuPDF pdf_document.
// Floor pdf of the platform layer: draws with gfx and lays out text with text; only ui builds on it.
//
// Threading: a Document and its Pages belong to the main thread; no other thread may call into them or touch
// the MuPDF objects they hand out. The exceptions are stableID(), existingStableID() (on Page too) and
// rasterRevision()/setRasterRevision(), which any thread may call. Background work uses pdf::Reader on an
// immutable copy of the bytes instead.
//
// The page tree must only be changed through this class (remove, move, insert): it keeps the Page objects,
// their identities and MuPDF's loaded pages in step with the tree.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "platform/core/Bytes.h"
#include "platform/core/SecretWipe.h"
#include "platform/core/Uuid.h"
#include "platform/gfx/Rect.h"
#include "platform/mupdf/Handles.h"
#include "platform/mupdf/PageIndex.h"
#include "platform/pdf/Permissions.h"
#include "platform/pdf/StableIdentity.h"

namespace pdf {

class Page;
class PageText;
class Reader;
struct OpenedPdf;

// The bytes are not a PDF MuPDF can open; the caller shows "This file is not a valid PDF.".
class NotAPdfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file cannot be read: missing, not readable, or larger than the application reads.
class FileUnreadableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Choices for writing a whole new file. Empty passwords mean none; with either password set the file is
// encrypted with AES-128 (revision 4), every permission granted.
struct WriteOptions {
  std::string userPassword;
  std::string ownerPassword;
  ~WriteOptions() {  // every copy's passwords are overwritten when it goes
    core::wipe(userPassword);
    core::wipe(ownerPassword);
  }
};

class Document {
 public:
  // Opens a copy of the bytes. Throws NotAPdfError when MuPDF refuses them or they hold no page tree.
  static std::shared_ptr<Document> open(core::ByteView bytes);
  // Reads the file once into the buffer MuPDF opens. Throws NotAPdfError as open() does, and before reading
  // it whole when it does not start like a PDF; FileUnreadableError when it cannot be read.
  static std::shared_ptr<Document> openFile(const std::string& path);
  // A new document with no page (a target to copy pages into). Like an opened one, it has opened bytes.
  static std::shared_ptr<Document> createEmpty();
  // A new document with one blank US Letter page (612 x 792 points), part of its opened bytes.
  static std::shared_ptr<Document> createBlank();

  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  pdf_document* pdfDocument() const { return pdf_; }
  fz_document* fzDocument() const { return &pdf_->super; }

  // The bytes the document was opened from (empty for a new document).
  core::ByteView openedBytes() const;
  // One read-only reader of the opened bytes, shared by everyone who reads them on any thread: it reads the
  // same buffer (no copy) and is unlocked with the password that unlocked this document, so that what it
  // decrypts is what the document shows. Made on first use and kept while the document lives; nullptr for
  // a document without opened bytes. Any thread.
  std::shared_ptr<Reader> openedReader() const;

  // --- identity ---
  core::Uuid stableID() const { return identity_.get(); }
  std::uint64_t rasterRevision() const { return rasterRevision_.load(std::memory_order_acquire); }
  void setRasterRevision(std::uint64_t value) { rasterRevision_.store(value, std::memory_order_release); }

  // --- security ---
  bool isEncrypted() const;
  bool isLocked() const;
  // Tries the password as user and as owner password. False leaves the document as it was.
  bool unlock(std::string_view password);
  bool isUnlockedAsOwner() const { return ownerUnlocked_; }
  // The password that unlocked the document (empty when none was needed), for writers that open the
  // opened bytes themselves. Never to be logged.
  const std::string& unlockPassword() const { return unlockPassword_; }
  // The file's own permission bits (all granted when unencrypted), whoever unlocked it.
  Permissions filePermissions() const;
  // What the user may do now: nothing while locked, everything when the owner password unlocked it,
  // else the file's permission bits.
  Permissions permissions() const;

  // --- version: the header's, or the catalog's /Version where it names one (MuPDF's reading) ---
  struct Version {
    int major = 1;
    int minor = 7;
    friend bool operator==(const Version&, const Version&) = default;
  };
  Version version() const;

  // --- document information (/Info): every text-string entry, decoded to UTF-8 ---
  std::map<std::string, std::string> attributes() const;
  // Replaces the text entries of /Info with these (creating /Info when there is none); entries that are not
  // text (a /Trapped name, say) are kept.
  void setAttributes(const std::map<std::string, std::string>& attributes);

  // --- pages ---
  int pageCount() const;
  // Called once for every page's text with the page's index, as soon as the text is there: on the worker
  // that read it, or on the calling thread. Calls may run on several threads at once.
  using PageTextVisitor = std::function<void(int index, const PageText& text)>;
  // Reads the text of every page that has none yet (Page::text()). A document as it was opened is read on
  // all cores (or at most `maxWorkers` of them, 0 for no limit), each worker from its own MuPDF copy of the
  // opened bytes; an edited one page after another. Either way the texts are the same. `visit`, when given,
  // sees every page's text, read now or before, so that work on it is done on the workers too.
  void readPageTexts(std::size_t maxWorkers = 0, const PageTextVisitor& visit = {});
  // The page at an index, or nullptr when out of range or not to be found (logged). The same Page object
  // comes back for the same page object of the file while it stays in the document.
  std::shared_ptr<Page> page(int index);
  // The current index of a page of this document, -1 when it is not (or no longer) in it.
  int indexOf(const Page& page) const;
  // The same for the page dictionary of that object number.
  int indexOfPageObject(int objectNumber) const;
  // Where every page of the tree is now, for lookups by index or by page without a walk of the tree: made
  // when the tree is checked at opening and again, once, at the first lookup after the tree changed. Empty
  // while locked or when the tree cannot be read.
  const mupdf::PageIndex& pageIndex() const;
  // The page dictionary at an index (borrowed from the document), nullptr when out of range.
  pdf_obj* pageObject(int index) const;
  // The object numbers of the pages an annotation was put on (PageAnnotations::add) since opening. While
  // the page tree is as it was opened, no other page lists an annotation that the file did not have.
  const std::set<int>& pagesGivenAnnotations() const { return pagesGivenAnnotations_; }

  // Removes the page at index; it keeps its identity but no longer belongs to the document.
  // Does nothing when the index is out of range.
  void removePage(int index);
  // Moves a page: after the call it is at index `to` (0 ... pageCount()-1). Out-of-range indices do nothing.
  void movePage(int from, int to);
  // Inserts a blank page of the given media box at index (clamped to 0 ... pageCount()).
  std::shared_ptr<Page> insertBlankPage(int index, const gfx::Rect& mediaBox = {0, 0, 612, 792});
  // Inserts a page showing the image at its pixel size, one pixel per point. JPEG data is embedded as it is;
  // other formats are decoded. Throws std::runtime_error when the image cannot be read.
  std::shared_ptr<Page> insertImagePage(int index, core::ByteView imageBytes);
  // Copies pages of another document in, in the order given, starting at index (clamped): each copy keeps
  // its annotations, and its form fields join this document's /AcroForm. Indices out of the source's range
  // are skipped. The source is not changed. Returns how many pages were inserted.
  int insertPageCopies(const Document& source, std::span<const int> sourceIndices, int index);

  // --- writing ---
  // The whole current state as a new file; an encrypted document stays encrypted as it was.
  core::Bytes write() const;
  // The whole current state with export choices (see WriteOptions).
  core::Bytes write(const WriteOptions& options) const;
  // The opened bytes followed by one incremental update holding every change made since opening. The
  // opened bytes are an exact prefix of the result, and encryption is kept. Can be called any number of times.
  core::Bytes writeIncremental() const;
  // The whole current state as a new file without encryption, for read-only copies kept in memory (an
  // unlocked protected document then opens without its password). Throws like write() when locked.
  core::Bytes writeDecrypted() const;

 private:
  static std::shared_ptr<Document> openOpened(OpenedPdf opened);
  friend class Page;
  friend class PageAnnotations;
  Document(pdf_document* doc, mupdf::BufferRef openedBytes);

  // Adds a page object of the given media box, resources and contents (both borrowed) and puts it in the
  // page tree at index (clamped).
  std::shared_ptr<Page> insertNewPage(int index, const gfx::Rect& mediaBox, pdf_obj* resources, fz_buffer* contents);
  // Replaces a damaged page tree by the pages it reaches (see mupdf::repairPageTree); once readable.
  void settlePageTree();
  // After a change of the page tree: the index is made again, and the page numbers of MuPDF's loaded pages
  // match the tree again.
  void renumberLoadedPages();

  pdf_document* pdf_;
  mupdf::BufferRef openedBytes_;  // MuPDF reads the file from this buffer
  // Kept ourselves: pdf_needs_password tries the empty password again, which replaces a key found earlier.
  bool locked_ = false;
  std::string unlockPassword_;  // what unlocked it, to restore the key after a failed later attempt; wiped
  mutable std::mutex openedReaderLock_;
  mutable std::shared_ptr<Reader> openedReader_;
  bool ownerUnlocked_ = false;
  StableIdentity identity_;
  std::atomic<std::uint64_t> rasterRevision_{0};
  std::unordered_map<int, std::shared_ptr<Page>> pagesByObject_;  // key: the page dictionary's object number
  mutable std::optional<mupdf::PageIndex> pageIndex_;  // none after a change of the tree, until asked for
  std::set<int> pagesGivenAnnotations_;
};

}  // namespace pdf
