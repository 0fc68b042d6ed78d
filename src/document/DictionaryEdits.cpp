/*
 * Sets, removes and extends entries of a PDF dictionary held as raw bytes, without parsing it into
 * objects. Setting and removing share one walk that copies the entries one by one into a new
 * buffer and swaps or skips those with the matching key. Extending an array takes the key's
 * current value, adds the reference to its text and hands the result back to the setting edit. The
 * input itself is not modified; the edits return new bytes.
 */
#include "document/DictionaryEdits.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "objects/Dictionary.h"
#include "objects/Syntax.h"

namespace document {
namespace {

std::uint8_t at(ByteView bytes, std::int64_t i) {
  return bytes[static_cast<std::size_t>(i)];
}

bool endsName(std::uint8_t byte) {
  return objects::isWhitespace(byte) || byte == '(' || byte == '/' || byte == '<' || byte == '>' || byte == '[';
}

// One walk for both edits: `value` set means setting the key to it, absent means removing the key.
Bytes editedDictionary(ByteView input, std::string_view key, std::optional<std::string_view> value) {
  const auto n = static_cast<std::int64_t>(input.size());
  std::int64_t open = -1;
  for (std::int64_t i = 0; i + 1 < n; ++i) {
    if (at(input, i) == '<' && at(input, i + 1) == '<') {
      open = i;
      break;
    }
  }
  // Returned wherever the walk cannot go on, so a half-built result never gets out.
  const Bytes unchanged(input.begin(), input.end());
  if (open < 0) return unchanged;

  Bytes out(input.begin(), input.begin() + open + 2);
  out.push_back(' ');
  bool met = false;
  std::int64_t p = open + 2;
  for (;;) {
    if (p >= n) return unchanged;
    const std::int64_t s = objects::skipWhitespaceAndComments(input, p);
    if (s + 1 < n && at(input, s) == '>' && at(input, s + 1) == '>') {
      // Only a key that was not met is added here: setting C to 3 in "<</A 1>>" gives "<< /A 1 /C
      // 3 >>".
      if (value && !met) {
        appendText(out, "/" + std::string(key) + " ");
        appendText(out, *value);
        out.push_back(' ');
      }
      out.insert(out.end(), input.begin() + s, input.end());
      return out;
    }
    if (s >= n || at(input, s) != '/') return unchanged;
    std::int64_t nameEnd = s + 1;
    while (nameEnd < n && !endsName(at(input, nameEnd))) ++nameEnd;
    const std::string_view name = objects::latin1View(input.subspan(static_cast<std::size_t>(s + 1),
                                                                    static_cast<std::size_t>(nameEnd - s - 1)));
    const std::int64_t valueStart = objects::skipWhitespaceAndComments(input, nameEnd);
    const auto valueEnd = objects::valueEnd(input, valueStart);
    if (!valueEnd) return unchanged;
    if (name == key) {
      met = true;
      if (value) {
        appendText(out, "/" + std::string(name) + " ");
        appendText(out, *value);
        out.push_back(' ');
      }
    } else {
      // The copy runs from the "/" to the end of the value; white space and comments between
      // entries give way to one space.
      out.insert(out.end(), input.begin() + s, input.begin() + *valueEnd);
      out.push_back(' ');
    }
    // An empty value (a stray ">" or "]") stops the walk at the next turn: that byte is neither "/" nor ">>".
    p = *valueEnd;
  }
}

}  // namespace

Bytes settingDictionaryKey(ByteView dictionary, std::string_view key, std::string_view value) {
  return editedDictionary(dictionary, key, value);
}

Bytes removingDictionaryKey(ByteView dictionary, std::string_view key) {
  return editedDictionary(dictionary, key, std::nullopt);
}

Bytes arrayWithReference(ByteView array, std::int64_t number) {
  // Searching from the back finds the outermost "]", past those of nested arrays. base() points
  // one beyond it, hence the - 1. The array must contain a "]".
  const auto close = std::find(array.rbegin(), array.rend(), ']');
  Bytes out(array.begin(), close.base() - 1);
  appendText(out, " " + std::to_string(number) + " 0 R ");
  out.insert(out.end(), close.base() - 1, array.end());
  return out;
}

Bytes appendingReference(ByteView dictionary, std::string_view key, std::int64_t number) {
  const auto value = objects::dictionaryValue(key, dictionary);
  const auto has = [&](std::uint8_t byte) { return value && std::find(value->begin(), value->end(), byte) != value->end(); };
  if (has('[') && has(']')) {
    const Bytes extended = arrayWithReference(*value, number);
    // The view points into `extended`, which has to live until the edit has copied it.
    return settingDictionaryKey(dictionary, key, objects::latin1View(extended));
  }
  return settingDictionaryKey(dictionary, key, "[" + std::to_string(number) + " 0 R]");
}

}  // namespace document
