#include "platform/pdf/TextSearch.h"

#include <QChar>
#include <QList>
#include <QString>
#include <functional>

#include "platform/mupdf/PageTreeMap.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"

namespace pdf {

namespace {

constexpr char32_t kSpace = U' ';

char32_t folded(char32_t code) { return QChar::isSpace(code) ? kSpace : QChar::toCaseFolded(code); }

// The query as folded characters, white space collapsed to single spaces and trimmed.
std::u32string foldedQuery(std::string_view query) {
  std::u32string result;
  for (char32_t code : QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size())).toUcs4()) {
    const char32_t c = folded(code);
    if (c == kSpace && (result.empty() || result.back() == kSpace)) continue;
    result += c;
  }
  while (!result.empty() && result.back() == kSpace) result.pop_back();
  return result;
}

// The page text folded the same way; `source` gives each folded character's index in the page text, or -1
// for the space that stands for a line end.
struct FoldedText {
  std::u32string text;
  std::vector<int> source;
};

FoldedText foldedPage(const PageText& page) {
  FoldedText result;
  const auto& characters = page.characters();
  result.text.reserve(characters.size() + page.lines().size());
  result.source.reserve(characters.size() + page.lines().size());
  for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
    if (i > 0 && characters[i].line != characters[i - 1].line && result.text.back() != kSpace) {
      result.text += kSpace;
      result.source.push_back(-1);
    }
    const char32_t c = folded(characters[i].code);
    if (c == kSpace && !result.text.empty() && result.text.back() == kSpace) continue;
    result.text += c;
    result.source.push_back(i);
  }
  return result;
}

// A match's first and one past its last character in the page text.
struct Found {
  int begin;
  int end;
};

using Searcher = std::boyer_moore_horspool_searcher<std::u32string::const_iterator>;

std::vector<Found> findInText(const PageText& text, const Searcher& searcher) {
  std::vector<Found> found;
  const FoldedText haystack = foldedPage(text);
  auto from = haystack.text.begin();
  for (;;) {
    const auto [first, last] = searcher(from, haystack.text.end());
    if (first == haystack.text.end()) break;
    const auto begin = first - haystack.text.begin();
    const auto end = last - haystack.text.begin();
    int firstCharacter = -1;
    int lastCharacter = -1;
    for (auto k = begin; k < end; ++k) {
      if (haystack.source[k] < 0) continue;
      if (firstCharacter < 0) firstCharacter = haystack.source[k];
      lastCharacter = haystack.source[k];
    }
    if (firstCharacter >= 0) found.push_back({firstCharacter, lastCharacter + 1});
    from = last;
  }
  return found;
}

void appendSelections(std::vector<TextSelection>& matches, const std::shared_ptr<Page>& page,
                      const std::vector<Found>& found) {
  if (found.empty()) return;
  const auto text = page->text();
  for (const Found& f : found) matches.push_back(TextSelection({{page, text, f.begin, f.end}}));
}

}  // namespace

std::vector<TextSelection> findString(const std::shared_ptr<Page>& page, std::string_view query) {
  std::vector<TextSelection> matches;
  const std::u32string needle = foldedQuery(query);
  if (needle.empty() || !page) return matches;
  appendSelections(matches, page, findInText(*page->text(), Searcher(needle.begin(), needle.end())));
  return matches;
}

std::vector<TextSelection> findString(Document& document, std::string_view query) {
  const std::u32string needle = foldedQuery(query);
  std::vector<TextSelection> matches;
  if (needle.empty()) return matches;
  const int count = document.pageCount();
  if (count == 0) return matches;
  // Each page is searched where its text is read, on the workers for a first search.
  const Searcher searcher(needle.begin(), needle.end());
  std::vector<std::vector<Found>> found(static_cast<std::size_t>(count));
  const mupdf::PageTreeMap pageTree(document.pdfDocument());
  document.readPageTexts(0, [&](int index, const PageText& text) { found[std::size_t(index)] = findInText(text, searcher); });
  for (int i = 0; i < count; ++i)
    if (!found[std::size_t(i)].empty()) appendSelections(matches, document.page(i), found[std::size_t(i)]);
  return matches;
}

}  // namespace pdf
