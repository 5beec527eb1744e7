// race_steps.h -- the steps of one race frame, each in the file of the part of the race it
// belongs to. race_frame.cpp runs them in their fixed order.
#pragma once

#include "game/game_context.h"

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
void DrawBall(GameContext& ctx, int i);  // places the one ball model and draws ball i
void DrawBalls(GameContext& ctx);         // every ball, into the main pass
// Ball i against the car: a touch throws the car back, plays the hit sound and flashes.
void BallHitTest(GameContext& ctx, int i);

// race_scene.cpp: background, chase camera, car, headlight and the two draw passes.
void DrawRaceBackground(GameContext& ctx);
void UpdateChaseCamera(GameContext& ctx);
void PlaceCarAndHeadlight(GameContext& ctx);  // the car model's pose; the headlight follows
void BeginShadowPass(GameContext& ctx);
void EndShadowPass(GameContext& ctx);         // the car goes in last
void DrawMainPass(GameContext& ctx);          // balls, course, the next shadow area, car
void UnbindShadowMap(GameContext& ctx);

// hud.cpp: the heads-up display.
void FadeHudFlashes(GameContext& ctx);  // GO and the hit flash fade a step every frame
void DrawHud(GameContext& ctx);

// result.cpp: placing, veil, texts, prompt and leaving for the title once the race has ended.
void ResultStep(GameContext& ctx);
// What leaving the result does to the ranking, for Backspace and a race again alike: the file
// re-read, a finished race's time inserted, the file stored (with its lock and journal).
void StoreRaceResult(GameContext& ctx);
// The race state made ready for the next race: clock, speed, flags, pause; the engine stopped.
void ClearRaceForNext(GameContext& ctx);

// give_up.cpp: Backspace in the pause gives the race up and goes back to the title.
void GiveUpStep(GameContext& ctx);

// race_hints.cpp: the lines that name keys over the race. The pause's ways out are named under
// every text set; the throttle at the start and R on the result only under a catalogue's texts,
// so that the original race and result make the original calls.
void DrawStartHint(GameContext& ctx);   // the first seconds of a race
void DrawPauseHint(GameContext& ctx);   // under the pause image, with its strength
void DrawResultHint(GameContext& ctx);  // R beside the Backspace prompt

// race_again.cpp: R on the result (the time stored as Backspace stores it) or in the pause (the
// race given up) fades the race out and sets the next one up with the same code and time of day.
void RaceAgainStep(GameContext& ctx);
// What the original carries from one race into the next (steering, the engine's loudness, gear
// and mute, GO, the hit flash, the balls' spin, the prompt's pulse, the chase camera's angle) set
// back to its start-up values, so that a race laid again or given up starts the next one as the
// first race of a run starts.
void ClearCarryOver(GameContext& ctx);
