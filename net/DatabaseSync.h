#pragma once
// Databases over stream connections (TCP or loopback). A whole database
// object travels as one raw block holding its image (compressed when asked),
// followed by the message ("Database_Data", name). Afterwards the server's
// database and its clients' copies keep in step by exchanging deltas (see
// DatabaseDelta.h): a compressed raw block followed by the message
// ("Database_Sync", database name). Scripts drive both from their handlers
// of the two messages.
//
// Roles, fixed by Database::BeginSynchronize: a database received with
// Receive synchronises towards the connection it came from (a client); any
// other is a server, whose clients are the connections it was sent to while
// it synchronised. A delta is taken only from the database's own peers: a
// client takes deltas only from its server, a server only from its clients.
//
// The server orders all changes, and every copy ends as the server's:
// - A client takes every delta of its server as it comes; the rows it
//   applies are not marked, so they do not travel back.
// - A server takes from a client's delta only what its scripts allowed that
//   client to write (AllowClientWrite); nothing by default. The rest of the
//   delta is refused whole, with one log line, and the client is sent back
//   the server's rows it touched (a row the server does not have, as
//   deleted), so that its copy ends as the server's.
// - A server receiving a client's delta first sends its own pending changes
//   to every client. Then it takes the client's allowed additions, deletions
//   and values as changes of its own, except on the rows it had added or
//   modified itself since its last exchange: there the server's row wins.
//   A client's deletion of such a row, or its addition of a key the server
//   already has, makes the server send its whole row again (listed as added,
//   with every column), so that the client takes it back. Values for rows
//   the server no longer has are dropped. What it took is sent to every
//   client, the sender included, so that exchanges that crossed on the way
//   end the same everywhere.
// - Row states are committed only when the delta reached every peer; a send
//   that fails keeps the changes for the next exchange (the receivers take a
//   repeated change as it is: a known key added again, or an unknown key
//   deleted, is no error). A server's client whose connection has closed has
//   left and no longer counts.
#include <cstdint>

class ComponentList;
class Database;
class DatabaseObject;
class NetClient;

class DatabaseSync {
public:
  // Sends the image of a database or subset on client, then ("Database_Data",
  // name). A database that synchronises as a server takes client as one of
  // its clients once the send has succeeded. False (logged) on failure.
  static bool Send(DatabaseObject& object, NetClient* client, const char* name, int32_t compress);
  // Loads the image in client's last raw block into db (fresh, or merged by
  // names when db has tables) and makes client its server connection;
  // synchronisation is off until BeginSynchronize. A missing or damaged image
  // is logged and changes nothing.
  static bool Receive(Database& db, NetClient* client);
  // Sends db's pending changes to its peers (a server: every client but
  // sender; a client: its server) and commits them when every send went out.
  // Nothing pending: nothing is sent. False (logged) when a send failed.
  static bool SendSynchronization(Database& db, NetClient* sender);
  // Applies the delta in client's last raw block, as described above. A
  // delta from a connection that is not a peer, or one that is missing or
  // damaged, is logged and changes nothing.
  static bool ReceiveSynchronization(Database& db, NetClient* client);
  // The clients of a server-side database; null before the first one.
  static ComponentList* GetClients(Database& db);
  // Allows one of a server-side database's clients to write, in the deltas
  // it sends, the cells named by path and key: path "Table" for whole rows
  // (their addition and deletion too), "Table.Column" for one column of
  // rows that exist; key 0 for every row, or one row's key. A client starts
  // with nothing allowed each time it is sent the database. False (logged),
  // allowing nothing, when db is not a server, the client is not one of its
  // clients, or the path names no table or column of db.
  static bool AllowClientWrite(Database& db, NetClient* client, const char* path, int32_t key);
};
