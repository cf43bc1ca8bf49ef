#pragma once
// The send of the mutation batch, beside the other server function wrappers of mod_External.
#include <QString>
#include <cstdint>

// Flags of execute.hulm.set.
constexpr int16_t kHulmIntermediate = 0;
constexpr int16_t kHulmCommit = 1;

// Sends a batch whose records are already quoted for this level. True when the server applied it
// (and, with kHulmCommit, committed the transaction); a server error or a non-zero answer gives False
// after its message.
bool gEXT_ExecuteHulmSet(const QString& batch, int16_t flag);
