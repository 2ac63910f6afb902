#pragma once
// What sets the game's two builds apart: the renderer the application
// draws with and the renderer the setup dialog lists the display devices
// from. The game build draws through DirectXGraphic; the DirectX 7 build
// through DirectXGraphic with the DirectX 7 device profile and 1024
// textures, and its setup chooses a new
// display device by the device's name. The program's entry picks one.
#include <cstdint>

#include "app/GameApp.h"
#include "app/SetupSources.h"

enum class GameBuildKind : int32_t {
  kGame = 0,       // GameZD
  kDirectX7 = 1,   // GameZD7
};

struct GameBuild {
  GameBuildKind kind = GameBuildKind::kGame;
  // The program's name in its messages.
  const char* programName = "GameZD";
  // Makes the application's renderer in the application's block.
  GameApp::RendererMaker makeRenderer = nullptr;
  // The setup's enumeration renderer, sound devices and language.
  SetupEnvironment (*setupEnvironment)() = nullptr;
};

// The build of the given kind (a kind out of range is the game build).
const GameBuild& GetGameBuild(GameBuildKind kind);

// The DirectX 7 build's renderer, in the application's block.
MultiApiGraphic* MakeDirectX7Renderer(MemoryBlock& block);
// The setup's sources of the DirectX 7 build: a DirectX 7 renderer with 8
// textures enumerates the display devices (dxVersion 1).
SetupEnvironment DirectX7SetupEnvironment();
