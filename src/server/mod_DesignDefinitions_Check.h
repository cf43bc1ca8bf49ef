#pragma once
// The one check of a design record's values before it reaches the server: every column the record
// text writes must fit the column's width in the record layouts, and must be read back by the load
// as the value the record holds (the range each member is read in comes from its member row). Texts
// carry no control character, and the texts the property window takes in ASCII only hold nothing
// else. The paste, the form generation and the store all use it, so that a value that would make
// the server refuse the whole save, or the next load fail, is named where it comes in; so does the
// look-up of a domain, which gives a field no value this check refuses (impossibleValues).
#include <QString>
#include <functional>

#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Global.h"

// The first value of a record that does not pass: the member's name and property label (its name
// where it has none), the value as the dump writes it, and why it does not pass.
struct ValueFault {
    QString member;
    QString property;
    QString value;
    QString why;
};

// Which members a check looks at; all of them when empty.
template <class Record>
using MemberFilter = std::function<bool(const RecordMember<Record>&)>;

// True when every checked value passes; otherwise false with the first fault.
template <class Record>
bool gDD_CheckValues(const Record& record, ValueFault& fault, const MemberFilter<Record>& filter = {});

// The node of a record as a box names it: its kind, name and key ("field \"tc.x\" (f_7)").
QString gDD_GroupNodeName(int slot);
QString gDD_FieldNodeName(int fieldIndex);

// Checks every group and field of the design that has a node (changedOnly: only those a store would
// send, and every changed form command). On the first fault, shows one box that begins with intro
// and names the node, the property and the value, and returns false.
bool gDD_CheckDesignValues(bool changedOnly, const QString& intro);
