// Frame time of the race's 3D scene (a shadow pass and a main pass over one ball model drawn 200
// times, the car and the course) against a bare clear-and-present frame, under the real kit.
//
// Run under a virtual display: xvfb-run -a -s "-screen 0 1280x1024x24" bench/scene_bench
// The game's generated models are used when found (TESVARI_DATA, or dataQV/ beside the build's
// bench folder); otherwise stand-ins of similar size are written to a scratch folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/real_kit.h"

namespace {

namespace fs = std::filesystem;

// The model has a diameter of 1, so size is both its scale and the ball's diameter in course
// units.
struct Ball {
  float x, size, z;
};

// The counts in the text must agree with what the loops write: 2 poles and 7 rings of 12 make 86
// vertices, and 8 stacks of 12 make 96 faces.
std::string StandInBall() {
  // A sphere of diameter 1, 12 slices by 8 stacks, as the game's ball.
  const int slices = 12, stacks = 8;
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\"b\" col(0.9 0.2 0.2 1) dif(0.8) "
       "amb(0.6) emi(0) spc(0.5) power(20)\n}\nObject \"ball\" {\n\tshading 1\n\tfacet 59.5\n"
       "\tvertex "
    << 2 + (stacks - 1) * slices << " {\n0 0.5 0\n0 -0.5 0\n";
  // Rings 1 to 7 only, from the top down; the poles, stacks 0 and 8, are already written as
  // vertices 0 and 1.
  for (int i = 1; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      const double t = M_PI * i / stacks, p = 2 * M_PI * j / slices;
      s << 0.5 * std::sin(t) * std::cos(p) << " " << 0.5 * std::cos(t) << " "
        << 0.5 * std::sin(t) * std::sin(p) << "\n";
    }
  }
  // The vertex index of slice j on ring i, after the two poles. The modulo closes the ring: at(1,
  // 12) is 2 again, the same vertex as at(1, 0).
  auto at = [&](int i, int j) { return 2 + (i - 1) * slices + j % slices; };
  s << "\t}\n\tface " << stacks * slices << " {\n";
  // Each slice gives a triangle at either pole and 6 quads between the rings, 8 faces in all.
  for (int j = 0; j < slices; ++j) {
    s << "3 V(0 " << at(1, j) << " " << at(1, j + 1) << ") M(0)\n";
    s << "3 V(" << at(stacks - 1, j) << " 1 " << at(stacks - 1, j + 1) << ") M(0)\n";
    for (int i = 1; i + 1 < stacks; ++i) {
      s << "4 V(" << at(i, j) << " " << at(i + 1, j) << " " << at(i + 1, j + 1) << " "
        << at(i, j + 1) << ") M(0)\n";
    }
  }
  s << "\t}\n}\nEof\n";
  return s.str();
}

// The box spans two opposite corners, and col holds red, green and blue as text, with the alpha
// added here.
std::string StandInBox(float x0, float y0, float z0, float x1, float y1, float z1, const char* col) {
  std::ostringstream s;
  s << "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\"m\" col(" << col
    << " 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\n}\nObject \"box\" {\n\tshading 0\n"
       "\tvertex 8 {\n";
  // Even indices are top corners and odd ones the bottom corners below them; the face list further
  // down depends on this order.
  const float v[8][3] = {{x0, y1, z1}, {x0, y0, z1}, {x1, y1, z1}, {x1, y0, z1},
                         {x1, y1, z0}, {x1, y0, z0}, {x0, y1, z0}, {x0, y0, z0}};
  for (const auto& p : v) s << p[0] << " " << p[1] << " " << p[2] << "\n";
  s << "\t}\n\tface 6 {\n4 V(0 2 3 1) M(0)\n4 V(2 4 5 3) M(0)\n4 V(4 6 7 5) M(0)\n"
       "4 V(6 0 1 7) M(0)\n4 V(6 4 2 0) M(0)\n4 V(1 3 5 7) M(0)\n\t}\n}\nEof\n";
  return s.str();
}

fs::path FindData() {
  if (const char* env = std::getenv("TESVARI_DATA")) return env;
  std::error_code e;
  const fs::path exe = fs::read_symlink("/proc/self/exe", e);
  if (!e && fs::exists(exe.parent_path().parent_path() / "dataQV" / "eneball.mqo")) {
    return exe.parent_path().parent_path() / "dataQV";
  }
  const fs::path scratch = fs::temp_directory_path() / ("tesvari_bench_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  std::ofstream(scratch / "eneball.mqo") << StandInBall();
  // Drawn at a scale of 0.1, this box of 400 x 130 x 200 becomes a car of 40 x 13 x 20.
  std::ofstream(scratch / "car.mqo") << StandInBox(-200, -100, -100, 200, 30, 100, "0.2 0.3 0.9");
  // The top of the course lies at y = 0, where the balls rest, and its length covers the balls' z
  // of 0 to 10000 with 1000 to spare at both ends.
  std::ofstream(scratch / "stage2.mqo") << StandInBox(0, -10, -1000, 1000, 0, 11000, "0.5 0.5 0.5");
  return scratch;
}

// The kit started as the game starts it, with the daytime lighting and 4x multisampling.
struct Scene {
  RealKit kit;
  int ball = -1, car = -1, stage = -1, shadowMap = -1, spot = -1;
  Ball balls[100];

  bool Start() {
    kit.SetScreenMode(1000, 600, 32, 60);
    kit.SetAntiAliasing(4, 2);
    kit.DisableSound();
    // Without pacing a frame takes as long as its work does; held to a fixed rate, the times would
    // mostly show waiting.
    kit.SetPacing(false);
    if (kit.InitLibrary() != 0) return false;
    const fs::path data = FindData();
    std::printf("models from %s\n", data.c_str());
    ball = kit.LoadModel((data / "eneball.mqo").c_str());
    car = kit.LoadModel((data / "car.mqo").c_str());
    stage = kit.LoadModel((data / "stage2.mqo").c_str());
    shadowMap = kit.CreateShadowMap(1024, 1024);
    spot = kit.CreateSpotLight(MakeVec3(320, 1000, 600), MakeVec3(0, -1, 0), 1.5707963705062866f,
                               0.7853981852531433f, 2000, 0, 0.002f, 0);
    kit.SetLightEnabled(spot, 0);
    const ColorF grey = MakeColorF(0.7f, 0.7f, 0.7f, 0);
    kit.SetDefaultLightEnabled(1);
    kit.SetDefaultLightDiffuse(grey);
    kit.SetDefaultLightSpecular(grey);
    kit.SetDefaultLightAmbient(grey);
    kit.SetDefaultLightDirection(MakeVec3(0.5735765f, -1.0f, 0.8191521f));
    // The shadows use the same direction as the default light, so they fall away from the lit
    // sides.
    kit.SetShadowLightDirection(shadowMap, MakeVec3(0.5735765f, -1.0f, 0.8191521f));
    // A fixed seed and plain remainders, not a library distribution, give the same balls in every
    // run, so results can be compared. x runs from 20 to just under 980, size from 20 to just
    // under 220 and z from 0 to just under 10000. Changing the order of the draws changes the
    // whole field.
    std::mt19937 random(7);
    for (Ball& b : balls) {
      b.x = 20 + static_cast<float>(random() % 96000) / 100.0f;
      b.size = 20 + static_cast<float>(random() % 20000) / 100.0f;
      b.z = static_cast<float>(random() % 1000000) / 100.0f;
    }
    return ball >= 0 && car >= 0 && stage >= 0 && shadowMap >= 0;
  }

  // One model is moved and drawn again for each ball, so the transform has to be set before every
  // draw. Raising it by half its size sets the ball on the ground. A frame with shadows calls this
  // twice, which makes the 200 draws.
  void DrawBalls(float spin) {
    for (const Ball& b : balls) {
      kit.SetModelScale(ball, MakeVec3(b.size, b.size, b.size));
      kit.SetModelPosition(ball, MakeVec3(b.x, b.size / 2, b.z));
      kit.SetModelRotation(ball, MakeVec3(0, spin, 0));
      kit.DrawModel(ball);
    }
  }

  // One race frame's 3D work, as the race draws it, with the car at z on the course.
  void RaceFrame(float z, float spin, bool shadows) {
    const Vec3 carPos = MakeVec3(500, 10, z);
    kit.ClearFrame();
    kit.SetBlendMode(0, 0);
    kit.DrawRectangle(0, 0, 1000, 600, MakeColor(255, 255, 255), 1);
    // The camera is about 1000 units from the car, since 984.8 and 173.6 are the sides of a right
    // triangle with that hypotenuse, and looks down at roughly 80 degrees.
    kit.SetCameraLookAt(MakeVec3(carPos.x, carPos.y + 984.8f, carPos.z - 173.6f), carPos);
    kit.SetModelPosition(car, carPos);
    kit.SetModelRotation(car, MakeVec3(0, -1.5707963f, 0));
    kit.SetModelScale(car, MakeVec3(0.1f, 0.1f, 0.1f));
    kit.SetLightPosition(spot, MakeVec3(carPos.x, carPos.y + 20, carPos.z));
    kit.SetLightDirection(spot, MakeVec3(0, -0.3f, 1));
    // The balls and the car go into the shadow map, but the course does not. The map has to be
    // filled before the main pass uses it; without shadows, both this pass and the map's use are
    // left out.
    if (shadows) {
      kit.BeginShadowMapPass(shadowMap);
      DrawBalls(spin);
      kit.DrawModel(car);
      kit.EndShadowMapPass();
      kit.UseShadowMap(0, shadowMap);
    }
    DrawBalls(spin);
    kit.DrawModel(stage);
    // The area follows the car, 1000 units to each side in x and z, and moves only after this
    // frame's shadow pass is done.
    kit.SetShadowArea(shadowMap, MakeVec3(carPos.x - 1000, -1, carPos.z - 1000),
                      MakeVec3(carPos.x + 1000, 300, carPos.z + 1000));
    kit.DrawModel(car);
    kit.UseShadowMap(0, -1);
    kit.PresentFrame();
  }
};

// The scene is built by the first benchmark that asks for it and shared by the rest, so whatever
// one of them changes has to be put back. It is never deleted. A failed start ends the program, as
// there would be nothing to measure.
Scene* TheScene() {
  static Scene* scene = [] {
    auto* s = new Scene;
    if (!s->Start()) {
      std::fprintf(stderr, "scene_bench: no GL context or models; run under xvfb-run\n");
      std::exit(1);
    }
    return s;
  }();
  return scene;
}

// The baseline: what a race scene takes beyond this is the cost of its drawing.
void BM_ClearAndPresent(benchmark::State& state) {
  Scene* s = TheScene();
  for (auto _ : state) {
    s->kit.ClearFrame();
    s->kit.PresentFrame();
  }
}
// Wall time is measured because rendering can happen outside the calling thread, whose CPU time
// would miss it.
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The car drives down the course so that the balls in view change from frame to frame.
void RaceScene(benchmark::State& state, bool shadows, bool night) {
  Scene* s = TheScene();
  s->kit.SetDefaultLightEnabled(night ? 0 : 1);
  s->kit.SetLightEnabled(s->spot, night ? 1 : 0);
  float z = 0.0f, spin = 0.0f;
  for (auto _ : state) {
    s->RaceFrame(z, spin, shadows);
    // Steps of 15 reach 9000 after 600 frames; that position is still drawn, then the car starts
    // again at 0.
    z = z < 9000.0f ? z + 15.0f : 0.0f;
    // About 5 degrees a frame, so a ball turns once in 72 frames.
    spin += 0.0872665f;
  }
  // Back to daytime light, which the shared scene had after its start.
  s->kit.SetDefaultLightEnabled(1);
  s->kit.SetLightEnabled(s->spot, 0);
}

void BM_RaceScene(benchmark::State& state) { RaceScene(state, true, false); }
BENCHMARK(BM_RaceScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The gap to BM_RaceScene is the price of shadows: the extra pass and the use of the map in the
// main one.
void BM_RaceSceneNoShadowPass(benchmark::State& state) { RaceScene(state, false, false); }
BENCHMARK(BM_RaceSceneNoShadowPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Swaps the default light for the spotlight that RaceFrame moves with the car; the shadow pass
// stays on.
void BM_RaceSceneMidnightHeadlight(benchmark::State& state) { RaceScene(state, true, true); }
BENCHMARK(BM_RaceSceneMidnightHeadlight)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
