#pragma once

// Rounds x to n decimals: scaled in extended precision, nearest integer with ties to even.
double RoundDecimals(double x, int n);
