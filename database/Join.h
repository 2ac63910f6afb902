#pragma once
// An accessor bound once to a dotted column path of a database object, such
// as "Options.fkIDVideoMode.VideoMode.Value": from a row of the first table
// (by index, key or sorted position) it follows int foreign keys to one cell
// of the last table and reads or writes it. A path may also end with a table
// alone ("CurrentRace_Inscriptions.fkIDCheval.Chevaux") to reach a row of
// that table (GetTargetRow).
//
// The path is resolved once, by table and column names, into steps holding
// the table objects and column indices, so a read costs one row conversion
// and one key lookup per step and allocates nothing. A path that is too long
// (over 255 characters or 32 steps) or names a table or column the object
// does not have gives a join without steps, with a log line: it reaches no
// cell, reads give 0, 0.0 and "", writes do nothing, searches give -1.
//
// The join stays valid while the tables and columns it was built on stay in
// place; it must be built again after they are deleted or rebuilt.
#include <cstdint>

#include "database/CellRef.h"
#include "database/DatabaseTypes.h"

class DatabaseObject;
class TableBase;

class Join {
public:
  static constexpr int32_t kMaxSteps = 32;
  static constexpr int32_t kMaxPathLength = 255;
  // The column id of a step that names a table and no column.
  static constexpr int32_t kTableOnly = 255;

  // A join without steps over database (may be null).
  explicit Join(DatabaseObject* database = nullptr);
  Join(DatabaseObject* database, const char* path);
  // Up to eight step codes (table id * 256 + column id); the list ends at the
  // first 0.
  Join(DatabaseObject* database, int32_t code1, int32_t code2 = 0, int32_t code3 = 0, int32_t code4 = 0,
       int32_t code5 = 0, int32_t code6 = 0, int32_t code7 = 0, int32_t code8 = 0);

  // Clears the steps, the description and the sort direction, then adds the
  // codes as the constructor does.
  void SetCodes(int32_t code1, int32_t code2 = 0, int32_t code3 = 0, int32_t code4 = 0, int32_t code5 = 0,
                int32_t code6 = 0, int32_t code7 = 0, int32_t code8 = 0);
  // Appends one step by code; false (logged, the join then has no steps)
  // when the table or column id names nothing or there are 32 steps.
  bool AddStep(int32_t code);

  DatabaseObject* GetDatabase() const { return database_; }
  int32_t GetNumSteps() const { return stepCount_; }
  bool IsValid() const { return stepCount_ > 0; }
  // Table and column names of the steps joined by ".".
  const char* GetDesc() const { return desc_; }
  // The last step's column name; null when it names a table alone.
  const char* GetDataDesc() const;
  // The last step's column type; 666 when it names a table alone.
  int32_t GetDataType() const;
  TableBase* GetLastTable() const;
  TableBase* GetFirstTable() const;
  int32_t GetStepCode(int32_t step) const;

  // Rows of the first table.
  int32_t GetNumRows() const;
  int32_t GetRow(int32_t row, int32_t fromMode, int32_t toMode) const;
  // The row the path reaches in the last table, converted from its key to
  // toMode; -1 when the path reaches no row, whatever toMode.
  int32_t GetTargetRow(int32_t row, int32_t mode, int32_t toMode);
  // Fills cell with the cell the path reaches from row; no cell (row -1)
  // when there is none. For a path ending with a table alone the cell has
  // the reached key as its row.
  void Resolve(int32_t row, int32_t mode, CellRef& cell) const;

  int32_t GetInt(int32_t row, int32_t mode);
  float GetFloat(int32_t row, int32_t mode);
  // Valid until the cell's column is written or resized.
  const char* GetString(int32_t row, int32_t mode);
  int32_t GetListSize(int32_t row, int32_t mode);
  int32_t GetListInt(int32_t row, int32_t mode, int32_t i);
  float GetListFloat(int32_t row, int32_t mode, int32_t i);
  bool SetInt(int32_t row, int32_t mode, int32_t value);
  bool SetFloat(int32_t row, int32_t mode, float value);
  bool SetString(int32_t row, int32_t mode, const char* text);
  bool SetListSize(int32_t row, int32_t mode, int32_t n);
  bool SetListInt(int32_t row, int32_t mode, int32_t i, int32_t value);
  bool SetListFloat(int32_t row, int32_t mode, int32_t i, float value);

  // The first row, in index order, whose value reached through the path
  // equals the one given, as a row in toMode; -1 when none. Rows marked
  // deleted are never found.
  int32_t FindIndexFromIntData(int32_t value, int32_t toMode);
  int32_t FindIndexFromFloatData(float value, int32_t toMode);
  int32_t FindIndexFromStringData(const char* text, int32_t toMode);

  // Sorts the first table by the value reached through the path: 1
  // ascending, -1 descending (any positive or negative value likewise), 42
  // random order, 0 keeps the order. Stable: equal values keep their
  // previous order; rows the path takes to no cell come after all others.
  void Sort(int32_t direction);
  int32_t GetSortDirection() const { return sortDirection_; }

private:
  struct Step {
    TableBase* table;
    int32_t column;  // -1 for a step that names a table alone
    int32_t code;
  };

  void Clear();
  void Fail(const char* what, const char* path);
  bool BuildFromPath(const char* path);
  bool AppendStep(TableBase* table, int32_t column, int32_t code);
  // Resolves into the result cell; true when it names a cell of a column.
  bool ResolveCell(int32_t row, int32_t mode);
  // The key the path reaches in the last table, -1 when none.
  int32_t ResolveKey(int32_t row, int32_t mode, CellRef& cell) const;

  DatabaseObject* database_;
  Step steps_[kMaxSteps];
  int32_t stepCount_ = 0;
  CellRef cell_;
  int32_t sortDirection_ = 0;
  char desc_[kMaxPathLength + 1];
};
