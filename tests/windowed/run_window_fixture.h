// A shown window with a valid header, a system log of its own and a presenter the test answers:
// the ground of every test that runs jobs from the window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/engine_test_support.h"
#include "support/scripted_presenter.h"
#include "window_support.h"
#include "windowed/batch_definition_frm.h"

namespace zeljob::test {

class RunWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ZELJOB_REGISTRY", ZELJOB_TEST_REGISTRY, 1);
    log_ = std::make_unique<LogSocket>(dir_ / "log.sock");
    FillValidHeader(window_, dir_);
    window_.show();
  }
  void TearDown() override { log_.reset(); }

  TempDir dir_;
  std::unique_ptr<LogSocket> log_;
  zeljob::testing::ScriptedPresenter presenter_;
  BatchDefinitionFrm window_;
};

}  // namespace zeljob::test
