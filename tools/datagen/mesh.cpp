// mesh.cpp -- model building helpers and the MQO text writer.
#include "tools/datagen/mesh.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace datagen {

// Appends without looking for an equal point, so a vertex is shared only when the caller reuses
// the returned index. Indices count from 0 within this object.
int MqoObject::Vertex(V3 v) {
  vertices.push_back(v);
  return static_cast<int>(vertices.size()) - 1;
}

void MqoObject::Quad(V3 a, V3 b, V3 c, V3 d, V3 outward, int material) {
  // The right-hand normal of a, b, c is tested against `outward`; a negative dot product means the
  // quad faces inward. Swapping b and d reverses the turn while a and c stay opposite, so the
  // outline does not cross itself.
  if (Dot(Cross(b - a, c - a), outward) < 0) std::swap(b, d);
  Face4(Vertex(a), Vertex(b), Vertex(c), Vertex(d), material);
}

void MqoObject::Fan(const std::vector<V3>& corners, V3 outward, int material) {
  V3 centre{0, 0, 0};
  for (const V3& c : corners) centre = centre + c;
  centre = centre * (1.0 / corners.size());
  // The centre is one shared vertex, but each triangle adds its own two corners: a square gives 4
  // triangles and 9 vertices.
  int middle = Vertex(centre);
  for (size_t i = 0; i < corners.size(); ++i) {
    V3 a = corners[i], b = corners[(i + 1) % corners.size()];
    if (Dot(Cross(a - centre, b - centre), outward) < 0) std::swap(a, b);
    Face3(middle, Vertex(a), Vertex(b), material);
  }
}

// Each side gets its own four vertices. `lo` must be below `hi` on every axis, because the outward
// directions are fixed. `skip` is searched for each side's name, so "y-z+" leaves out two sides.
void MqoObject::Box(V3 lo, V3 hi, int material, const std::string& skip) {
  auto skipped = [&](const char* side) { return skip.find(side) != std::string::npos; };
  // These corners give a normal along +x, so Quad turns them round to match the -x direction; the
  // x+ side uses the same order and is kept.
  if (!skipped("x-")) Quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {-1, 0, 0}, material);
  if (!skipped("x+")) Quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0}, material);
  if (!skipped("y-")) Quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0}, material);
  if (!skipped("y+")) Quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0}, material);
  if (!skipped("z-")) Quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1}, material);
  if (!skipped("z+")) Quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1}, material);
}

int MqoObject::TriangleCount() const {
  int count = 0;
  // A face with n corners splits into n - 2 triangles, so a quad counts as 2.
  for (const Face& f : faces) count += static_cast<int>(f.corners.size()) - 2;
  return count;
}

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Text past 511 characters is cut off, which limits how long a name put through here can be.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// Rounds to the written precision so that -0.0000 never appears.
double Clean(double v) {
  // Four decimals would print -0.00003 as "-0.0000"; anything closer to zero than half the last
  // digit becomes plain 0.0.
  return (v > -0.00005 && v < 0.00005) ? 0.0 : v;
}

}  // namespace

std::string WriteMqo(const MqoModel& model) {
  const char* nl = "\r\n";
  std::string out;
  out += "Metasequoia Document"; out += nl;
  out += "Format Text Ver 1.0"; out += nl;
  out += nl;
  out += "Scene {"; out += nl;
  out += "\tpos 0.0000 0.0000 1500.0000"; out += nl;
  out += "\tlookat 0.0000 0.0000 0.0000"; out += nl;
  out += "\thead -0.5236"; out += nl;
  out += "\tpich 0.5236"; out += nl;
  out += "\tortho 0"; out += nl;
  out += "\tzoom2 5.0000"; out += nl;
  out += "\tamb 0.250 0.250 0.250"; out += nl;
  out += "}"; out += nl;
  // The count in each chunk header is taken from the list written below it, so the two agree.
  // Materials keep their list order, since faces refer to them by that position.
  out += Format("Material %d {", static_cast<int>(model.materials.size())) + nl;
  for (const MqoMaterial& m : model.materials)
    out += Format("\t\"%s\" col(%.3f %.3f %.3f 1.000) dif(%.3f) amb(%.3f) emi(%.3f) spc(%.3f) power(%.2f)",
                  m.name.c_str(), m.r, m.g, m.b, m.dif, m.amb, m.emi, m.spc, m.power) + nl;
  out += "}"; out += nl;
  for (const MqoObject& o : model.objects) {
    out += Format("Object \"%s\" {", o.name.c_str()) + nl;
    out += "\tdepth 0"; out += nl;
    out += "\tfolding 0"; out += nl;
    out += "\tscale 1.000000 1.000000 1.000000"; out += nl;
    out += "\trotation 0.000000 0.000000 0.000000"; out += nl;
    out += "\ttranslation 0.000000 0.000000 0.000000"; out += nl;
    out += "\tvisible 15"; out += nl;
    out += "\tlocking 0"; out += nl;
    out += Format("\tshading %d", o.smooth ? 1 : 0) + nl;
    out += Format("\tfacet %.1f", o.facet) + nl;
    out += "\tcolor 0.898 0.498 0.698"; out += nl;
    out += "\tcolor_type 0"; out += nl;
    out += Format("\tvertex %d {", static_cast<int>(o.vertices.size())) + nl;
    for (const V3& v : o.vertices)
      out += Format("\t\t%.4f %.4f %.4f", Clean(v.x), Clean(v.y), Clean(v.z)) + nl;
    out += "\t}"; out += nl;
    out += Format("\tface %d {", static_cast<int>(o.faces.size())) + nl;
    for (const MqoObject::Face& f : o.faces) {
      std::string line = Format("\t\t%d V(", static_cast<int>(f.corners.size()));
      for (size_t i = 0; i < f.corners.size(); ++i) {
        // Reversed: Metasequoia lists a face's corners clockwise seen from its front.
        line += Format(i ? " %d" : "%d", f.corners[f.corners.size() - 1 - i]);
      }
      line += Format(") M(%d)", f.material);
      out += line + nl;
    }
    out += "\t}"; out += nl;
    out += "}"; out += nl;
  }
  out += "Eof"; out += nl;
  return out;
}

}  // namespace datagen
