// mqo_mesh.h -- turns the objects the MQO reader read into one model's triangles.
//
// Mirroring, triangulation of n-gons, smooth normals by the facet angle and the welding of equal
// corners into shared vertices happen here; the reader (mqo_reader.cpp) only collects the data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/readers/mqo_reader.h"

struct MqoCorner {
  int32_t vertex = -1;
  float uv[2] = {0.0f, 0.0f};
  uint32_t color = 0xFFFFFFFFu;  // COL: red in the low byte, alpha in the high byte
};

struct MqoFace {
  uint32_t first = 0;  // into MqoObjectData::corners
  uint32_t count = 0;
  int material = -1;   // -1: none
  bool hasColor = false;
};

// One Object chunk as read.
struct MqoObjectData {
  std::string name;
  bool visible = true;
  bool smooth = true;          // shading 1 (Gouraud); 0 is flat
  float facetDegrees = 59.5f;  // faces meeting at a smaller angle share smoothed normals
  int mirror = 0;              // 0 none, 1 separate halves, 2 halves joined on the mirror plane
  int mirrorAxes = 0;          // bit 0 X, bit 1 Y, bit 2 Z
  float mirrorDistance = 0.0f;
  float color[3] = {1.0f, 1.0f, 1.0f};  // the editor's wireframe colour; not drawn
  std::vector<std::array<float, 3>> positions;
  std::vector<MqoFace> faces;
  std::vector<MqoCorner> corners;
  int faceCount = 0;  // face lines read, lines and dropped faces included
};

// Running totals that the limits of mqo_reader.h are checked against.
struct MqoLimits {
  long long positions = 0;
  long long faces = 0;
  long long corners = 0;
  bool countsDiffer = false;  // see MqoModel
};

class MqoBuilder {
 public:
  explicit MqoBuilder(MqoModel& model) : model_(model) {}
  // Adds the object's drawn triangles (none for a hidden object) and its MqoObjectInfo.
  void AddObject(MqoObjectData& obj, MqoLimits& limits);
  // Appends the default material and lays the triangles out in batches, one per material.
  void Finish();

 private:
  struct Key {
    std::array<uint32_t, 13> bits;
    bool operator==(const Key& o) const { return bits == o.bits; }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  uint32_t AddVertex(const MqoVertex& v, int32_t positionIndex);
  // Triangulates one face of at least three corners into its material's list, each corner
  // with the normal given; returns the number of triangles.
  int AddFace(const MqoObjectData& obj, const MqoFace& face,
              const std::vector<std::array<float, 3>>& cornerNormals);

  MqoModel& model_;
  std::vector<std::vector<uint32_t>> perMaterial_;  // the last slot is the default material's
  std::vector<uint32_t> defaultTriangles_;
  std::unordered_map<Key, uint32_t, KeyHash> weld_;  // this object's vertices
  // Scratch lists of AddFace, kept to save allocations.
  std::vector<std::array<float, 3>> facePoints_;
  std::vector<std::array<uint32_t, 3>> triangles_;
  std::vector<uint32_t> cornerVertex_;
};

// Splits a face (corner positions in order) into triangles of local corner numbers, keeping the
// corners' turning sense. Concave faces are cut into ears; a face that has none is fanned.
void TriangulateFace(const std::vector<std::array<float, 3>>& points,
                     std::vector<std::array<uint32_t, 3>>& triangles);
