#pragma once
// The send of the mutation batch, beside the other server function wrappers of mod_External.
#include <QString>
#include <cstdint>
#include <optional>

// Flags of execute.hulm.set.
constexpr int16_t kHulmIntermediate = 0;
constexpr int16_t kHulmCommit = 1;

// Sends a batch whose records are already quoted for this level. True when the server applied it
// (and, with kHulmCommit, committed the transaction); a server error or a non-zero answer gives False
// after its message.
bool gEXT_ExecuteHulmSet(const QString& batch, int16_t flag);

// The answer of a batch that names a stamp of the form other than the form's own: another editor has
// stored the form since this one loaded it, and the batch stored nothing. gEXT_ExecuteHulmSet says so
// in its box.
constexpr int kHulmFormStoredElsewhere = 8;

// get.form.stamp of the edited form: the stamp the server holds for it now, 0 for a form that no store
// has stamped yet; nothing when the call failed (its box has been shown) or the answer is no stamp.
std::optional<int32_t> gEXT_GetFormStamp();
