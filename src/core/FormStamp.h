#pragma once
// The limit of a form's stamp, which the editor and the stand-in server both hold to.
#include <cstdint>

// The highest stamp a form can have. Every store moves the form's stamp on by one, and the editor keeps
// it as a 64-bit number: the server refuses a store that would move a stamp past it, the editor refuses
// to send one, and a stamp found above it on the server was put there by hand.
constexpr int64_t kMaxFormStamp = int64_t(1) << 62;
