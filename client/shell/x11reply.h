#pragma once

#include <cstdlib>
#include <memory>

namespace kuvclient {

// xcb hands out replies allocated with malloc; this owns one until it goes out of scope.
struct X11ReplyDeleter
{
    void operator()(void *reply) const { std::free(reply); }
};

template <typename T>
using X11Reply = std::unique_ptr<T, X11ReplyDeleter>;

} // namespace kuvclient
