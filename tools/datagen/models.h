// models.h -- the game's MQO models: the course, the ball and the car.
#pragma once

#include <string>

namespace datagen {

bool WriteModels(const std::string& dir);

}  // namespace datagen
