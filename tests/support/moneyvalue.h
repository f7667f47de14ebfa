#pragma once

#include "common/money.h"

// An amount written as a decimal in a test's table: 2.5 is 2.5000.
inline kuv::Money money(double value)
{
    return kuv::Money::fromDouble(value).value();
}
