// The particle effects of one race frame: the rain around the camera with a
// full pool of drops and twenty horses' dust, updated and drawn on the
// recording renderer. The effects must stay a small part of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/CrtRandom.h"
#include "race/RainEmitter.h"
#include "race/SmokeEmitter.h"
#include "render/RecordingGraphic.h"
#include "scene/Projection.h"

namespace {

struct Field {
  platform::CrtRandom random{7};
  Projection view;
  Vector3 wind{1.5f, 0.0f, -0.5f};
  std::vector<Matrix4> horses = std::vector<Matrix4>(20);
  std::unique_ptr<RainEmitter> rain;
  std::vector<std::unique_ptr<SmokeEmitter>> dust;

  Field() {
    view.Set(54.4f, 1.3333334f, 1.0f, 1300.0f);
    rain = std::make_unique<RainEmitter>(nullptr, nullptr, nullptr);
    rain->SetRandom(random);
    rain->SetCamera(&view);
    rain->SetWind(&wind);
    rain->SetRate(1.0f);
    for (size_t i = 0; i < horses.size(); ++i) {
      horses[i].SetRow(3, Vector3(static_cast<float>(i) * 1.5f, 0.0f, 0.0f));
      dust.push_back(std::make_unique<SmokeEmitter>(nullptr, nullptr, nullptr));
      dust.back()->SetRandom(random);
      dust.back()->SetCamera(&view);
      dust.back()->SetFollowMatrix(&horses[i]);
    }
  }

  void Frame(float dt, float speed) {
    rain->Update(dt);
    for (size_t i = 0; i < dust.size(); ++i) {
      horses[i].m[3][2] += speed * dt;
      dust[i]->SetPeriod(std::max(0.01f, 1.0f / (speed + 0.0001f)));
      dust[i]->SetSizeFactor(speed * 0.01f + 0.05f);
      dust[i]->Update(dt);
    }
  }
};

void BM_RaceFrameEffects(benchmark::State& state) {
  Field field;
  for (int i = 0; i < 120; ++i) field.Frame(1.0f / 60.0f, 16.0f);  // pools full
  for (auto _ : state) {
    field.Frame(1.0f / 60.0f, 16.0f);
    benchmark::DoNotOptimize(field.rain->LiveCount());
  }
  state.counters["drops"] = static_cast<double>(field.rain->LiveCount());
}
BENCHMARK(BM_RaceFrameEffects);

void BM_DrawChains(benchmark::State& state) {
  Field field;
  RecordingGraphic renderer;
  for (int i = 0; i < 120; ++i) field.Frame(1.0f / 60.0f, 16.0f);
  for (auto _ : state) {
    renderer.Execute(field.rain->DrawChain());
    for (auto& d : field.dust) renderer.Execute(d->DrawChain());
    renderer.ClearCalls();
  }
}
BENCHMARK(BM_DrawChains);

}  // namespace

BENCHMARK_MAIN();
