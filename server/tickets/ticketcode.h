#pragma once

#include <QString>

namespace kuv {

// The characters of ticket numbers and PINs: digits and capital letters without the ones a
// person misreads on a printed card (0 and O, 1, I and L). Typed text is taken in either case.
namespace TicketCode {

inline constexpr qsizetype NUMBER_LENGTH = 8;
inline constexpr qsizetype PIN_LENGTH = 6;
inline constexpr char ALPHABET[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// `length` characters of the alphabet, each drawn from the system's cryptographic random
// source; empty when that source cannot be used.
QString random(qsizetype length);

// Typed text as it is stored and compared: trimmed, in capitals.
QString normalized(const QString &typed);

// Whether typed text, normalised, has the form of a ticket number.
bool isNumberShaped(const QString &typed);

} // namespace TicketCode

} // namespace kuv
