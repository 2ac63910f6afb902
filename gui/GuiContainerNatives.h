#pragma once
// The script natives of GUI containers: making one, the sprite it shows
// (named by the menu natives' handles, see GuiManager::SetSpriteNames), and
// its scale, hotspot, alignment, text offset and colour.
class GuiManager;
class ScriptVM;

void RegisterGuiContainerNatives(ScriptVM& program, GuiManager& manager);
