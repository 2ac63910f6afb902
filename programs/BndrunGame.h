#pragma once
// bndrun's --game option: the game server of a script that runs with no
// window. It loads a game database into the program's database manager (its
// handle is the one "Database_Find" gives for the file's name), makes a game
// server on the program, its database and network managers and its GUI,
// registers the race world, and binds the server natives ("NewGameProc",
// "Reunions_PasseTout" ...) and the management and horse-sale natives
// ("Ecurie_NextWeek", "Ecurie_SimuleCoursesNonJouees", "InitEnchere" ...)
// on the program. A script can then start a career game and play its weeks.
#include <memory>

class DatabaseManager;
class Dbg_Console;
class GuiManager;
class NetManager;
class Parser;
class RandomSeeder;
class Schell;
class ZDServer;
class ZDServerNatives;

class BndrunGame {
public:
  BndrunGame();
  ~BndrunGame();
  BndrunGame(const BndrunGame&) = delete;
  BndrunGame& operator=(const BndrunGame&) = delete;

  // Takes "--game FILE" out of the command line into *file (left alone when
  // the option is absent); false, with a line on stderr, when FILE is
  // missing.
  static bool TakeOption(int& argc, char** argv, const char** file);

  // False, with a line on stdout, when file is not a loadable database.
  bool Open(const char* file, Parser& program, DatabaseManager& databases, NetManager& net, GuiManager& gui,
            Schell& shell);
  ZDServer* Server() const { return server_.get(); }

private:
  std::unique_ptr<Dbg_Console> console_;
  std::unique_ptr<RandomSeeder> random_;
  std::unique_ptr<ZDServer> server_;
  std::unique_ptr<ZDServerNatives> natives_;
};
