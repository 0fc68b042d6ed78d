/*
 * Makes encrypted variants of the form fixture with qpdf, and offers helpers to find its objects
 * again and to alter bytes in place. encryptionKinds() lists the variants, encryptedForm() builds
 * one on first use and keeps it in a static map, and findFormObjects() then looks up the numbers
 * that qpdf assigned.
 */
#include "objects/EncryptedFixtures.h"

#include <algorithm>
#include <map>

#include "objects/Dictionary.h"
#include "objects/ExternalTools.h"
#include "objects/PdfFixtureBuilder.h"

namespace objects::testing {

// keyBytes is the key length given to qpdf divided by eight: 40 bits are 5 bytes, 128 bits are 16.
// Names must be unique, because they are the cache key below and also name the parameterised
// tests.
const std::vector<EncryptionKind>& encryptionKinds() {
  static const std::vector<EncryptionKind> kinds = {
      {"R2 RC4-40", {"--allow-weak-crypto", "--encrypt", "", "owner", "40", "--"}, false, 5},
      {"R3 RC4-128", {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--"}, false, 16},
      {"R4 RC4-128", {"--allow-weak-crypto", "--encrypt", "", "owner", "128", "--use-aes=n", "--force-V4", "--"}, false, 16},
      {"R4 AES-128", {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}, true, 16},
      {"R4 AES-128 clear metadata", {"--encrypt", "", "owner", "128", "--use-aes=y", "--cleartext-metadata", "--"}, true, 16},
  };
  return kinds;
}

std::optional<core::Bytes> encryptedForm(const EncryptionKind& kind, bool objectStreams) {
  static std::map<std::pair<std::string, bool>, std::optional<core::Bytes>> made;
  const auto key = std::make_pair(kind.name, objectStreams);
  // A failed attempt is cached too, as an empty result, so a missing qpdf is not tried again.
  if (const auto found = made.find(key); found != made.end()) return found->second;
  std::vector<std::string> options = kind.qpdfOptions;
  // The option goes to the front because everything between "--encrypt" and "--" is read as an
  // encryption option.
  if (objectStreams) options.insert(options.begin(), "--object-streams=generate");
  return made[key] = qpdfRewrite(formPdf(), options);
}

// A number stays 0 when a step of the lookup finds nothing. Only the first page is examined, and
// its /Contents has to be a single reference; an array of streams leaves content at 0.
FormObjects findFormObjects(PDFGraph& graph) {
  FormObjects found;
  const auto catalog = graph.object(graph.root());
  const auto pagesID = catalog && catalog->dictionary ? referenceValue("Pages", *catalog->dictionary) : std::nullopt;
  std::vector<std::int64_t> pages;
  if (pagesID) graph.collectPageIDs(*pagesID, pages);
  if (!pages.empty()) {
    const auto page = graph.object(pages.front());
    if (page && page->dictionary) found.content = referenceValue("Contents", *page->dictionary).value_or(0);
  }
  const auto widgets = graph.fieldObjects("Name");
  if (!widgets.empty()) found.widget = widgets.front();
  return found;
}

std::ostream& operator<<(std::ostream& out, const EncryptionKind& kind) {
  return out << kind.name;
}

bool patchBytes(core::Bytes& file, std::int64_t offset, const std::string& from, const std::string& to) {
  // Equal lengths keep all later offsets valid, so the cross-reference table still fits the
  // patched file.
  if (from.size() != to.size() || offset < 0 || offset > static_cast<std::int64_t>(file.size())) return false;
  const auto found = std::search(file.begin() + offset, file.end(), from.begin(), from.end());
  if (found == file.end()) return false;
  std::copy(to.begin(), to.end(), found);
  return true;
}

}  // namespace objects::testing
