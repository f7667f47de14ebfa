#pragma once

#include <QtGlobal>

// Size limits of the messages. Every real message is far below them; anything larger is
// set aside unread rather than handled.

// The largest payload a UDP datagram over IPv4 can carry.
inline constexpr qsizetype MAX_DATAGRAM_BYTES = 65507;

// The longest command a station accepts: room for an ADDPROG with a long directory or an
// ENDTASK with a long window title.
inline constexpr qsizetype MAX_COMMAND_BYTES = 4096;

// The longest request (user name, address and password with their tags) or reply to one.
inline constexpr qsizetype MAX_REQUEST_BYTES = 4096;

// A message from the counter holds at most this many characters of text, and the name of
// the administrator who sent it at most this many.
inline constexpr qsizetype MAX_MESSAGE_CHARACTERS = 500;
inline constexpr qsizetype MAX_MESSAGE_SENDER_CHARACTERS = 64;
