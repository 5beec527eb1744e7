// ranking_journal.cpp -- the per-game journals of stored times beside the shared ranking.
#include "ranking/ranking_journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <utility>

#include "platform/files/files.h"

namespace {

constexpr char kHeader[] = "TESVARI-TIMES-1\n";
constexpr size_t kHeaderBytes = 16;
constexpr size_t kRecordBytes = 24;
constexpr char kSuffix[] = ".tj";
constexpr int kPruneAfterSeconds = 60;

uint64_t Fnv1a(const unsigned char* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void PutLE(unsigned char* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetLE(const unsigned char* in, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}

bool ValidTime(const StoredTime& s) {
  return std::isfinite(s.t) && s.t > 0.0 && s.t < kEmptyTime && s.code >= 1 && s.code <= 26 &&
         s.base >= 0 && s.base < kRankPlaces;
}

int CountInTable(const TimeRanking& ranking, double t, int32_t code) {
  int n = 0;
  for (int i = 0; i < kRankPlaces; ++i) n += ranking.rankTime[i] == t && ranking.rankCode[i] == code;
  return n;
}

std::string Encode(const std::vector<StoredTime>& times) {
  std::string bytes(kHeader, kHeaderBytes);
  for (const StoredTime& s : times) {
    unsigned char rec[kRecordBytes] = {};
    uint64_t bits;
    std::memcpy(&bits, &s.t, sizeof bits);
    PutLE(rec, bits, 8);
    PutLE(rec + 8, static_cast<uint32_t>(s.code), 4);
    PutLE(rec + 12, static_cast<uint32_t>(s.base), 4);
    PutLE(rec + 16, Fnv1a(rec, 16), 8);
    bytes.append(reinterpret_cast<const char*>(rec), sizeof rec);
  }
  return bytes;
}

// The valid records of one journal; false for a file that is no journal of this game.
bool Decode(const std::string& bytes, std::vector<StoredTime>& times) {
  if (bytes.size() < kHeaderBytes || bytes.compare(0, kHeaderBytes, kHeader) != 0) return false;
  for (size_t at = kHeaderBytes; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    const auto* rec = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    if (GetLE(rec + 16, 8) != Fnv1a(rec, 16)) continue;
    StoredTime s;
    const uint64_t bits = GetLE(rec, 8);
    std::memcpy(&s.t, &bits, sizeof s.t);
    s.code = static_cast<int32_t>(static_cast<uint32_t>(GetLE(rec + 8, 4)));
    s.base = static_cast<int32_t>(static_cast<uint32_t>(GetLE(rec + 12, 4)));
    if (ValidTime(s)) times.push_back(s);
  }
  return true;
}

bool IsJournalName(const std::string& name) {
  const size_t n = sizeof kSuffix - 1;
  return name.size() > n && name.compare(name.size() - n, n, kSuffix) == 0 && name[0] != '.';
}

// Keeps letters, digits, '_' and '-' of a name part; at most 32 of them.
std::string Clean(const std::string& part) {
  std::string out;
  for (char c : part) {
    if (out.size() >= 32) break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '_' || c == '-';
    out.push_back(plain ? c : '_');
  }
  return out.empty() ? std::string("x") : out;
}

bool Places(const TimeRanking& ranking, const StoredTime& s) {
  return FindPlace(ranking, s.t) != kNoPlace;
}

}  // namespace

int InsertMissingTimes(TimeRanking& ranking, const std::vector<StoredTime>& times) {
  std::map<std::pair<double, int32_t>, std::pair<int, int>> records;  // count, largest base
  // Records read from journals are valid already; a waiting time of this game goes in whatever
  // it is, as the race end placed it.
  for (const StoredTime& s : times) {
    if (std::isnan(s.t)) continue;  // never equal to itself, so never counted
    auto& r = records[{s.t, s.code}];
    r.first += 1;
    r.second = std::max(r.second, static_cast<int>(s.base));
  }
  int inserted = 0;
  for (const auto& [key, r] : records) {
    const int wanted = r.first + r.second;
    for (int have = CountInTable(ranking, key.first, key.second); have < wanted; ++have) {
      const int p = FindPlace(ranking, key.first);
      if (p == kNoPlace) break;
      InsertTime(ranking, p, key.first, key.second);
      ++inserted;
    }
  }
  return inserted;
}

bool IsOrdered(const TimeRanking& ranking) {
  for (int i = 1; i < kRankPlaces; ++i) {
    if (!(ranking.rankTime[i - 1] <= ranking.rankTime[i])) return false;  // NaN too
  }
  return true;
}

int32_t BaseOf(const TimeRanking& ranking, double t, int32_t code,
               const std::vector<StoredTime>& known) {
  if (!IsOrdered(ranking)) return 0;
  int journalled = 0;
  for (const StoredTime& s : known) journalled += s.t == t && s.code == code;
  // Less this time itself, which the race end put into the table.
  const int base = CountInTable(ranking, t, code) - 1 - journalled;
  return static_cast<int32_t>(std::clamp(base, 0, kRankPlaces - 1));
}

std::string JournalFolder(const std::string& rankingFile) { return rankingFile + ".d"; }

std::vector<StoredTime> ReadJournals(const std::string& folder) {
  std::vector<StoredTime> times;
  std::vector<std::string> names = files::FolderEntries(folder);
  std::sort(names.begin(), names.end());
  int read = 0;
  for (const std::string& name : names) {
    if (!IsJournalName(name) || read >= kJournalMaxFiles) continue;
    std::string bytes;
    if (!files::ReadWhole(folder + "/" + name, bytes, kJournalMaxBytes)) continue;
    if (Decode(bytes, times)) ++read;
  }
  return times;
}

RankingJournal::RankingJournal() {
  // Two games of one user on one PC (or on two PCs of the same name) still get two files.
  uint64_t seed = static_cast<uint64_t>(std::time(nullptr)) ^ reinterpret_cast<uintptr_t>(this);
  try {
    std::random_device device;
    seed ^= (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (...) {
    // No source of randomness: the clock and the address still differ from game to game.
  }
  std::mt19937_64 random(seed);
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(random()));
  name_ = Clean(files::HostName()) + "-" + Clean(files::UserName()) + "-" + id + kSuffix;
}

bool RankingJournal::Record(const std::string& folder, const StoredTime& time) {
  if (!ValidTime(time)) return false;
  times_.push_back(time);
  if (times_.size() * kRecordBytes + kHeaderBytes > kJournalMaxBytes) times_.erase(times_.begin());
  // Written whole as a new file renamed into place: a reader sees the old list or the new one.
  // The folder is made when the write finds none (a share's cache may still show a folder that
  // a player removed to reset the ranking).
  const std::string bytes = Encode(times_);
  const std::string path = folder + "/" + name_;
  if (files::StoreFile(path, bytes.data(), bytes.size())) return true;
  return files::MakeFolder(folder) && files::StoreFile(path, bytes.data(), bytes.size());
}

void RankingJournal::Prune(const std::string& folder, const TimeRanking& ranking) {
  const size_t before = times_.size();
  times_.erase(std::remove_if(times_.begin(), times_.end(),
                              [&](const StoredTime& s) { return !Places(ranking, s); }),
               times_.end());
  if (times_.size() != before) {
    const std::string own = folder + "/" + name_;
    if (times_.empty()) {
      files::RemoveFile(own);
    } else {
      const std::string bytes = Encode(times_);
      files::StoreFile(own, bytes.data(), bytes.size());
    }
  }
  for (const std::string& name : files::FolderEntries(folder)) {
    if (!IsJournalName(name) || name == name_) continue;
    const std::string path = folder + "/" + name;
    if (files::SecondsSinceWritten(path) <= kPruneAfterSeconds) continue;
    std::string bytes;
    std::vector<StoredTime> times;
    if (!files::ReadWhole(path, bytes, kJournalMaxBytes) || !Decode(bytes, times)) continue;
    const bool anyPlaces = std::any_of(times.begin(), times.end(),
                                       [&](const StoredTime& s) { return Places(ranking, s); });
    if (!times.empty() && !anyPlaces) files::RemoveFile(path);
  }
}
