#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "core/scripted_model.h"

// A scripted model on its own, for the tests of one worker: no controller
// and no window. The worker's reports stop at the model, which records them.
class WorkerFixture : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<ScriptedModel> ownedModel;
  ScriptedModel* model = nullptr;
};
