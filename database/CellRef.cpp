/*
 * Forwards each read and write to the column at its row once Exists holds; otherwise reads give 0,
 * 0.0 or the CellRef's own empty_ text and writes return false with nothing touched. Row range and
 * type are left to the column's own checks.
 */
#include "database/CellRef.h"

#include "database/Column.h"

int32_t CellRef::GetInt() const { return Exists() ? column_->GetInt(row_) : 0; }
float CellRef::GetFloat() const { return Exists() ? column_->GetFloat(row_) : 0.0f; }
// A missing cell's "" lives inside this CellRef, so it stays valid only as long as the CellRef
// does.
const char* CellRef::GetString() const { return Exists() ? column_->GetString(row_) : empty_; }
int32_t CellRef::GetListSize() const { return Exists() ? column_->GetListSize(row_) : 0; }
int32_t CellRef::GetListInt(int32_t i) const { return Exists() ? column_->GetListInt(row_, i) : 0; }
float CellRef::GetListFloat(int32_t i) const { return Exists() ? column_->GetListFloat(row_, i) : 0.0f; }

bool CellRef::SetInt(int32_t value) const { return Exists() && column_->SetInt(row_, value); }
bool CellRef::SetFloat(float value) const { return Exists() && column_->SetFloat(row_, value); }
bool CellRef::SetString(const char* text) const { return Exists() && column_->SetString(row_, text); }
bool CellRef::SetListSize(int32_t n) const { return Exists() && column_->SetListSize(row_, n); }
bool CellRef::SetListInt(int32_t i, int32_t value) const { return Exists() && column_->SetListInt(row_, i, value); }
bool CellRef::SetListFloat(int32_t i, float value) const { return Exists() && column_->SetListFloat(row_, i, value); }
