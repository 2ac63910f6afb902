#pragma once
// Logs a 4 x 4 matrix: "print matrix" and then its four rows.
struct Matrix4;

void PrintMatrix(const Matrix4& matrix);
