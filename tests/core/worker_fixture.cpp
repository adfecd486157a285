/*
 * Gives each worker test a fresh model that keeps reports to itself, and calls Settle once that
 * model is destroyed.
 */
#include "core/worker_fixture.h"

#include "harness/wait.h"

void WorkerFixture::SetUp() {
  ownedModel = std::make_unique<ScriptedModel>(nullptr);
  ownedModel->forwardReports = false;
  model = ownedModel.get();
}

void WorkerFixture::TearDown() {
  ownedModel.reset();
  qvtest::Settle();
}
