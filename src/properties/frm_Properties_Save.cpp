// Copying the controls back into the record the window shows: every property that really changes
// is logged as one line, sets the change flag of the design table that holds it and, in the end,
// the unsaved-changes flag; the node of the record gets its new text (and a field its new image). What
// is copied back, in which order and how, is the binding table's (frm_Properties_Bindings.h).
#include <limits>
#include <type_traits>
#include <variant>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "properties/DataTypeRules.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/frm_Properties_Bindings.h"
#include "properties/mod_Validation.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

using props::NewValue;

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

template <class T>
QString storedText(const T& value) {
    if constexpr (std::is_same_v<T, bool>)
        return boolText(value);
    else if constexpr (std::is_same_v<T, QString>)
        return value;
    else
        return QString::number(qint64(value));
}

QString newText(const NewValue& value) {
    if (const bool* b = std::get_if<bool>(&value)) return boolText(*b);
    if (const qint64* n = std::get_if<qint64>(&value)) return QString::number(*n);
    return std::get<QString>(value);
}

// The number a value stands for in a whole-number field: a box's text is read as the number it
// begins with (0 when none), and any number is held to the field's range.
template <class T>
T numberFor(const NewValue& value) {
    qint64 n = 0;
    if (const bool* b = std::get_if<bool>(&value))
        n = *b ? -1 : 0;
    else if (const qint64* v = std::get_if<qint64>(&value))
        n = *v;
    else
        n = mVAL_lValue(std::get<QString>(value));
    return T(std::clamp<qint64>(n, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// Compares, logs and assigns one property; the log line starts with the record's own prefix.
template <class T>
void assignAndLog(const QString& prefix, bool& changed, T& field, const NewValue& value,
                  const QString& label) {
    T converted{};
    if constexpr (std::is_same_v<T, QString>) {
        converted = newText(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const bool* b = std::get_if<bool>(&value))
            converted = *b;
        else
            converted = numberFor<qint64>(value) != 0;
    } else {
        converted = numberFor<T>(value);
    }
    if (converted == field) return;
    gGLOB_WriteLog(prefix + label + QStringLiteral(" changed from ") + storedText(field) +
                   QStringLiteral(" to ") + storedText(converted));
    changed = true;
    field = converted;
}

QString fieldPrefix(const FieldDefinition& f) {
    return QStringLiteral("Field '") + (f.sFieldName + QStringLiteral(" - ") + f.sLabelDescSO).trimmed() +
           QStringLiteral("' : ");
}

QString groupPrefix(const GroupDefinition& g) {
    return QStringLiteral("Group '") + (g.sLabelCode + QStringLiteral(" - ") + g.sFrameDesc).trimmed() +
           QStringLiteral("' : ");
}

QString prefixOf(const FieldDefinition& f) {
    return fieldPrefix(f);
}
QString prefixOf(const GroupDefinition& g) {
    return groupPrefix(g);
}

// The change flag of the design table that stores the member.
bool& changeFlag(FieldDefinition& f, const RecordMember<FieldDefinition>& member) {
    const QLatin1String table(member.columns[0].table ? member.columns[0].table : "");
    if (table == QLatin1String("qxlmd302")) return f.bChanged302;
    if (table == QLatin1String("qxlmd308")) return f.bChanged308;
    return f.bChanged301;
}
bool& changeFlag(GroupDefinition& g, const RecordMember<GroupDefinition>&) {
    return g.bChanged;
}

}  // namespace

bool frm_Properties::mbSaveProperties() {
    if (tag_ == kTagForm) {
        saveForm();
        return true;
    }
    if (tag_ == kTagGroup) return saveGroup();
    if (tag_ == kTagPicture) {
        savePicture();
        return true;
    }
    if (tag_ == kTagField) return saveField();
    return true;
}

template <class Record>
void frm_Properties::copyBack(Record& record, props::Mode mode) {
    const props::ModeBindings<Record>& rows = props::gPROP_Bindings<Record>(mode);
    const auto valueOf = [&](const props::Binding<Record>& row) -> std::optional<NewValue> {
        if (row.value) return row.value(*this, record);
        switch (row.conv) {
            case props::Conv::Tick:
                return NewValue(ticked(*row.control));
            case props::Conv::List:
                if (const std::optional<qint64> data = chosenItemData(*row.control)) return NewValue(*data);
                return std::nullopt;
            default:
                return NewValue(text(*row.control));
        }
    };
    size_t first = 0;
    while (first < rows.save.size()) {
        // The values up to the next step are all read before the first of them is assigned.
        size_t end = first;
        while (end < rows.save.size() && !rows.save[end]->step) ++end;
        std::vector<std::optional<NewValue>> values;
        values.reserve(end - first);
        for (size_t i = first; i < end; ++i) values.push_back(valueOf(*rows.save[i]));
        for (size_t i = first; i < end; ++i) {
            const std::optional<NewValue>& value = values[i - first];
            if (!value) continue;
            const RecordMember<Record>& member = *rows.save[i]->row;
            bool& changed = changeFlag(record, member);
            std::visit(
                [&](auto pointer) {
                    assignAndLog(prefixOf(record), changed, record.*pointer, *value,
                                 QLatin1String(member.label));
                },
                member.pointer);
        }
        if (end < rows.save.size()) rows.save[end]->step(*this, record);
        first = end + 1;
    }
    for (const props::Binding<Record>* row : rows.captions)
        record.*std::get<QString Record::*>(row->row->pointer) = text(*row->control);
}

void frm_Properties::saveForm() {
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return;
    copyBack(*g, props::Mode::Form);
    tree().setText(shownNode(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
}

bool frm_Properties::saveGroup() {
    if (!gVAL_ValidateGroupForm(*this)) return false;
    GroupDefinition* g = groupAt(mlCurIndex);
    if (!g) return true;
    copyBack(*g, props::Mode::Group);
    tree().setText(shownNode(), host_.groupNodeText(mlCurIndex));
    if (g->bChanged) gbModified = true;
    return true;
}

std::optional<qint64> frm_Properties::chosenItemData(const props::ControlId& list) const {
    // A list without a chosen entry leaves the record's value.
    if (c_.listIndex(list) < 0) return std::nullopt;
    return qint64(miGetItemData(list));
}

void frm_Properties::savePicture() {
    mSetLabelAlignEnum();
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    copyBack(*f, props::Mode::Picture);
    f->bChanged = f->bChanged301 || f->bChanged308;
    retextFieldNodes();
    if (f->bChanged) gbModified = true;
}

void frm_Properties::retextFieldNodes() {
    DesignTree& t = tree();
    const DesignNode node = shownNode();
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (f) t.setText(node, host_.fieldNodeText(mlCurIndex, f->sNodeKey));
    const DesignNode parent = t.parent(node);
    const QString parentKey = t.key(parent);
    if (gCALV_bIsFieldKey(parentKey))
        t.setText(parent, host_.fieldNodeText(gCALV_lIndexOfKey(parentKey), parentKey));
}

bool frm_Properties::displayLengthAwaitsFormat(const FieldDefinition& f) {
    // Linked to a format of the field's own, the maximum display length is that format's length. Where the
    // server failed to measure it, the box shows the length from before: the save's read again, which the
    // failed call asks for, takes the format's length in its place, as the measure would have.
    const DomainDefinition* d = shownDomain();
    return mbDisplayLengthUnmeasured && d && gPROP_DataTypeRule(d->lDataType).family == TypeFamily::Plain &&
           f.bLinkMaxDisplLenToDomain && !f.bLinkDisplFormatToDomain && !f.sDisplayFormat.trimmed().isEmpty();
}

bool frm_Properties::saveField() {
    if (!gVAL_ValidateFieldForm(*this)) return false;
    FieldDefinition* field = fieldAt(mlCurIndex);
    if (!field) return true;
    FieldDefinition& f = *field;
    if (f.sFieldName != text(ctl::txtFieldName)) {
        f.bIsTableField = mbCurrentIsTableField;
        f.bTableFieldChecked = true;
        if (mbCurrentIsTableField) {
            f.bTableMandatory = mbTableMandatoryField;
            f.sTableDefault = msTableDefault;
            f.bTableRef = mbTableRefField;
            f.nTableNrOfElements = miTableNrOfElements;
            msNewNodeType = f.bTableRef ? QStringLiteral("reffield") : QStringLiteral("tablefield");
        } else {
            msNewNodeType = QStringLiteral("ntfield");
        }
    }
    if (text(ctl::txtDomainCode).isEmpty()) msNewNodeType = QStringLiteral("label");
    mSetLabelAlignEnum();
    const FieldDefinition shown = f;
    copyBack(f, props::Mode::Field);
    // What the user set here is the user's: no derivation from the domain, whenever it is read, goes over
    // it. What is left to take from a domain still unread is taken once it is read.
    gDD_KeepUsersChoices(mlCurIndex, shown);
    if (displayLengthAwaitsFormat(f)) f.nPendingDerivation |= domain_derivation::kMaxDispLen;
    f.bChanged = f.bChanged301 || f.bChanged302 || f.bChanged308;
    retextFieldNodes();
    if (f.bChanged) gbModified = true;
    return true;
}
