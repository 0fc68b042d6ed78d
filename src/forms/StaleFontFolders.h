#pragma once
// The per-process font folders under the user's font folder: each process writes the embedded fonts of its
// documents into one of its own and removes it at exit. A process that crashed leaves its folder behind;
// the next process to start sweeps such folders once they are a day old.

#include <chrono>
#include <string>

namespace forms::DocumentFont {

inline constexpr std::chrono::hours kStaleFontFolderAge{24};

// "<pid>-<random>": whose it is, and distinct even when a process id is reused.
std::string processFolderName(int processId, unsigned random);

// Removes the folders in `base` whose names are process folder names, that belong to this user, are real
// folders (never a link), were last changed more than kStaleFontFolderAge before `now`, and whose process
// no longer runs. Anything else, another user's folders above all, is left as it is. Returns how many
// were removed.
int sweepStaleFontFolders(const std::string& base, std::chrono::system_clock::time_point now);

// Removes a folder and what it holds, without following links. Quiet.
void removeFolderTree(const std::string& folder);

}  // namespace forms::DocumentFont
