// model_parts.h -- the builders of the course, the ball and the car (one file each).
#pragma once

#include "tools/datagen/mesh.h"

namespace datagen {

// The course at its own size: x 0..1000 across, z from behind -1100 to past the finish at 10000,
// start line at z = 0, kerbs at x = 0..20 and 980..1000, grass and trees around it.
MqoModel BuildCourse();
// A ball of diameter 1 centred on the origin, in coloured segments that show its spin about Y.
MqoModel BuildBall();
// The car, nose along +X, 480 units long, wheels touching y = -100.
MqoModel BuildCar();

}  // namespace datagen
