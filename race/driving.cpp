// driving.cpp -- the car: keys, speed law, steering, clock, bounds, start line, pause, engine.
#include "race/race.h"
#include "race/race_steps.h"

void EngineSoundOutput(GameContext&) {}
void GearAndPitch(GameContext&) {}
void FinishTest(GameContext&) {}
void SpeedClockAndKeys(GameContext&) {}
void MoveCar(GameContext&) {}
void CourseBounds(GameContext&) {}
void StartLine(GameContext&) {}
void PauseStep(GameContext&) {}
