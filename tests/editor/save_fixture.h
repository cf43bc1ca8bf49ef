#pragma once
// The main window with an empty design, the save commands' state fresh and their bindings real,
// for the tests of save, save-and-exit and exit.
#include <memory>

#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_Save.h"
#include "support/FakePlatform.h"

class SaveWindowTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gCVR_ResetWindowState();
        gCVR_ResetSaveState();
        gGLOB_InitGlobalArrays();
        gsAccessMode = "w";
        gaGroups[0].Grpi = 1;
        window = std::make_unique<frm_Calvoro>();
        window->mFillTree();
    }
    void TearDown() override {
        gCVR_ResetSaveState();
        window.reset();
        gCVR_ResetWindowState();
        PlatformTest::TearDown();
    }
    std::unique_ptr<frm_Calvoro> window;
};
