// libFuzzer target for the model reader: any bytes must give a well-formed model or a refusal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/readers/mqo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MqoModel model;
  if (!ParseMqo(std::string_view(reinterpret_cast<const char*>(data), size), model)) return 0;
  // What the drawing code relies on: indices inside the vertices, batches inside the indices,
  // materials that exist, finite numbers.
  if (model.indices.size() % 3 != 0) std::abort();
  for (uint32_t i : model.indices) {
    if (i >= model.vertices.size()) std::abort();
  }
  for (const MqoBatch& b : model.batches) {
    if (b.material < 0 || static_cast<size_t>(b.material) >= model.materials.size()) std::abort();
    if (size_t{b.firstIndex} + b.indexCount > model.indices.size()) std::abort();
  }
  for (const MqoVertex& v : model.vertices) {
    for (float f : v.position) {
      if (!std::isfinite(f)) std::abort();
    }
    for (float f : v.normal) {
      if (!std::isfinite(f)) std::abort();
    }
  }
  return 0;
}
