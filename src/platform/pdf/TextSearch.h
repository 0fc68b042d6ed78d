#pragma once
// Finding text in a document's pages.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/pdf/TextSelection.h"

namespace pdf {

class Document;
class Page;

// Every occurrence of `query`, ignoring letter case: in page order and, within a page, in reading order,
// never cut short. Occurrences do not overlap and do not run across pages. White space in the query (trimmed
// at both ends) matches any run of white space or line ends in the text. An empty query finds nothing, and so
// does a locked document.
std::vector<TextSelection> findString(Document& document, std::string_view query);
std::vector<TextSelection> findString(const std::shared_ptr<Page>& page, std::string_view query);

}  // namespace pdf
