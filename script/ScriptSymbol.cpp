/*
 * Makes compiler symbols in a compilation's arena, each with an interned name and that name's
 * length and hash kept, gives them back to the arena, and copies symbol data. Create returns null
 * at the first step that fails: no arena, a name that cannot be interned, or no room.
 */
#include "script/ScriptSymbol.h"

#include <new>

#include "script/ScriptArena.h"
#include "script/SymbolTable.h"

ScriptSymbol* ScriptSymbol::Create(ScriptArena* arena, const char* name) {
  return Create(arena, ScriptName::Of(name ? name : ""));
}

ScriptSymbol* ScriptSymbol::Create(ScriptArena* arena, const ScriptName& name) {
  if (!arena) return nullptr;
  const char* interned = arena->Name(name);
  if (!interned) return nullptr;
  void* p = arena->Alloc(sizeof(ScriptSymbol));
  if (!p) return nullptr;
  ScriptSymbol* symbol = new (p) ScriptSymbol();
  symbol->name = interned;
  // Names are at most 79 characters, so the length stays below kNameUnhashed.
  symbol->nameLength = static_cast<uint8_t>(name.Significant());
  symbol->nameHash = name.hash;
  return symbol;
}

void ScriptSymbol::Destroy(ScriptArena* arena, ScriptSymbol* symbol) {
  if (!symbol || !arena) return;
  symbol->~ScriptSymbol();
  arena->Free(symbol, sizeof(ScriptSymbol));
}

bool ScriptSymbol::CopyParameters(const SymbolTable& table) {
  const ScriptSymbol* copies = table.ParameterCopies();
  // Null copies fail only for a table with items; an empty table gives count 0 and no members.
  if (!copies && table.Count() > 0) return false;
  count = table.Count();
  members = copies;
  memberCount = count;
  return true;
}

void ScriptSymbol::CopyFrom(const ScriptSymbol& other) {
  if (&other == this) return;
  // The two flags are saved before the whole assignment and put back after, so copying never
  // changes them.
  const bool wasReferenced = referenced;
  const bool wasAwaiting = awaitingBody;
  *this = other;
  referenced = wasReferenced;
  awaitingBody = wasAwaiting;
}
