#pragma once
// Tells the game server how to make the race world of a race: the game
// library cannot include the race world, which depends on it.
class ZDServer;

// Sets the server's hook that makes the server world of the current race
// (the other hooks are left as they are).
void RegisterRaceWorld(ZDServer& server);
