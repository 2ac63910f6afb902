#pragma once
// Links to a deleted row. Row keys are given again to new rows (the smallest
// free key), so a column that still held the key of a deleted row would name
// the next row of that key as if it had that row's past.
#include <cstdint>
#include <span>

#include "game/GameColumns.h"

class ZDServer;

// Every live row of each column's table that holds key gets 0 there. The
// columns are read on whatever their accessors are bound to (whole tables for
// the calendar's places and the rankings).
void ClearKeyLinks(ZDServer& server, std::span<const GameColumn> columns, int32_t key);
