// race_steps.h -- the steps of one race frame, each in the file of the part of the race it
// belongs to. race_frame.cpp runs them in their fixed order.
#pragma once

#include "app/game_context.h"

// driving.cpp: the car, its keys, clock, bounds, start line, pause and engine sound.
void EngineSoundOutput(GameContext& ctx);   // volume and pitch from the previous frame's values
void GearAndPitch(GameContext& ctx);        // gear from speed; a change bursts the loudness
void UpdateThrottleRoom(GameContext& ctx);  // how much the throttle may still add this frame
void FinishTest(GameContext& ctx);          // the previous frame's position past the finish line
void SpeedClockAndKeys(GameContext& ctx);   // race clock, keys, speed law, steering
void MoveCar(GameContext& ctx);             // steering damping, heading, position
void CourseBounds(GameContext& ctx);        // walls past the start line, crash lines before it
void StartLine(GameContext& ctx);           // started flag and the start-line chime
void PauseStep(GameContext& ctx);           // Escape toggle, overlay, engine mute, pause image

// ball_field.cpp: the hundred balls.
// ballCount held to the table, so that a damaged count never reaches past it.
int UsedBallCount(const RaceState& race);
void SpinBalls(GameContext& ctx);
// Places and draws every ball into the active pass; in the shadow pass each ball is also
// tested against the car.
void DrawBalls(GameContext& ctx, bool shadowPass);

// race_scene.cpp: background, chase camera, car, headlight and the two draw passes.
void DrawRaceBackground(GameContext& ctx);
void UpdateChaseCamera(GameContext& ctx);
void DrawRaceScene(GameContext& ctx);
void UnbindShadowMap(GameContext& ctx);

// hud.cpp: the heads-up display.
void DrawHud(GameContext& ctx);

// result.cpp: placing, veil, texts, prompt and leaving for the title once the race has ended.
void ResultStep(GameContext& ctx);
