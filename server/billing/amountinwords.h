#pragma once

#include <QString>

namespace kuv {

// A whole amount exact far beyond 64 bits: the words cover amounts up to 10^24.
using WholeAmount = __int128;

// A whole amount in English words for the spoken bill: lower-case words, each followed by
// one blank ("one thousand, five hundred "), on the long scale, where a billion is a
// million millions and 10^9 reads "one thousand million ". 0 gives "zero ", an amount above
// 10^24 gives "Too big" (without a blank) and a negative amount gives the empty text.
QString AmountInWords(WholeAmount n);

// 10^exponent as a WholeAmount, for exponents 0 to 38.
WholeAmount powerOfTen(int exponent);

} // namespace kuv
