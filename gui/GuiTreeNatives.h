#pragma once
// The script natives that work on the component tree: slots and mounting,
// drawing order, focus, navigation links, positions and sizes, clipping,
// colours, the flags scripts read, and the keyboard and cursor of the
// manager.
//
// Like the other GUI natives they take components as handles; a stale or
// unknown handle (or a component of the wrong class for an object native)
// makes the native log a line and give its neutral result.
class GuiManager;
class ScriptVM;

// Binds the natives to the records program declares; the manager is the
// holder every callback receives.
void RegisterGuiTreeNatives(ScriptVM& program, GuiManager& manager);
