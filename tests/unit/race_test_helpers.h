// race_test_helpers.h -- starting a race straight after start-up and reading its sounds back.
#pragma once

#include <string>
#include <vector>

#include "game/game_context.h"
#include "recording_kit.h"

// The set-up runs in frame 1 and the first race frame follows in the same frame.
inline void StartRaceAtFrame1(GameRun& run) { run.ctx().screenState = kRaceSetup; }

// How often a sound was started in a frame (with any play type).
inline int SoundStarts(const RecordingKit& kit, int frame, int sound) {
  const std::string head = "StartSound " + std::to_string(sound) + ",";
  int n = 0;
  for (const std::string& line : kit.Calls(frame, "StartSound")) {
    if (line.compare(0, head.size(), head) == 0) ++n;
  }
  return n;
}

// How often a sound was started over the whole run.
inline int SoundStartsSoFar(const RecordingKit& kit, int sound) {
  int n = 0;
  for (int f = 0; f <= kit.frame(); ++f) n += SoundStarts(kit, f, sound);
  return n;
}

// The calls of one operation on one handle in a frame, e.g. the engine's "SetSoundVolume".
inline std::vector<std::string> CallsOn(const RecordingKit& kit, int frame, const std::string& op,
                                        const std::string& args) {
  std::vector<std::string> out;
  for (const std::string& line : kit.Calls(frame, op)) {
    if (line.find(args) != std::string::npos) out.push_back(line);
  }
  return out;
}

// The calls of a race frame that belong to the scene, the HUD and the result: everything but the
// input reads, the engine sound levels and the pause image with its two blend settings and the
// line under it (a blend, its text measured and drawn at y 420, the blend back to none), which
// the driving adds.
inline std::vector<std::string> RaceOutput(const GameRun& run, GameContext& ctx, int frame) {
  const std::string pause =
      "DrawImageRotated 500, 300, 1, 0, " + std::to_string(ctx.assets.pauseImage) + ",";
  std::vector<std::string> all = run.kit.Output(frame);
  std::vector<std::string> out;
  for (size_t i = 0; i < all.size(); ++i) {
    const std::string& line = all[i];
    if (line.rfind("SetSoundVolume ", 0) == 0 || line.rfind("SetSoundFrequency ", 0) == 0) continue;
    if (line.rfind(pause, 0) == 0) {
      if (!out.empty() && out.back().rfind("SetBlendMode 2, ", 0) == 0) out.pop_back();
      ++i;  // the blend mode set back to none after the image
      if (i + 4 < all.size() && all[i + 1].rfind("SetBlendMode 1, ", 0) == 0 &&
          all[i + 3].find(", 420, ") != std::string::npos && all[i + 4] == "SetBlendMode 0, 0") {
        i += 4;
      }
      continue;
    }
    out.push_back(line);
  }
  return out;
}
