// mesh.h -- building polygon models and writing them as Metasequoia (MQO 1.0) text.
//
// Faces are given with their corners counter-clockwise seen from the front, i.e. the right-hand
// normal (b - a) x (c - a) points out of the solid. Metasequoia files list them the other way
// round (clockwise from the front), so the writer reverses every face.
#pragma once

#include <string>
#include <vector>

namespace datagen {

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A material as the fixed-function light model uses it: colour times each factor.
struct MqoMaterial {
  std::string name;
  double r, g, b;
  double dif = 0.8, amb = 0.6, emi = 0.0, spc = 0.0, power = 5.0;
};

struct MqoObject {
  std::string name;
  bool smooth = false;  // shading 1 (smoothed within the facet angle) or flat
  double facet = 59.5;  // smoothing angle in degrees
  std::vector<V3> vertices;
  struct Face {
    std::vector<int> corners;  // counter-clockwise from the front
    int material;
  };
  std::vector<Face> faces;

  int Vertex(V3 v);
  void Face3(int a, int b, int c, int material) { faces.push_back({{a, b, c}, material}); }
  void Face4(int a, int b, int c, int d, int material) { faces.push_back({{a, b, c, d}, material}); }
  // A quad from four points in order around it, turned so its front faces `outward`.
  void Quad(V3 a, V3 b, V3 c, V3 d, V3 outward, int material);
  // A flat polygon (corners in order around it) as a fan of triangles from its centre.
  void Fan(const std::vector<V3>& corners, V3 outward, int material);
  // An axis-aligned box, all six sides facing out (skipping those listed in `skip`, e.g. "y-").
  void Box(V3 lo, V3 hi, int material, const std::string& skip = "");
  int TriangleCount() const;
};

struct MqoModel {
  std::vector<MqoMaterial> materials;
  std::vector<MqoObject> objects;
  int Material(const MqoMaterial& m) {
    materials.push_back(m);
    return static_cast<int>(materials.size()) - 1;
  }
};

// The whole file: header, Scene, Material and Object chunks, "Eof", with CRLF line ends.
std::string WriteMqo(const MqoModel& model);

}  // namespace datagen
