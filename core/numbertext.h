#pragma once
#include <QString>

// A number as every field, grid and export shows it: the shortest text that reads back to
// the same double, never in exponent form ("15800.25", "0.0000001", "1234567.5").
QString NumberText(double value);
