// models.cpp -- writes the three models of the data folder.
#include "tools/datagen/models.h"

#include "tools/datagen/file_out.h"
#include "tools/datagen/mesh.h"
#include "tools/datagen/model_parts.h"

namespace datagen {

bool WriteModels(const std::string& dir) {
  bool ok = WriteFileText(dir + "/stage2.mqo", WriteMqo(BuildCourse()));
  ok = WriteFileText(dir + "/eneball.mqo", WriteMqo(BuildBall())) && ok;
  ok = WriteFileText(dir + "/car.mqo", WriteMqo(BuildCar())) && ok;
  return ok;
}

}  // namespace datagen
