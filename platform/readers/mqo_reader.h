// mqo_reader.h -- Metasequoia MQO text models as plain triangle lists, ready for a vertex buffer.
//
// No GL here: the reader turns the file's bytes into materials, vertices and triangles so that
// it can be tested and fuzzed on its own. Coordinates are taken as the file writes them (the
// game's world is left-handed with +Y up, the same axes Metasequoia shows); a face's front is
// the side from which its corners run clockwise in Metasequoia's view, and normals point out of
// that side. UVs keep Metasequoia's top-left origin (v grows downwards).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MqoMaterial {
  std::string name;     // code page 932 bytes, as in the file
  float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // col(r g b a)
  float diffuse = 0.8f;                       // dif: diffuse colour = col x dif
  // Factors on the base colour (col): ambient colour = col x amb (amb_col(r g b) where given),
  // emissive colour = col x emi (emi_col). The specular colour is spc grey (spc_col) itself.
  float ambient[3] = {0.6f, 0.6f, 0.6f};
  float emissive[3] = {0.0f, 0.0f, 0.0f};
  float specular[3] = {0.0f, 0.0f, 0.0f};
  float power = 5.0f;
  bool vertexColors = false;  // vcol(1): each face corner's COL stands in for col
  std::string texture;        // tex("..."): code page 932 bytes, as in the file
};

// One corner of the drawn mesh. color is the base colour (the material's col, or the corner's
// COL when the material takes vertex colours); the material's factors multiply it.
struct MqoVertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[4];
};

// Consecutive triangles of one material.
struct MqoBatch {
  int material = 0;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

// What the file said about each object, drawn or not (for tests and diagnostics).
struct MqoObjectInfo {
  std::string name;     // code page 932 bytes
  bool visible = true;  // visible 0 objects are read but not drawn
  int vertexCount = 0;  // as read, before mirroring
  int faceCount = 0;    // faces read, lines (two corners) included
  int triangleCount = 0;  // drawn triangles, mirrored halves included
};

struct MqoModel {
  // The file's materials, then one default material (Metasequoia's own defaults) used by faces
  // with no material or a material number out of range.
  std::vector<MqoMaterial> materials;
  int fileMaterialCount = 0;
  std::vector<MqoObjectInfo> objects;
  std::vector<MqoVertex> vertices;
  std::vector<uint32_t> indices;  // three a triangle, grouped by batch
  std::vector<MqoBatch> batches;
  bool truncated = false;  // the file ended inside a chunk; what came before was kept
  // A chunk held another number of vertices, faces or materials than it said, or the limits
  // below dropped some: what could be read was kept.
  bool countsDiffer = false;
};

// Limits that keep a hostile file from taking unbounded memory or time. Beyond them the rest
// of the data is dropped.
constexpr size_t kMqoMaxFileBytes = 256u << 20;
constexpr int kMqoMaxVertices = 4 << 20;   // positions over the whole model, mirrors included
constexpr int kMqoMaxFaces = 4 << 20;      // faces over the whole model
constexpr int kMqoMaxMaterials = 4096;
constexpr int kMqoMaxFaceCorners = 1024;   // a longer face is dropped
constexpr long long kMqoMaxCorners = 4 << 20;  // face corners over the whole model, mirrors included

// Reads a model from the file's bytes. False when the bytes are not a Metasequoia text document
// (wrong header, compressed or binary format); otherwise true with whatever could be read.
bool ParseMqo(std::string_view text, MqoModel& model);

// Reads a model file. False when the file is missing, unreadable, too large or not an MQO.
bool ReadMqoFile(const std::string& path, MqoModel& model);

// The texture file a model names (as UTF-8), looked up only in the model's own folder and only
// by the name part of what the model says: files from other tools often carry absolute Windows
// paths ("C:\\models\\wall.png"), and a name such as "../x.png" must not reach outside. The
// exact name first, then the same name in any letter case. Empty when no regular file there
// has that name (a FIFO or a folder of that name is never handed to a loader).
std::string FindModelTexture(const std::string& modelPath, const std::string& name);
// Where that texture is looked for first: the name part of what the model says, in the model's
// folder. Empty for a name without a name part ("", "..", "C:\\").
std::string ModelTexturePath(const std::string& modelPath, const std::string& name);
