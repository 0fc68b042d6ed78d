#include "platform/pdf/TextSearch.h"

#include <QChar>
#include <QList>
#include <QString>
#include <functional>

#include "platform/pdf/Document.h"
#include "platform/pdf/Page.h"
#include "platform/pdf/PageText.h"

namespace pdf {

namespace {

constexpr char32_t kSpace = U' ';

// ASCII, most of most pages, without Unicode's tables; the same answers as theirs.
char32_t folded(char32_t code) {
  if (code < 0x80) {
    if (code == U' ' || (code >= U'\t' && code <= U'\r')) return kSpace;
    return code >= U'A' && code <= U'Z' ? code - U'A' + U'a' : code;
  }
  return QChar::isSpace(code) ? kSpace : QChar::toCaseFolded(code);
}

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

// The page text folded the same way, a space standing for each line end. `source`, when given, receives each
// folded character's index in the page text, or -1 for a space that stands for a line end: only pages with
// a match need it.
std::u32string foldedPage(const PageText& page, std::vector<int>* source) {
  std::u32string text;
  const auto& codes = page.codes();
  text.reserve(codes.size() + page.lines().size());
  if (source) source->reserve(text.capacity());
  for (const TextLine& line : page.lines()) {
    if (line.begin > 0 && text.back() != kSpace) {
      text += kSpace;
      if (source) source->push_back(-1);
    }
    for (int i = line.begin; i < line.end; ++i) {
      const char32_t c = folded(codes[std::size_t(i)]);
      if (c == kSpace && !text.empty() && text.back() == kSpace) continue;
      text += c;
      if (source) source->push_back(i);
    }
  }
  return text;
}

// A match's first and one past its last character in the page text.
struct Found {
  int begin;
  int end;
};

using Searcher = std::boyer_moore_horspool_searcher<std::u32string::const_iterator>;

std::vector<Found> findInText(const PageText& text, const Searcher& searcher) {
  std::vector<Found> found;
  const std::u32string haystack = foldedPage(text, nullptr);
  std::vector<int> source;
  auto from = haystack.begin();
  for (;;) {
    const auto [first, last] = searcher(from, haystack.end());
    if (first == haystack.end()) break;
    if (source.empty()) foldedPage(text, &source);  // the first match: fold again, noting sources
    const auto begin = first - haystack.begin();
    const auto end = last - haystack.begin();
    int firstCharacter = -1;
    int lastCharacter = -1;
    for (auto k = begin; k < end; ++k) {
      if (source[std::size_t(k)] < 0) continue;
      if (firstCharacter < 0) firstCharacter = source[std::size_t(k)];
      lastCharacter = source[std::size_t(k)];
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
  document.readPageTexts(0, [&](int index, const PageText& text) { found[std::size_t(index)] = findInText(text, searcher); });
  for (int i = 0; i < count; ++i)
    if (!found[std::size_t(i)].empty()) appendSelections(matches, document.page(i), found[std::size_t(i)]);
  return matches;
}

}  // namespace pdf
