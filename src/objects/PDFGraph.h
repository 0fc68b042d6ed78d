#pragma once
// The object view of one file's original bytes that the incremental writer builds once per save:
// the merged cross-reference and trailer facts (which graphs of the same bytes may share), the Standard
// security handler of an encrypted file, and objects by number (from their offset or their object
// stream), each fetched, decrypted and decoded at most once. A graph belongs to one thread: its caches
// grow without a lock.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "objects/PDFObject.h"
#include "objects/PDFSecurity.h"
#include "objects/Syntax.h"
#include "objects/XRefEntries.h"
#include "objects/XRefSections.h"

namespace objects {

class PDFGraph {
 public:
  using Entry = XRefEntry;
  using Section = XRefSection;

  // Throws OriginalFormSaveError: noStartXRef, noRoot, or unsupportedEncryption with the reason.
  // `readBudget` bounds the bytes all fetches together may read and decode; by default 1 GiB plus 32
  // times the file's size. `password` opens an encrypted file that needs one (see PDFSecurity); the graph
  // keeps only the key it gives.
  explicit PDFGraph(Bytes data, std::optional<std::int64_t> readBudget = std::nullopt, std::string_view password = {});
  // Reads the caller's bytes in place, without a copy: they must outlive the graph. A save of a large file
  // reads only a few of its objects, so copying the whole file would cost more than the save itself.
  struct Borrowed {};
  PDFGraph(Borrowed, ByteView data, std::optional<std::int64_t> readBudget = std::nullopt,
           std::string_view password = {});
  // The same, with the cross-reference an earlier graph of these very bytes read (its sections()): the
  // file's sections are not read again.
  PDFGraph(Borrowed, ByteView data, std::shared_ptr<const SectionChain> sections,
           std::optional<std::int64_t> readBudget = std::nullopt, std::string_view password = {});
  PDFGraph(const PDFGraph&) = delete;
  PDFGraph& operator=(const PDFGraph&) = delete;
  PDFGraph(PDFGraph&&) = default;
  PDFGraph& operator=(PDFGraph&&) = default;

  ByteView data() const { return data_; }
  std::int64_t root() const { return sections_->root; }
  // max(largest /Size of the sections read, maxID + 1).
  std::int64_t size() const { return sections_->size; }
  std::int64_t startxref() const { return sections_->startxref; }
  // The largest object number in the cross-reference; new objects are numbered after it.
  std::int64_t maxID() const { return sections_->maxID; }
  const std::optional<PDFSecurity>& security() const { return security_; }
  bool usesXRefStream() const { return sections_->usesXRefStream; }
  std::optional<std::int64_t> encryptID() const { return sections_->encryptID; }
  const std::optional<Bytes>& idToken() const { return sections_->idToken; }
  std::optional<std::int64_t> infoID() const { return sections_->infoID; }
  const XRefEntryMap& entries() const { return sections_->entries; }
  // What was read of the cross-reference, never changed after: any thread may read it.
  const std::shared_ptr<const SectionChain>& sections() const { return sections_; }

  // Nothing for a number without an entry or an object that cannot be read or decrypted. A failed
  // fetch is not remembered, so a later call tries again.
  std::optional<PDFObject> object(std::int64_t id);
  // The same object without a copy, or null where object() gives nothing. The graph never lets go of an
  // object it has read, so the pointer stays valid as long as the graph.
  const PDFObject* objectInPlace(std::int64_t id);
  // Starts loading the first bytes of an object stored at an offset, for a reader about to read many
  // objects that lie far apart in a large file: their loads then overlap instead of each waiting for
  // memory in turn. Reads nothing and changes nothing the graph gives.
  void prefetch(std::int64_t id) const;
  // The objects whose own /T equals `name` (canonically equivalent), in ascending object number.
  std::vector<std::int64_t> fieldObjects(const QString& name);
  // A top-level string value of one object's dictionary, decrypted and decoded as a text string.
  std::optional<QString> textValue(std::string_view key, std::int64_t id);
  // Appends the page objects under `id` in document order; a node at depth 32 or deeper is ignored
  // and a node already met in this walk is not walked again.
  void collectPageIDs(std::int64_t id, std::vector<std::int64_t>& ids, int depth = 0);

  // Encrypting what the writer appends, for the object number and generation the object will carry.
  // Each throws OriginalFormSaveError::unsupportedEncryption when the cipher fails.
  Bytes encryptStream(ByteView stream, std::int64_t id, std::int64_t generation) const;
  // The string token to write for the bytes: encrypted hexadecimal in an encrypted file, otherwise a
  // token for exactly these bytes.
  std::string encodedString(ByteView bytes, std::int64_t id, std::int64_t generation) const;
  // The value with every string token, also in nested dictionaries and arrays, written anew.
  Bytes encryptStrings(ByteView value, std::int64_t id, std::int64_t generation) const;
  Bytes encryptArrayStrings(ByteView array, std::int64_t id, std::int64_t generation) const;

 private:
  void open(std::optional<std::int64_t> readBudget, std::string_view password);
  const PDFObject* fetch(std::int64_t id);
  std::optional<PDFObject> readAtOffset(std::int64_t id, const Entry::Uncompressed& entry);
  const Bytes* objectStreamData(std::int64_t streamID);
  std::optional<PDFObject> memberObject(std::int64_t streamID, std::int64_t index, std::int64_t id);
  const std::vector<std::int64_t>* objectStreamHeader(std::int64_t streamID, std::int64_t first);
  std::optional<std::string> resolveLiteral(std::int64_t id);
  std::optional<Bytes> decodeCharged(ByteView stream, ByteView dictionary);
  // A string value of the object decoded to text: decrypted first unless its strings are plain.
  std::optional<QString> decodedString(const PDFObject& object, ByteView value) const;
  bool encryptsStringsOf(std::int64_t id) const;
  void collectPageIDs(std::int64_t id, std::vector<std::int64_t>& ids, int depth,
                      std::unordered_set<std::int64_t>& visited);
  Bytes encodeStringsIn(ByteView value, std::int64_t id, std::int64_t generation, int depth) const;
  Bytes encodeArrayStrings(ByteView array, std::int64_t id, std::int64_t generation, int depth) const;

  // The file's bytes: `owned_` when the graph was given them, else the caller's. A moved vector keeps its
  // buffer, so the view stays valid when the graph is moved.
  Bytes owned_;
  ByteView data_;
  std::shared_ptr<const SectionChain> sections_;
  std::optional<PDFSecurity> security_;

  std::unordered_map<std::int64_t, PDFObject> cache_;
  // Decoded object streams by number; they point into `cache_`, which never lets an object go.
  std::unordered_map<std::int64_t, const Bytes*> streams_;
  // The numbers of each object stream's header (object number and offset pairs), parsed once per stream.
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> streamHeaders_;
  // Objects being fetched right now: an indirect /Length or an object stream that leads back to one of
  // them gives nothing instead of recursing.
  std::unordered_set<std::int64_t> inProgress_;
  // Bytes read and decoded for fetches so far, and the most a graph reads before further fetches give
  // nothing. Many cross-reference entries can name the same bytes, so without a bound a small crafted
  // file could make the caches hold its largest stream once per entry.
  std::int64_t bytesRead_ = 0;
  std::int64_t readBudget_ = 0;
};

}  // namespace objects
