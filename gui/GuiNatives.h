#pragma once
// The script natives of the GUI that make and address components: sending
// messages ("Gui_Post", which a send statement to a Gui_Component compiles
// into), creating and deleting components, attaching interfaces and their
// data, the root component, the transparent flag, the hidden and enabled
// flags, and the component whose handler is running.
//
// Scripts hold components as object values carrying handles; a stale or
// unknown handle makes the native log a line and give its neutral result.
class GuiManager;
class ScriptVM;

// Binds the natives to the records program declares; the manager is the
// holder every callback receives.
void RegisterGuiNatives(ScriptVM& program, GuiManager& manager);
