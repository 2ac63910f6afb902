// The race view's loader reports its progress to the GUI root: ("Loading",
// text, fraction) at each of its five steps, in order, then ("EndLoading").
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/GuiManager.h"
#include "race/WorldClient.h"
#include "render/RecordingGraphic.h"
#include "scene/SceneObject.h"
#include "script/NativeArgs.h"
#include "script/Parser.h"
#include "tests/core/LogCapture.h"
#include "tests/core/ScratchDir.h"
#include "tests/race/RaceWorldFixture.h"

namespace {

// Each test gets a fresh script program and GUI root. NoteLoading appends every call's text and
// fraction to texts_ and fractions_, and the test then reads the sequence in the order it arrived.
class WorldClientLoadingTest : public RaceWorldFixture {
protected:
  void SetUp() override {
    RaceWorldFixture::SetUp();
    {
      // The parser is given bare file names, so the script copy and the parse both run while
      // WorkingFolder points at the scratch folder.
      WorkingFolder here(scratch_.path);
      std::filesystem::copy_file(SourceRoot() + "/tests/race/scripts/race_loading.bnd", scratch_ / "race_loading.bnd");
      program_ = std::make_unique<Parser>("race_loading.bnd", "race_loading.bxe", 0x8000, 4096, 4096, nullptr, true);
    }
    // A fatal failure here skips the test body, so Bind never runs against a program that failed
    // to parse.
    ASSERT_TRUE(program_->Ok());
    gui_ = std::make_unique<GuiManager>();
    gui_->Bind(program_->Program());
    // The native is registered before Main runs, so it already exists when the script first calls
    // it.
    program_->RegisterNative(this, "NoteLoading", &NoteLoading);
    ASSERT_EQ(program_->Call("Main", 0, nullptr, nullptr), 0);
  }
  void TearDown() override {
    // The GUI was bound to the program, so it is released first. The program goes next, and the
    // base fixture's world goes last.
    gui_.reset();
    program_.reset();
    RaceWorldFixture::TearDown();
  }

  // Argument 0 is read as text and argument 1 as a float. The count and argument-array parameters
  // are ignored, and the script always gets 0 back.
  static int NoteLoading(void* holder, ScriptMachine& vm, int32_t, ScriptValue*, ScriptValue* result) {
    auto* self = static_cast<WorldClientLoadingTest*>(holder);
    self->texts_.push_back(NativeText(vm, 0));
    self->fractions_.push_back(NativeFloat(vm, 1));
    result->SetInt(0);
    return 0;
  }

  ScratchDir scratch_;
  std::unique_ptr<Parser> program_;
  std::unique_ptr<GuiManager> gui_;
  std::vector<std::string> texts_;
  std::vector<float> fractions_;
};

TEST_F(WorldClientLoadingTest, LoadingStepsReachTheGuiInOrder) {
  ChooseRace(1, kRaceHurdles);
  RaceDescriptor descriptor;
  descriptor.databases = &rig_->databases;
  descriptor.entryCount = 4;
  descriptor.farClip = 1000.0f;
  RecordingGraphic renderer;
  LogCapture log;
  auto view = std::make_unique<WorldClient>(&descriptor, &renderer, nullptr, 0, gui_.get(), &server());
  // There are six reports: the five loading steps, then EndLoading.
  ASSERT_EQ(fractions_.size(), 6u);
  // Only the five step fractions are compared. The sixth entry belongs to EndLoading.
  const float expected[5] = {0.25f, 0.27f, 0.6f, 0.95f, 1.0f};
  for (int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(fractions_[i], expected[i]) << i;
  EXPECT_EQ(texts_.back(), "EndLoading");
  // The loader found every piece of the hurdle race's content.
  EXPECT_NE(view->Sky(), nullptr);
  EXPECT_GT(view->Sky()->AnimationCount(), 0);
  // On failure, the captured log is printed to show which content failed to load.
  EXPECT_GT(view->WorldScene()->AnimationCount(), 20) << log.text;
  EXPECT_GT(view->StartGate()->AnimationCount(), 1);
  EXPECT_GT(view->HurdleMesh()->AnimationCount(), 0);
  EXPECT_GT(view->DebugMesh()->AnimationCount(), 0);
  EXPECT_EQ(view->StartCar(), nullptr);
}

}  // namespace
