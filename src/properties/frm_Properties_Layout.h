#pragma once
#include <vector>

#include "properties/PropertyControls.h"

namespace props {

// The property window's size as designed, in twips.
constexpr int kWindowWidth = 8160;
constexpr int kWindowHeight = 8205;
// Where a mode's frame (or the tab strip) stands while it is shown.
constexpr int kModeFrameLeft = 120;
constexpr int kModeFrameTop = 90;

// Every control of the window, in the window's control order, with its help id and its own check.
// The binding table of the controls to the records stands in the same file (frm_Properties_Bindings.h).
std::vector<Control> gPROP_Layout();

}  // namespace props
