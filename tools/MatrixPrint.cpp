/*
 * Logs a header line, then each of the four rows as four values promoted to double.
 */
#include "tools/MatrixPrint.h"

#include "core/Log.h"
#include "core/Matrix4.h"

void PrintMatrix(const Matrix4& matrix) {
  Log("print matrix\n");
  for (const auto& row : matrix.m)
    Log("%f %f %f %f \n", static_cast<double>(row[0]), static_cast<double>(row[1]), static_cast<double>(row[2]),
        static_cast<double>(row[3]));
}
