#pragma once

// Rounding of minutes and money: halves go to the even neighbour.
//
// NOTE: a double rarely holds a decimal half exactly (2.675 is stored as 2.67499999...).
// All three functions therefore first take the value as its decimal form with 15
// significant digits, which is what every display shows and what a person typed, and round
// that decimal half to even. So 2.675 gives 2.68, 2.665 gives 2.66, 0.125 gives 0.12, and
// a product such as 1.07 * 2.5 (2.6750000000000003) also gives 2.68. NaN and infinities
// are returned unchanged.

// Nearest whole number, halves to even: 12.5 -> 12, 13.5 -> 14, -2.5 -> -2.
double roundWhole(double v);

// Nearest hundredth, halves to even: minutes from seconds, 125 s -> 2.08 minutes.
double roundTo2(double v);

// Money as stored: nearest 1/10000, halves to even.
double roundCurrency(double v);
