#pragma once
// The script natives of GUI containers: making one, and its scale,
// hotspot, alignment, text offset and colour.
class GuiManager;
class ScriptVM;

void RegisterGuiContainerNatives(ScriptVM& program, GuiManager& manager);
