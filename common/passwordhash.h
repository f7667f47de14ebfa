#pragma once

#include <QString>

// Administrator and member passwords are stored as Argon2id hashes (libsodium's
// crypto_pwhash_str). Databases written by older releases hold clear text; such a stored
// value still verifies by exact comparison until the password is saved again.
// Callers trim the typed text before hashing or verifying.

// How much work a new hash costs. The programs always use Interactive (Argon2id with 64 MiB
// and two passes, 0.2-0.5 s here); a test process that makes and checks hundreds of hashes
// may lower it to Minimal, and a hash carries its own cost, so it verifies either way.
enum class PasswordHashCost { Interactive, Minimal };
void setPasswordHashCost(PasswordHashCost cost);

// A self-describing hash of the UTF-8 bytes of plain ("$argon2id$..."); empty on failure
// (out of memory).
QString hashPassword(const QString &plain);

// True when stored is a hash made by hashPassword rather than an old clear-text password.
bool isPasswordHash(const QString &stored);

// Checks typed against stored: a hash is verified, clear text is compared exactly.
bool verifyPassword(const QString &stored, const QString &typed);
