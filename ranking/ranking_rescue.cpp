// ranking_rescue.cpp -- rescue files of times that could not be stored, in the player's folder.
#include "ranking/ranking_rescue.h"

#include <cstdint>
#include <cstdio>

#include "files/files.h"
#include "files/paths.h"
#include "files/folder.h"
#include "files/game_folder.h"

// Keeps times in the player's data folder, one journal-format file per game and ranking, and finds
// them again later. The hash of the ranking's path goes into the file name, so writer and reader
// must pass the same spelling of that path. RescueTimes writes through WriteRescue and takes an
// empty returned path as failure; ReadRescues lists the folder, filters by the same prefix and
// decodes what matches.
std::string RescuePrefix(const std::string& absoluteRankingPath) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : absoluteRankingPath) h = (h ^ c) * 1099511628211ull;
  // The text needs 25 bytes: 7 for "rescue-", 16 digits, a dash and the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "rescue-%016llx-", static_cast<unsigned long long>(h));
  return text;
}

std::string WriteRescue(const std::string& absoluteRankingPath, const std::string& journalName,
                        const std::vector<StoredTime>& times) {
  const std::string folder = PlayerDataFolder();
  if (folder.empty() || !files::MakeFolders(folder)) return "";
  files::Folder opened;
  const std::string name = RescuePrefix(absoluteRankingPath) + journalName;
  const std::string bytes = EncodeJournal(times);
  if (!opened.Open(folder, false, true) || !opened.Store(name, bytes.data(), bytes.size())) {
    return "";
  }
  return folder + "/" + name;
}

std::vector<RescuedTimes> ReadRescues(const std::string& absoluteRankingPath,
                                      std::set<std::string>& read, int maxFiles) {
  std::vector<RescuedTimes> rescued;
  const std::string folder = PlayerDataFolder();
  files::Folder opened;
  if (folder.empty() || !opened.Open(folder, false, true)) return rescued;
  const std::string prefix = RescuePrefix(absoluteRankingPath);
  for (const files::Folder::Entry& e : opened.List()) {
    // A name shorter than the prefix compares unequal too, so substr below stays in range.
    if (!e.regular || e.name.compare(0, prefix.size(), prefix) != 0 || read.count(e.name) != 0) {
      continue;
    }
    // Checked before the name is marked as read, so files beyond the limit stay eligible for a
    // later call.
    if (static_cast<int>(rescued.size()) >= maxFiles) break;
    // Marked before decoding: a file that fails below is not tried again with this set, nor does
    // it count towards maxFiles.
    read.insert(e.name);
    RescuedTimes r;
    r.journalName = e.name.substr(prefix.size());
    std::string bytes;
    if (!IsJournalName(r.journalName) || !opened.ReadWhole(e.name, bytes, kJournalMaxBytes) ||
        !DecodeJournal(bytes, r.times)) {
      continue;
    }
    // RankingStore::Settle removes the file by this path once its times are all in the ranking.
    r.path = folder + "/" + e.name;
    rescued.push_back(std::move(r));
  }
  return rescued;
}

std::string DescribeTimes(const std::vector<StoredTime>& times) {
  std::string out;
  for (const StoredTime& s : times) {
    char text[64];
    // Codes count from 1: 2 gives 'B', while 0 or 27 gives '?'.
    const char code = s.code >= 1 && s.code <= 26 ? static_cast<char>('A' + s.code - 1) : '?';
    std::snprintf(text, sizeof text, "%s%.2f s (%c)", out.empty() ? "" : ", ", s.t, code);
    out += text;
  }
  return out;
}

void RescueTimes(const std::string& shownPath, const std::string& absoluteRankingPath,
                 const std::string& journalName, const char* why,
                 const std::vector<StoredTime>& times) {
  // Without times, neither a file nor a message is made.
  if (times.empty()) return;
  const std::string kept = WriteRescue(absoluteRankingPath, journalName, times);
  const bool one = times.size() == 1;
  if (!kept.empty()) {
    std::fprintf(stderr,
                 "tesvari: %s %s; the time%s %s %s kept in %s and will be stored the next time "
                 "the game stores into that ranking\n",
                 shownPath.c_str(), why, one ? "" : "s", DescribeTimes(times).c_str(),
                 one ? "is" : "are", kept.c_str());
  } else {
    std::fprintf(stderr,
                 "tesvari: %s %s, and the player's data folder takes no file: the time%s %s %s "
                 "not stored\n",
                 shownPath.c_str(), why, one ? "" : "s", DescribeTimes(times).c_str(),
                 one ? "was" : "were");
  }
}
