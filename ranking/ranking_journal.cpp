// ranking_journal.cpp -- the per-game journals of stored times beside the shared ranking.
#include "ranking/ranking_journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <tuple>
#include <random>
#include <utility>

#include "files/files.h"
#include "files/identity.h"
#include "files/paths.h"
#include "files/folder.h"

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

// A header and whole records, within the largest journal: any other size is no journal.
bool JournalSize(long long size) {
  return size >= static_cast<long long>(kHeaderBytes) &&
         size <= static_cast<long long>(kJournalMaxBytes) &&
         (size - static_cast<long long>(kHeaderBytes)) % kRecordBytes == 0;
}

// "<journal>.tj.tesvari-XXXXXX": a journal write that was killed before its rename.
bool IsJournalTemporary(const std::string& name) {
  const size_t mark = name.rfind(files::kTemporaryMark);
  if (mark == std::string::npos) return false;
  const std::string journal = name.substr(0, mark);
  return IsJournalName(journal) && files::IsTemporaryName(name, journal);
}

long long NowNs() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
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

bool ValidTime(const StoredTime& s) {
  return std::isfinite(s.t) && s.t >= kShortestRaceTime && s.t < kEmptyTime && s.code >= 1 &&
         s.code <= 26 && s.base >= 0 && s.base < kRankPlaces;
}

void AddMissingRecords(std::vector<StoredTime>& records, const std::vector<StoredTime>& more) {
  // Counted by time (its bits), code and base: the union of two copies of one journal, in time
  // that grows with the records, not with their square.
  using Key = std::tuple<uint64_t, int32_t, int32_t>;
  auto keyOf = [](const StoredTime& s) {
    uint64_t bits;
    std::memcpy(&bits, &s.t, sizeof bits);
    return Key{bits, s.code, s.base};
  };
  std::map<Key, int> have;
  for (const StoredTime& r : records) ++have[keyOf(r)];
  for (const StoredTime& m : more) {
    int& n = have[keyOf(m)];
    if (n > 0) {
      --n;  // this copy is one the records hold already
    } else {
      records.push_back(m);
    }
  }
}

int CountInTable(const TimeRanking& ranking, double t, int32_t code) {
  int n = 0;
  for (int i = 0; i < kRankPlaces; ++i) {
    n += ranking.rankTime[i] == t && ranking.rankCode[i] == code;
  }
  return n;
}

std::string EncodeJournal(const std::vector<StoredTime>& times) {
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

bool DecodeJournal(const std::string& bytes, std::vector<StoredTime>& times) {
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

std::vector<StoredTime> ReadJournals(const std::string& folder) {
  std::vector<StoredTime> times;
  files::Folder opened;
  if (!opened.Open(folder, false)) return times;
  JournalShelf shelf;
  for (const auto& [name, records] : shelf.Look(opened, "", 1 << 30)) {
    times.insert(times.end(), records.begin(), records.end());
  }
  return times;
}

// ---- Reading the journal folder a little at a time -------------------------------------------

const JournalTimes& JournalShelf::Look(const files::Folder& folder, const std::string& own,
                                       int readsPerLook) {
  std::map<std::string, Seen> now;
  std::vector<files::Folder::Entry> changed;
  for (files::Folder::Entry& e : folder.List()) {
    if (!e.regular || !IsJournalName(e.name) || e.name == own) continue;
    auto known = seen_.find(e.name);
    if (known != seen_.end() && known->second.size == e.size &&
        known->second.modifiedNs == e.modifiedNs && known->second.inode == e.inode) {
      now[e.name] = known->second;  // unchanged since it was read
    } else if (!JournalSize(e.size)) {
      now[e.name] = Seen{e.size, e.modifiedNs, e.inode, false};
      times_.erase(e.name);
    } else {
      changed.push_back(std::move(e));
    }
  }
  // What changed last is read first; the rest waits for the next look.
  std::sort(changed.begin(), changed.end(),
            [](const files::Folder::Entry& a, const files::Folder::Entry& b) {
              return a.modifiedNs > b.modifiedNs;
            });
  const size_t reads = static_cast<size_t>(std::max(readsPerLook, 0));
  for (size_t i = reads; i < changed.size(); ++i) {
    // Not read this time: what was read of it before still counts until then.
    auto known = seen_.find(changed[i].name);
    if (known != seen_.end()) now[changed[i].name] = known->second;
  }
  if (changed.size() > reads) changed.resize(reads);
  for (const files::Folder::Entry& e : changed) {
    char header[kHeaderBytes];
    if (folder.ReadStart(e.name, header, sizeof header) != static_cast<long>(sizeof header)) {
      auto known = seen_.find(e.name);  // cannot be read now: looked at again next time
      if (known != seen_.end()) now[e.name] = known->second;
      continue;
    }
    Seen seen{e.size, e.modifiedNs, e.inode, false};
    std::string bytes;
    std::vector<StoredTime> records;
    if (std::memcmp(header, kHeader, kHeaderBytes) == 0 &&
        folder.ReadWhole(e.name, bytes, kJournalMaxBytes) && DecodeJournal(bytes, records)) {
      seen.journal = true;
      times_[e.name] = std::move(records);
    } else {
      times_.erase(e.name);
    }
    now[e.name] = seen;
  }
  // Journals no longer there (removed, or a folder that cannot be listed now) are let go.
  for (auto it = times_.begin(); it != times_.end();) {
    it = now.count(it->first) != 0 ? std::next(it) : times_.erase(it);
  }
  seen_ = std::move(now);
  return times_;
}

long long JournalShelf::WrittenNs(const std::string& name) const {
  auto it = seen_.find(name);
  return it == seen_.end() ? 0 : it->second.modifiedNs;
}

void JournalShelf::Forget(const std::string& name) {
  seen_.erase(name);
  times_.erase(name);
}

// ---- This game's journal ----------------------------------------------------------------------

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

bool RankingJournal::Add(const StoredTime& time) {
  if (!ValidTime(time)) return false;
  times_.push_back(time);
  if (times_.size() * kRecordBytes + kHeaderBytes > kJournalMaxBytes) times_.erase(times_.begin());
  writtenTo_.clear();
  return true;
}

bool RankingJournal::Write(const std::string& folder) {
  if (writtenTo_ == folder) return true;
  // Written whole as a new file renamed into place: a reader sees the old list or the new one.
  const std::string bytes = EncodeJournal(times_);
  files::Folder opened;
  bool stored = opened.Open(folder, true) && opened.Store(name_, bytes.data(), bytes.size());
  if (!stored && files::MakeFolder(folder)) {
    // A share's cache may still show a folder that a player removed to reset the ranking.
    stored = opened.Open(folder, false) && opened.Store(name_, bytes.data(), bytes.size());
  }
  if (stored) writtenTo_ = folder;
  return stored;
}

const JournalTimes& RankingJournal::Others(const std::string& folder) {
  if (shelfFolder_ != folder) {
    shelf_ = JournalShelf();  // a ranking link that leads elsewhere now
    shelfFolder_ = folder;
  }
  files::Folder opened;
  opened.Open(folder, false);
  return shelf_.Look(opened, name_);
}

void RankingJournal::Prune(const std::string& folder, const TimeRanking& ranking) {
  files::Folder opened;
  if (!opened.Open(folder, false)) return;
  const size_t before = times_.size();
  times_.erase(std::remove_if(times_.begin(), times_.end(),
                              [&](const StoredTime& s) { return !Places(ranking, s); }),
               times_.end());
  if (times_.size() != before) {
    writtenTo_.clear();
    if (times_.empty()) {
      opened.Remove(name_);
      writtenTo_ = folder;  // nothing of this game's left to keep there
    } else {
      Write(folder);
    }
  }
  const long long now = NowNs();
  constexpr long long kSecond = 1000000000LL;
  if (shelfFolder_ == folder) {
    std::vector<std::string> gone;
    for (const auto& [name, times] : shelf_.times()) {
      if (now - shelf_.WrittenNs(name) <= kPruneAfterSeconds * kSecond) continue;
      const bool anyPlaces = std::any_of(times.begin(), times.end(),
                                         [&](const StoredTime& s) { return Places(ranking, s); });
      if (!times.empty() && !anyPlaces) gone.push_back(name);
    }
    for (const std::string& name : gone) {
      if (opened.Remove(name)) shelf_.Forget(name);
    }
  }
  for (const files::Folder::Entry& e : opened.List()) {
    if (e.regular && IsJournalTemporary(e.name) &&
        now - e.modifiedNs > files::kStaleSeconds * kSecond) {
      opened.Remove(e.name);
    }
  }
}
