// mqo_mesh.cpp -- mirroring, triangulation, smooth normals and vertex welding for MQO objects.
#include "platform/readers/mqo_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

using Vec = std::array<float, 3>;

constexpr float kPi = 3.14159265358979f;
// Faces with more corners than this are fanned instead of cut into ears (the cutting takes
// time that grows with the cube of the corner count).
constexpr size_t kEarClipCorners = 64;
// A vertex shared by more faces than this smooths over the first ones only.
constexpr uint32_t kSmoothNeighbours = 256;

// Newell's normal of a polygon: right-handed sense of its corner order, length twice the area.
Vec NewellNormal(const std::vector<Vec>& p) {
  Vec n{0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec& a = p[i];
    const Vec& b = p[(i + 1) % p.size()];
    n[0] += (a[1] - b[1]) * (a[2] + b[2]);
    n[1] += (a[2] - b[2]) * (a[0] + b[0]);
    n[2] += (a[0] - b[0]) * (a[1] + b[1]);
  }
  return n;
}

Vec Normalised(Vec v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(length > 1e-20f) || !std::isfinite(length)) return Vec{0.0f, 0.0f, 0.0f};
  return Vec{v[0] / length, v[1] / length, v[2] / length};
}

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Copies of the faces mirrored across each chosen axis plane, the corner order reversed so that
// the copies face outwards too. Joined mirrors share the vertices that lie on the plane.
void Mirror(MqoObjectData& obj, MqoLimits& limits) {
  if (obj.mirror == 0) return;
  const float join = std::max(obj.mirrorDistance, 1e-4f);
  for (int axis = 0; axis < 3; ++axis) {
    if ((obj.mirrorAxes & (1 << axis)) == 0) continue;
    const size_t positions = obj.positions.size();
    const size_t corners = obj.corners.size();
    const size_t faces = obj.faces.size();
    if (limits.positions + static_cast<long long>(positions) > kMqoMaxVertices ||
        limits.corners + static_cast<long long>(corners) > kMqoMaxCorners ||
        limits.faces + static_cast<long long>(faces) > kMqoMaxFaces) {
      return;
    }
    std::vector<int32_t> image(positions);
    obj.positions.reserve(positions * 2);
    for (size_t i = 0; i < positions; ++i) {
      Vec p = obj.positions[i];
      if (obj.mirror == 2 && std::fabs(p[axis]) <= join) {
        image[i] = static_cast<int32_t>(i);
        continue;
      }
      p[axis] = -p[axis];
      image[i] = static_cast<int32_t>(obj.positions.size());
      obj.positions.push_back(p);
    }
    limits.positions += static_cast<long long>(obj.positions.size() - positions);
    obj.corners.reserve(corners * 2);
    obj.faces.reserve(faces * 2);
    for (size_t f = 0; f < faces; ++f) {
      MqoFace copy = obj.faces[f];
      copy.first = static_cast<uint32_t>(obj.corners.size());
      for (uint32_t k = copy.count; k-- > 0;) {
        MqoCorner c = obj.corners[obj.faces[f].first + k];
        c.vertex = (c.vertex >= 0 && static_cast<size_t>(c.vertex) < positions) ? image[c.vertex]
                                                                                : -1;
        obj.corners.push_back(c);
      }
      obj.faces.push_back(copy);
    }
    limits.corners += static_cast<long long>(corners);
    limits.faces += static_cast<long long>(faces);
  }
}

void DecodeColor(uint32_t col, float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<float>((col >> (8 * k)) & 0xFFu) / 255.0f;
}

}  // namespace

void TriangulateFace(const std::vector<Vec>& points,
                     std::vector<std::array<uint32_t, 3>>& triangles) {
  triangles.clear();
  const size_t n = points.size();
  if (n < 3) return;
  std::vector<uint32_t> ring(n);
  for (size_t i = 0; i < n; ++i) ring[i] = static_cast<uint32_t>(i);

  const Vec normal = NewellNormal(points);
  const float ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
  if (n > 3 && n <= kEarClipCorners && ax + ay + az > 0.0f && std::isfinite(ax + ay + az)) {
    // Work in the plane of the two axes that the face spreads over most.
    const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    // (u, v) in cyclic order after the dropped axis, so the turn has the normal's sign.
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    const float sense = normal[drop] > 0.0f ? 1.0f : -1.0f;
    auto turn = [&](uint32_t a, uint32_t b, uint32_t c) {
      const Vec &pa = points[a], &pb = points[b], &pc = points[c];
      return sense * ((pb[u] - pa[u]) * (pc[v] - pa[v]) - (pb[v] - pa[v]) * (pc[u] - pa[u]));
    };
    while (ring.size() > 3) {
      const size_t m = ring.size();
      bool cut = false;
      for (size_t i = 0; i < m && !cut; ++i) {
        const uint32_t a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
        const float t = turn(a, b, c);
        if (t < 0.0f) continue;  // a reflex corner is no ear
        bool blocked = false;
        for (size_t j = 0; j < m && !blocked && t > 0.0f; ++j) {
          const uint32_t q = ring[j];
          if (q == a || q == b || q == c) continue;
          blocked = turn(a, b, q) > 0.0f && turn(b, c, q) > 0.0f && turn(c, a, q) > 0.0f;
        }
        if (blocked) continue;
        triangles.push_back({a, b, c});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
        cut = true;
      }
      if (!cut) break;  // self-intersecting or flat: fan what is left
    }
  }
  for (size_t k = 1; k + 1 < ring.size(); ++k) triangles.push_back({ring[0], ring[k], ring[k + 1]});
}

size_t MqoBuilder::KeyHash::operator()(const Key& k) const {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

uint32_t MqoBuilder::AddVertex(const MqoVertex& v, int32_t positionIndex) {
  Key key;
  std::memcpy(key.bits.data(), &v, sizeof(MqoVertex));
  key.bits[12] = static_cast<uint32_t>(positionIndex);
  auto [it, added] = weld_.emplace(key, static_cast<uint32_t>(model_.vertices.size()));
  if (added) model_.vertices.push_back(v);
  return it->second;
}

namespace {

// A face naming a vertex that is not there is dropped.
void DropBrokenFaces(MqoObjectData& obj) {
  for (MqoFace& face : obj.faces) {
    for (uint32_t k = 0; k < face.count; ++k) {
      const int32_t v = obj.corners[face.first + k].vertex;
      if (v < 0 || static_cast<size_t>(v) >= obj.positions.size()) face.count = 0;
    }
  }
}

void FacePoints(const MqoObjectData& obj, const MqoFace& face, std::vector<Vec>& points) {
  points.clear();
  for (uint32_t k = 0; k < face.count; ++k) {
    points.push_back(obj.positions[obj.corners[face.first + k].vertex]);
  }
}

// Unit normals of the faces, pointing out of their front sides.
std::vector<Vec> FaceNormals(const MqoObjectData& obj) {
  std::vector<Vec> points;
  std::vector<Vec> normals(obj.faces.size());
  for (size_t f = 0; f < obj.faces.size(); ++f) {
    FacePoints(obj, obj.faces[f], points);
    const Vec n = NewellNormal(points);
    normals[f] = Normalised(Vec{-n[0], -n[1], -n[2]});
  }
  return normals;
}

// The faces around each vertex, for smoothing: those of vertex v are
// faces[first[v]] .. faces[first[v + 1] - 1].
struct FacesAround {
  std::vector<uint32_t> first, faces;

  explicit FacesAround(const MqoObjectData& obj) : first(obj.positions.size() + 1, 0) {
    for (const MqoFace& face : obj.faces) {
      for (uint32_t k = 0; k < face.count; ++k) ++first[obj.corners[face.first + k].vertex + 1];
    }
    for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
    faces.resize(first.back());
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (size_t f = 0; f < obj.faces.size(); ++f) {
      const MqoFace& face = obj.faces[f];
      for (uint32_t k = 0; k < face.count; ++k) {
        faces[fill[obj.corners[face.first + k].vertex]++] = static_cast<uint32_t>(f);
      }
    }
  }
};

// A corner's normal in a smooth object: the mean of the normals of the faces round its vertex
// that meet this face at less than the facet angle; the face's own where they cancel out.
Vec SmoothedNormal(const FacesAround& around, const std::vector<Vec>& faceNormal, size_t face,
                   int32_t vertex, float cosFacet) {
  Vec sum{0.0f, 0.0f, 0.0f};
  const uint32_t begin = around.first[vertex];
  const uint32_t end = std::min(around.first[vertex + 1], begin + kSmoothNeighbours);
  for (uint32_t a = begin; a < end; ++a) {
    const Vec& other = faceNormal[around.faces[a]];
    if (Dot(other, faceNormal[face]) < cosFacet) continue;
    for (int i = 0; i < 3; ++i) sum[i] += other[i];
  }
  const Vec smoothed = Normalised(sum);
  if (smoothed[0] != 0.0f || smoothed[1] != 0.0f || smoothed[2] != 0.0f) return smoothed;
  return faceNormal[face];
}

}  // namespace

void MqoBuilder::AddObject(MqoObjectData& obj, MqoLimits& limits) {
  static_assert(sizeof(MqoVertex) == 12 * sizeof(float), "weld key covers the whole vertex");
  MqoObjectInfo info;
  info.name = obj.name;
  info.visible = obj.visible;
  info.vertexCount = static_cast<int>(obj.positions.size());
  info.faceCount = obj.faceCount;
  if (!obj.visible) {
    model_.objects.push_back(info);
    return;
  }

  DropBrokenFaces(obj);
  Mirror(obj, limits);
  const std::vector<Vec> faceNormal = FaceNormals(obj);
  std::optional<FacesAround> around;
  if (obj.smooth) around.emplace(obj);
  const float facet = std::clamp(std::isfinite(obj.facetDegrees) ? obj.facetDegrees : 0.0f, 0.0f,
                                 180.0f);
  const float cosFacet = std::cos(facet * kPi / 180.0f) - 1e-5f;

  weld_.clear();
  const int fileMaterials = static_cast<int>(model_.materials.size());
  if (perMaterial_.size() < static_cast<size_t>(fileMaterials)) perMaterial_.resize(fileMaterials);
  std::vector<Vec> cornerNormals;
  for (size_t f = 0; f < obj.faces.size(); ++f) {
    const MqoFace& face = obj.faces[f];
    if (face.count < 3) continue;
    cornerNormals.assign(face.count, faceNormal[f]);
    if (around) {
      for (uint32_t k = 0; k < face.count; ++k) {
        const int32_t vertex = obj.corners[face.first + k].vertex;
        cornerNormals[k] = SmoothedNormal(*around, faceNormal, f, vertex, cosFacet);
      }
    }
    info.triangleCount += AddFace(obj, face, cornerNormals);
  }
  model_.objects.push_back(info);
}

void MqoBuilder::Finish() {
  model_.fileMaterialCount = static_cast<int>(model_.materials.size());
  MqoMaterial fallback;
  fallback.name = "default";
  model_.materials.push_back(fallback);
  perMaterial_.resize(model_.fileMaterialCount);
  perMaterial_.push_back(std::move(defaultTriangles_));
  for (size_t m = 0; m < perMaterial_.size(); ++m) {
    if (perMaterial_[m].empty()) continue;
    MqoBatch batch;
    batch.material = static_cast<int>(m);
    batch.firstIndex = static_cast<uint32_t>(model_.indices.size());
    batch.indexCount = static_cast<uint32_t>(perMaterial_[m].size());
    model_.indices.insert(model_.indices.end(), perMaterial_[m].begin(), perMaterial_[m].end());
    model_.batches.push_back(batch);
  }
  perMaterial_.clear();
}

int MqoBuilder::AddFace(const MqoObjectData& obj, const MqoFace& face,
                        const std::vector<Vec>& cornerNormals) {
  FacePoints(obj, face, facePoints_);
  TriangulateFace(facePoints_, triangles_);

  // Each corner one vertex, welded with the equal corners of the object's other faces.
  const int fileMaterials = static_cast<int>(model_.materials.size());
  const bool known = face.material >= 0 && face.material < fileMaterials;
  static const MqoMaterial fallback;
  const MqoMaterial& mat = known ? model_.materials[face.material] : fallback;
  cornerVertex_.clear();
  for (uint32_t k = 0; k < face.count; ++k) {
    const MqoCorner& c = obj.corners[face.first + k];
    MqoVertex v;
    const Vec& p = obj.positions[c.vertex];
    std::copy(p.begin(), p.end(), v.position);
    std::copy(cornerNormals[k].begin(), cornerNormals[k].end(), v.normal);
    v.uv[0] = c.uv[0];
    v.uv[1] = c.uv[1];
    if (mat.vertexColors && face.hasColor) {
      DecodeColor(c.color, v.color);
    } else {
      std::copy(mat.color, mat.color + 4, v.color);
    }
    cornerVertex_.push_back(AddVertex(v, c.vertex));
  }
  std::vector<uint32_t>& out = known ? perMaterial_[face.material] : defaultTriangles_;
  for (const auto& t : triangles_) {
    out.push_back(cornerVertex_[t[0]]);
    out.push_back(cornerVertex_[t[1]]);
    out.push_back(cornerVertex_[t[2]]);
  }
  return static_cast<int>(triangles_.size());
}
