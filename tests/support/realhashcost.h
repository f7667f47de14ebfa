#pragma once

// Hashes made while this lives take the programs' own work (Argon2id, a third of a second
// and more), so that a login's check is still under way when a test needs it to be; the
// tests' least work comes back when it goes.

#include "common/passwordhash.h"

struct RealHashCost {
    RealHashCost() { setPasswordHashCost(PasswordHashCost::Interactive); }
    ~RealHashCost() { setPasswordHashCost(PasswordHashCost::Minimal); }
    RealHashCost(const RealHashCost &) = delete;
    RealHashCost &operator=(const RealHashCost &) = delete;
};
