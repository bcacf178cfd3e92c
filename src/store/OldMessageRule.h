#pragma once

// What a run does with a message on the server once it is imported (OLDMSG of a connection).
enum class OldMessageRule { Keep = 0, Delete = 1, Move = 2 };
