#include "server/mod_DesignDefinitions_Check.h"

#include <QLatin1String>
#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_State.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_ZarnGlobal_Layouts.h"

namespace {

// Codecs whose read gives back the value that was written: for them the load must find the member
// as it is. The others write what the member does not decide (a table field's domain, the parallel
// menus, a default the field does not use), or read an old spelling of a value as its present one
// (element 0 or -1 as 1, zoom kind 0 or 32 as 1).
bool readsBackAsWritten(ColumnCodec codec) {
    switch (codec) {
        case ColumnCodec::Element:
        case ColumnCodec::ZoomKind:
        case ColumnCodec::OwnDomain:
        case ColumnCodec::ParallelMenu:
        case ColumnCodec::DefaultText:
        case ColumnCodec::Text:  // the load drops trailing blanks; texts are checked as texts below
            return false;
        default:
            return true;
    }
}

QString where(const char* table, const char* column) {
    return QLatin1String(table) + QLatin1Char('.') + QLatin1String(column);
}

QString characterCode(QChar c) {
    return QStringLiteral("U+") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

// Why a text does not fit its column, or nothing. The names of the fault are made only for a fault: the
// check runs over every character of every record a store sends.
QString textFault(const QString& text, int width, bool asciiOnly, const char* table, const char* column) {
    if (!fixedtext::fitsWidth(fixedtext::trimRight(QStringView(text)).size(), width))
        return QStringLiteral("is longer than the %1 characters of %2").arg(width).arg(where(table, column));
    // Up to the first character beyond ASCII, where one is refused: that one is told as a control
    // character when it is one.
    const qsizetype beyondAscii = asciiOnly ? gCALV_FirstNonAscii(text) : -1;
    const qsizetype end = beyondAscii < 0 ? text.size() : beyondAscii + 1;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 128 && c.unicode() >= 32 && c.unicode() != 127) continue;  // printable ASCII
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("holds the control character ") + characterCode(c);
    }
    if (beyondAscii >= 0)
        return QStringLiteral("holds the character %1, where only ASCII is accepted")
            .arg(characterCode(text[beyondAscii]));
    return {};
}

// The places a number takes when written in decimal, its minus sign included.
int decimalLength(qint64 value) {
    std::array<char, 24> digits{};
    return int(std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr - digits.data());
}

template <class Record>
QString propertyOf(const RecordMember<Record>& member) {
    return QLatin1String(member.label ? member.label : member.name);
}

// A column of a design table as the check sees it, resolved once for all the records it checks.
template <class Record>
struct CheckedColumn {
    const char* table = nullptr;
    const DesignColumn<Record>* column = nullptr;
    const RecordMember<Record>* checked = nullptr;  // the member a fault of the whole column names
    int width = 0;
    // The members the load reads back from a number column, with their columns.
    std::vector<std::pair<const RecordMember<Record>*, const MemberColumn*>> reads;
};

template <class Record>
std::vector<CheckedColumn<Record>> checkedColumns(const MemberFilter<Record>& filter) {
    std::vector<CheckedColumn<Record>> plan;
    for (const char* table : gCALV_DesignTables()) {
        for (const DesignColumn<Record>& column : gCALV_DesignColumns<Record>(QLatin1String(table))) {
            if (column.isConstant()) continue;
            CheckedColumn<Record> checked{.table = table, .column = &column, .reads = {}};
            for (const RecordMember<Record>* m : column.members) {
                if (filter && !filter(*m)) continue;
                const MemberColumn* c = m->column(QLatin1String(table));
                if (!checked.checked) checked.checked = m;
                if (c->read) checked.reads.emplace_back(m, c);
            }
            if (!checked.checked) continue;
            const MemberColumn& declared = *checked.checked->column(QLatin1String(table));
            checked.width = gZGLOB_ColumnWidth(table, declared.column, declared.length, declared.multibyte);
            plan.push_back(std::move(checked));
        }
    }
    return plan;
}

template <class Record>
bool checkValues(const std::vector<CheckedColumn<Record>>& plan, const Record& record, ValueFault& fault) {
    // The load's reads go into a copy, one member at a time, each put back after its comparison.
    Record scratch = record;
    for (const CheckedColumn<Record>& checked : plan) {
        const auto fail = [&](const RecordMember<Record>& m, const QString& why) {
            fault = {QLatin1String(m.name), propertyOf(m), gCALV_MemberText(m, record), why};
            return false;
        };
        const char* const name = checked.column->name;
        const ColumnValue written = gCALV_WriteColumn(*checked.column, record);
        if (written.isText) {
            const QString why =
                textFault(written.text, checked.width, checked.checked->asciiOnly, checked.table, name);
            if (!why.isEmpty()) return fail(*checked.checked, why);
            continue;
        }
        if (checked.width > 0 && decimalLength(written.number) > checked.width)
            return fail(*checked.checked, QStringLiteral("does not fit the %1 places of %2")
                                              .arg(checked.width)
                                              .arg(where(checked.table, name)));
        for (const auto& [m, c] : checked.reads) {
            // A multi-currency field writes its mark in place of the element, which then stays unread.
            if constexpr (requires { record.bMultiCurrency; })
                if (c->codec == ColumnCodec::Element && record.bMultiCurrency) continue;
            const bool read = gCALV_ReadColumnNumber(*m, *c, scratch, written.number);
            const bool same = read && gCALV_SameMember(*m, scratch, record);
            gCALV_CopyMember(*m, record, scratch);
            if (!read || (readsBackAsWritten(c->codec) && !same))
                return fail(*m, where(checked.table, name) + QStringLiteral(" cannot keep"));
        }
    }
    return true;
}

}  // namespace

template <class Record>
bool gDD_CheckValues(const Record& record, ValueFault& fault, const MemberFilter<Record>& filter) {
    return checkValues(checkedColumns(filter), record, fault);
}

template bool gDD_CheckValues<GroupDefinition>(const GroupDefinition&, ValueFault&,
                                               const MemberFilter<GroupDefinition>&);
template bool gDD_CheckValues<FieldDefinition>(const FieldDefinition&, ValueFault&,
                                               const MemberFilter<FieldDefinition>&);
template bool gDD_CheckValues<SpecificCommandDefinition>(const SpecificCommandDefinition&, ValueFault&,
                                                         const MemberFilter<SpecificCommandDefinition>&);

QString gDD_GroupNodeName(int slot) {
    const GroupDefinition& g = gaGroups[size_t(slot)];
    const QString key = g.sNodeKey.isEmpty() ? QStringLiteral("g_%1").arg(slot) : g.sNodeKey;
    return QStringLiteral("group \"%1\" (%2)").arg(g.sLabelCode.trimmed(), key);
}

QString gDD_FieldNodeName(int fieldIndex) {
    const FieldDefinition& f = gaFields[size_t(fieldIndex)];
    const QString key = f.sNodeKey.isEmpty() ? QStringLiteral("f_%1").arg(fieldIndex) : f.sNodeKey;
    return QStringLiteral("field \"%1\" (%2)").arg(f.sFieldName.trimmed(), key);
}

bool gDD_CheckDesignValues(bool changedOnly, const QString& intro) {
    ValueFault fault;
    QString node;
    const auto found = [&] {
        const auto groups = checkedColumns<GroupDefinition>({});
        for (size_t i = 0; i < gaGroups.size(); ++i) {
            const GroupDefinition& g = gaGroups[i];
            if (g.Grpi == -1 || (changedOnly && !g.bChanged)) continue;
            if (!checkValues(groups, g, fault)) return node = gDD_GroupNodeName(int(i)), true;
        }
        const auto fields = checkedColumns<FieldDefinition>({});
        for (int i = 1; i <= giNrOfFields && i < int(gaFields.size()); ++i) {
            const FieldDefinition& f = gaFields[size_t(i)];
            if (f.lFieldId == -1 || f.sNodeKey.isEmpty() || (changedOnly && !f.bChanged)) continue;
            if (!checkValues(fields, f, fault)) return node = gDD_FieldNodeName(i), true;
        }
        const auto commands = checkedColumns<SpecificCommandDefinition>({});
        for (size_t i = 1; changedOnly && i < gaSpecificCommands.size(); ++i) {
            const SpecificCommandDefinition& c = gaSpecificCommands[i];
            if (c.lLinkId == -1 || !c.bChanged) continue;
            if (!checkValues(commands, c, fault))
                return node = QStringLiteral("form command %1").arg(c.nSequenceNumber), true;
        }
        return false;
    }();
    if (!found) return true;
    platform::dialogs().messageBox(intro + QStringLiteral(": ") + node + QStringLiteral(" holds ") +
                                       fault.property + QStringLiteral(" = ") + fault.value +
                                       QStringLiteral(", which ") + fault.why + QLatin1Char('.'),
                                   platform::BoxStyle::Critical, QStringLiteral("Calvoro"));
    return false;
}
