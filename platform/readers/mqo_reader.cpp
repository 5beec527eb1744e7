// mqo_reader.cpp -- reads the chunks of an MQO text file; mqo_mesh.cpp turns objects into triangles.
#include "platform/readers/mqo_reader.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/readers/mqo_mesh.h"

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// The file as lines. The reader can step back one line to let an outer chunk see a line that an
// inner chunk with a missing closing brace ran into.
struct Lines {
  const char* p;
  const char* end;
  const char* lineStart = nullptr;

  bool Next(std::string_view& line) {
    if (p >= end) return false;
    lineStart = p;
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* stop = nl ? static_cast<const char*>(nl) : end;
    line = Trim(std::string_view(p, static_cast<size_t>(stop - p)));
    p = nl ? stop + 1 : end;
    return true;
  }
  void StepBack() {
    if (lineStart != nullptr) p = lineStart;
    lineStart = nullptr;
  }
};

// Reads numbers, words and quoted strings from one line. Every call either consumes input or
// fails, so loops over a line always end.
struct Scanner {
  std::string_view s;
  size_t i = 0;

  explicit Scanner(std::string_view line) : s(line) {}
  bool Done() {
    SkipBlanks();
    return i >= s.size();
  }
  void SkipBlanks() {
    while (i < s.size() && IsBlank(s[i])) ++i;
  }
  char Peek() {
    SkipBlanks();
    return i < s.size() ? s[i] : '\0';
  }
  bool Number(double& value) {
    SkipBlanks();
    size_t start = i;
    if (start < s.size() && s[start] == '+') ++start;
    double v = 0.0;
    auto [ptr, ec] = std::from_chars(s.data() + start, s.data() + s.size(), v);
    if (ec != std::errc() && ec != std::errc::result_out_of_range) return false;
    if (ptr == s.data() + start) return false;
    i = static_cast<size_t>(ptr - s.data());
    value = std::isfinite(v) ? v : 0.0;
    return true;
  }
  bool Float(float& value) {
    double v;
    if (!Number(v)) return false;
    if (v > 3.0e38) v = 3.0e38;
    if (v < -3.0e38) v = -3.0e38;
    value = static_cast<float>(v);
    return true;
  }
  bool Int(long long& value) {
    double v;
    if (!Number(v)) return false;
    if (v > 4.0e18) v = 4.0e18;
    if (v < -4.0e18) v = -4.0e18;
    value = static_cast<long long>(v);
    return true;
  }
  std::string_view Word() {
    SkipBlanks();
    size_t start = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
    return s.substr(start, i - start);
  }
  // A "..." string; false (consuming nothing) when the next thing is not one.
  bool Quoted(std::string& out) {
    if (Peek() != '"') return false;
    size_t close = s.find('"', i + 1);
    if (close == std::string_view::npos) close = s.size();
    out.assign(s.substr(i + 1, close - i - 1));
    i = close < s.size() ? close + 1 : close;
    return true;
  }
  // The text between '(' and the matching ')' (quotes respected); false without a '('.
  bool Group(std::string_view& inside) {
    if (Peek() != '(') return false;
    size_t j = i + 1;
    bool quoted = false;
    while (j < s.size() && (quoted || s[j] != ')')) {
      if (s[j] == '"') quoted = !quoted;
      ++j;
    }
    inside = s.substr(i + 1, j - i - 1);
    i = j < s.size() ? j + 1 : j;
    return true;
  }
};

// Brace depth a line adds, braces inside quotes not counted.
int BraceBalance(std::string_view line) {
  int balance = 0;
  bool quoted = false;
  for (char ch : line) {
    if (ch == '"') quoted = !quoted;
    if (quoted) continue;
    if (ch == '{') ++balance;
    if (ch == '}') --balance;
  }
  return balance;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool EndsWithOpenBrace(std::string_view line) { return BraceBalance(line) > 0; }

// A line that can only start a top-level chunk: inside another chunk it means that chunk lost its
// closing brace.
bool IsTopLevelKeyword(std::string_view line) {
  Scanner s(line);
  std::string_view w = s.Word();
  return w == "Object" || w == "Material" || w == "Eof" || w == "Scene" || w == "BackImage" ||
         w == "Thumbnail" || w == "MaterialEx2" || w == "IncludeXml";
}

// Skips the rest of a chunk whose opening line left `depth` braces open. False if the file ended.
bool SkipBlock(Lines& lines, int depth) {
  std::string_view line;
  while (depth > 0) {
    if (!lines.Next(line)) return false;
    depth += BraceBalance(line);
  }
  return true;
}

void ReadNumbers(std::string_view text, float* out, int count) {
  Scanner s(text);
  for (int k = 0; k < count; ++k) {
    if (!s.Float(out[k])) return;
  }
}

// One material line: "name" col(r g b a) dif(d) amb(a) emi(e) spc(s) power(p) tex("file") ...
void ReadMaterialLine(std::string_view line, MqoMaterial& m) {
  Scanner s(line);
  s.Quoted(m.name);
  float amb = 0.6f, emi = 0.0f, spc = 0.0f;
  bool ambCol = false, emiCol = false, spcCol = false;
  while (!s.Done()) {
    std::string_view word = s.Word();
    std::string_view args;
    if (word.empty() || !s.Group(args)) {
      if (word.empty()) ++s.i;  // stray character: step over it
      continue;
    }
    if (word == "col") {
      ReadNumbers(args, m.color, 4);
    } else if (word == "dif") {
      ReadNumbers(args, &m.diffuse, 1);
    } else if (word == "amb") {
      ReadNumbers(args, &amb, 1);
    } else if (word == "emi") {
      ReadNumbers(args, &emi, 1);
    } else if (word == "spc") {
      ReadNumbers(args, &spc, 1);
    } else if (word == "power") {
      ReadNumbers(args, &m.power, 1);
    } else if (word == "amb_col") {
      ReadNumbers(args, m.ambient, 3), ambCol = true;
    } else if (word == "emi_col") {
      ReadNumbers(args, m.emissive, 3), emiCol = true;
    } else if (word == "spc_col") {
      ReadNumbers(args, m.specular, 3), spcCol = true;
    } else if (word == "vcol") {
      float v = 0.0f;
      ReadNumbers(args, &v, 1);
      m.vertexColors = v != 0.0f;
    } else if (word == "tex") {
      Scanner a(args);
      a.Quoted(m.texture);
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (!ambCol) m.ambient[k] = amb;
    if (!emiCol) m.emissive[k] = emi;
    if (!spcCol) m.specular[k] = spc;
  }
  for (float& c : m.color) c = std::fmin(std::fmax(c, 0.0f), 1.0f);
  if (!(m.power >= 0.0f)) m.power = 0.0f;
  if (m.power > 1000.0f) m.power = 1000.0f;
}

// Material chunk: one material a line until the closing brace. False if the file ended inside.
// read counts the material lines, those beyond the limit included.
bool ReadMaterials(Lines& lines, MqoModel& model, long long& read) {
  std::string_view line;
  while (lines.Next(line)) {
    if (StartsWith(line, "}")) return true;
    if (IsTopLevelKeyword(line)) {
      lines.StepBack();
      return true;
    }
    if (!StartsWith(line, "\"")) {
      if (EndsWithOpenBrace(line) && !SkipBlock(lines, BraceBalance(line))) return false;
      continue;
    }
    ++read;
    if (static_cast<int>(model.materials.size()) >= kMqoMaxMaterials) continue;
    MqoMaterial m;
    ReadMaterialLine(line, m);
    model.materials.push_back(std::move(m));
  }
  return false;
}

// Whether a line ends a vertex or face list: its closing brace, or, for a list that lost its
// brace, a top-level keyword or a chunk opening (left for the caller to read again).
bool EndsListChunk(Lines& lines, std::string_view line) {
  if (StartsWith(line, "}")) return true;
  if (IsTopLevelKeyword(line) || EndsWithOpenBrace(line)) {
    lines.StepBack();
    return true;
  }
  return false;
}

// vertex chunk: "x y z" a line. read counts the vertex lines, those beyond the limit included.
bool ReadVertices(Lines& lines, MqoObjectData& obj, MqoLimits& limits, long long& read) {
  std::string_view line;
  while (lines.Next(line)) {
    if (EndsListChunk(lines, line)) return true;
    Scanner s(line);
    float p[3] = {0.0f, 0.0f, 0.0f};
    if (!s.Float(p[0])) continue;  // noise: not a vertex
    if (s.Float(p[1])) s.Float(p[2]);
    ++read;
    // Kept even if short, so that the following vertices keep their numbers.
    if (limits.positions >= kMqoMaxVertices) continue;
    ++limits.positions;
    obj.positions.push_back({p[0], p[1], p[2]});
  }
  return false;
}

uint32_t LittleEndian32(const unsigned char* b) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// BVertex chunk: "Vector n [bytes]" followed by the raw little-endian floats, three a vertex.
// Other sections of the same form are stepped over by their byte count.
bool ReadBinaryVertices(Lines& lines, MqoObjectData& obj, MqoLimits& limits) {
  std::string_view line;
  while (lines.Next(line)) {
    if (StartsWith(line, "}")) return true;
    Scanner s(line);
    std::string_view word = s.Word();
    long long count = 0, bytes = 0;
    if (word.empty() || !s.Int(count) || s.Peek() != '[') continue;
    ++s.i;
    if (!s.Int(bytes) || bytes < 0) continue;
    if (word == "Vector" && (count < 0 || count > bytes / 12 || count * 12 != bytes)) {
      limits.countsDiffer = true;
    }
    const long long available = lines.end - lines.p;
    if (bytes > available) bytes = available;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(lines.p);
    lines.p += bytes;
    if (word != "Vector") continue;
    const long long n = std::min(count, bytes / 12);
    if (limits.positions + n > kMqoMaxVertices) limits.countsDiffer = true;
    for (long long k = 0; k < n && limits.positions < kMqoMaxVertices; ++k) {
      float v[3];
      for (int c = 0; c < 3; ++c) {
        uint32_t bits = LittleEndian32(data + k * 12 + c * 4);
        std::memcpy(&v[c], &bits, 4);
        if (!std::isfinite(v[c])) v[c] = 0.0f;
      }
      ++limits.positions;
      obj.positions.push_back({v[0], v[1], v[2]});
    }
  }
  return false;
}

// One face line: n V(...) M(m) UV(...) COL(...) and attributes that are skipped.
void ReadFaceLine(std::string_view line, MqoObjectData& obj, MqoLimits& limits) {
  Scanner s(line);
  long long n = 0;
  if (!s.Int(n)) return;
  ++obj.faceCount;
  if (n < 3 || n > kMqoMaxFaceCorners) return;  // lines (two corners) are not drawn
  if (limits.faces >= kMqoMaxFaces || limits.corners + n > kMqoMaxCorners) {
    limits.countsDiffer = true;
    return;
  }
  MqoFace face;
  face.first = static_cast<uint32_t>(obj.corners.size());
  face.count = static_cast<uint32_t>(n);
  std::vector<MqoCorner> corners(static_cast<size_t>(n));
  bool haveV = false;
  while (!s.Done()) {
    std::string_view word = s.Word();
    std::string_view args;
    if (word.empty() || !s.Group(args)) {
      if (word.empty()) ++s.i;
      continue;
    }
    Scanner a(args);
    if (word == "V") {
      haveV = true;
      for (auto& c : corners) {
        long long v = -1;
        if (!a.Int(v)) haveV = false;
        c.vertex = (v >= 0 && v < (1ll << 31)) ? static_cast<int32_t>(v) : -1;
      }
    } else if (word == "M") {
      long long m = -1;
      a.Int(m);
      face.material = (m >= 0 && m < kMqoMaxMaterials) ? static_cast<int>(m) : -1;
    } else if (word == "UV") {
      for (auto& c : corners) {
        if (!a.Float(c.uv[0]) || !a.Float(c.uv[1])) break;
      }
    } else if (word == "COL") {
      face.hasColor = true;
      for (auto& c : corners) {
        double v = 0.0;
        if (!a.Number(v)) break;
        c.color = (v >= 0.0 && v <= 4294967295.0) ? static_cast<uint32_t>(v) : 0xFFFFFFFFu;
      }
    }
  }
  if (!haveV) return;
  ++limits.faces;
  limits.corners += n;
  obj.corners.insert(obj.corners.end(), corners.begin(), corners.end());
  obj.faces.push_back(face);
}

bool ReadFaces(Lines& lines, MqoObjectData& obj, MqoLimits& limits) {
  std::string_view line;
  while (lines.Next(line)) {
    if (EndsListChunk(lines, line)) return true;
    ReadFaceLine(line, obj, limits);
  }
  return false;
}

// Object chunk: attributes, vertex (or BVertex) and face chunks, others skipped.
bool ReadObject(Lines& lines, std::string_view header, MqoObjectData& obj, MqoLimits& limits) {
  Scanner h(header);
  h.Word();
  h.Quoted(obj.name);
  std::string_view line;
  while (lines.Next(line)) {
    if (StartsWith(line, "}")) return true;
    if (IsTopLevelKeyword(line)) {
      lines.StepBack();
      return true;
    }
    Scanner s(line);
    std::string_view word = s.Word();
    const bool opens = EndsWithOpenBrace(line);
    long long v = 0;
    if (word == "vertex" && opens) {
      long long declared = -1, read = 0;
      s.Int(declared);
      if (!ReadVertices(lines, obj, limits, read)) return false;
      if (declared >= 0 && declared != read) limits.countsDiffer = true;
    } else if (word == "BVertex" && opens) {
      if (!ReadBinaryVertices(lines, obj, limits)) return false;
    } else if (word == "face" && opens) {
      long long declared = -1;
      s.Int(declared);
      const int before = obj.faceCount;
      if (!ReadFaces(lines, obj, limits)) return false;
      if (declared >= 0 && declared != obj.faceCount - before) limits.countsDiffer = true;
    } else if (opens) {
      if (!SkipBlock(lines, BraceBalance(line))) return false;
    } else if (word == "visible") {
      if (s.Int(v)) obj.visible = v != 0;
    } else if (word == "shading") {
      if (s.Int(v)) obj.smooth = v != 0;
    } else if (word == "facet") {
      s.Float(obj.facetDegrees);
    } else if (word == "mirror") {
      if (s.Int(v)) obj.mirror = static_cast<int>(std::clamp(v, 0ll, 2ll));
    } else if (word == "mirror_axis") {
      if (s.Int(v)) obj.mirrorAxes = static_cast<int>(v & 7);
    } else if (word == "mirror_dis") {
      s.Float(obj.mirrorDistance);
    } else if (word == "color") {
      for (float& c : obj.color) {
        if (!s.Float(c)) break;
      }
    }
  }
  return false;
}

}  // namespace

bool ParseMqo(std::string_view text, MqoModel& model) {
  model = MqoModel();
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  Lines lines{text.data(), text.data() + text.size()};
  std::string_view line;
  if (!lines.Next(line) || !StartsWith(line, "Metasequoia Document")) return false;

  MqoBuilder builder(model);
  MqoLimits limits;
  bool complete = true;
  while (complete && lines.Next(line)) {
    Scanner s(line);
    std::string_view word = s.Word();
    if (word == "Format") {
      // Only the text format is read; compressed and binary documents are refused.
      if (s.Word() != "Text") return false;
    } else if (word == "Eof") {
      break;
    } else if (word == "Material" && EndsWithOpenBrace(line)) {
      long long declared = -1, read = 0;
      s.Int(declared);
      complete = ReadMaterials(lines, model, read);
      if (complete && declared >= 0 && declared != read) limits.countsDiffer = true;
    } else if (word == "Object" && EndsWithOpenBrace(line)) {
      MqoObjectData obj;
      complete = ReadObject(lines, line, obj, limits);
      builder.AddObject(obj, limits);
    } else if (EndsWithOpenBrace(line)) {
      complete = SkipBlock(lines, BraceBalance(line));
    }
  }
  model.truncated = !complete;
  model.countsDiffer = limits.countsDiffer;
  builder.Finish();
  return true;
}

bool ReadMqoFile(const std::string& path, MqoModel& model) {
  model = MqoModel();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string bytes;
  char buffer[1 << 16];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes.size() + n > kMqoMaxFileBytes) {
      tooLarge = true;
      break;
    }
    bytes.append(buffer, n);
  }
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (tooLarge || readError) return false;
  return ParseMqo(bytes, model);
}

std::string ModelTexturePath(const std::string& modelPath, const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  const std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return "";
  const size_t slash = modelPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : modelPath.substr(0, slash);
  return folder + "/" + leaf;
}

std::string FindModelTexture(const std::string& modelPath, const std::string& name) {
  const std::string exact = ModelTexturePath(modelPath, name);
  if (exact.empty()) return "";
  const size_t slash = exact.find_last_of('/');
  const std::string folder = exact.substr(0, slash);
  const std::string leaf = exact.substr(slash + 1);
  auto isFile = [](const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  if (isFile(folder + "/" + leaf)) return folder + "/" + leaf;
  std::string found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (strcasecmp(entry->d_name, leaf.c_str()) == 0 && isFile(folder + "/" + entry->d_name)) {
        found = folder + "/" + entry->d_name;
        break;
      }
    }
    ::closedir(dir);
  }
  return found;
}
