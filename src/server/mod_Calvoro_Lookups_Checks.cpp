// The existence checks of typed server codes and the describing field of a generated reference field.

#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Pointers.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_Calvoro_Lookups_Batch.h"
#include "server/mod_External.h"
#include "server/mod_ZarnInterface.h"

using namespace lookups;

namespace {

const QString kMenuTable = QStringLiteral("qxlmd360");
const QString kSessionTable = QStringLiteral("qxlmd200");

// Blank-padded to its column, never cut: nullopt for a value wider than its column.
std::optional<QString> padded(const QString& value, const QString& table, const char* column) {
    const int32_t w = width(table, column);
    if (!fixedtext::fitsWidth(value.size(), w)) return std::nullopt;
    return fixedtext::padded(value, w);
}

// A code of package, module and menu or session name cut into its columns as they stand, the name
// padded.
struct ObjectCode {
    QString package, module, name;
};

// Nullopt for a code whose name is wider than its column: no such object can exist.
std::optional<ObjectCode> splitCode(const QString& table, const QString& code, const char* nameColumn) {
    const int32_t packageWidth = width(table, "cpac");
    const int32_t moduleWidth = width(table, "cmod");
    const std::optional<QString> name = padded(code.mid(packageWidth + moduleWidth), table, nameColumn);
    if (!name) return std::nullopt;
    return ObjectCode{code.left(packageWidth), code.mid(packageWidth, moduleWidth), *name};
}

// ---- Reference description field ----

bool isDescribingName(const QString& name) {
    return name == QLatin1String("desc") || name == QLatin1String("dsca");
}

// A text field that is no check box can describe the referenced record when no "desc" is there.
bool isTextCandidate(TableFieldDefinition& t) {
    t.nDomainIndex = gCALV_lFindOrAddDomain(t.sDomainPackage + t.sDomainCode);
    // A domain left unread by a failed read gives no values: the field is then no candidate.
    (void)gCALV_FillDomains();
    const DomainDefinition* d = domainGivingValuesAt(t.nDomainIndex);
    if (d == nullptr) return false;
    return (d->lDataType == 6 || d->lDataType == 7 || d->lDataType == 11) && !d->bIsCheckBox;
}

// The child of the picker node to add: "desc" or "dsca" wins, else the first text field.
DesignNode describingChild(const DesignTree& picker, DesignNode parent) {
    DesignNode candidate;
    for (int row = 0; row < picker.childCount(parent); ++row) {
        const DesignNode child = picker.child(parent, row);
        TableFieldDefinition* t = tableFieldAt(gCALV_lIndexOfKey(picker.key(child)));
        if (t == nullptr) continue;
        if (isDescribingName(t->sFieldName)) return child;
        if (!candidate && isTextCandidate(*t)) candidate = child;
    }
    return candidate;
}

}  // namespace

Existence gCALV_AskExistence(const std::function<bool()>& ask) {
    const quint64 callsBefore = gZINT_CallCount();
    if (ask()) return Existence::Exists;
    // Refused without a call: no code of that width can exist.
    if (gZINT_CallCount() == callsBefore) return Existence::Missing;
    // The call's own box has told the server's error, or its answer of another shape.
    return gZINT_LastAnswer().failed() ? Existence::NotKnown : Existence::Missing;
}

Existence gCALV_MenuExists(const QString& code, const QString& parameter) {
    return gCALV_AskExistence([&] {
        const std::optional<ObjectCode> c = splitCode(kMenuTable, code, "cmen");
        const std::optional<QString> p = padded(parameter, kMenuTable, "parm");
        if (!c || !p) return false;
        QString version, release, customization;
        return gEXT_GetMenuVrc(c->package, c->module, c->name, *p, 1, version, release, customization);
    });
}

Existence gCALV_SessionExists(const QString& code) {
    QString tablePackage, tableModule, tableNumber;
    const Existence found = gCALV_AskExistence([&] {
        const std::optional<ObjectCode> c = splitCode(kSessionTable, code, "cses");
        if (!c) return false;
        QString version, release, customization;
        int16_t formType = 0;
        return gEXT_GetSessionVrc(c->package, c->module, c->name, 1, version, release, customization,
                                  tablePackage, tableModule, tableNumber, formType);
    });
    if (found == Existence::Exists)
        gCALV_LookupBindings().setZoomSessionTable(tablePackage + tableModule + tableNumber);
    return found;
}

Existence gCALV_MessageExists(const QString& package, const QString& code) {
    return gCALV_AskExistence([&] {
        const QString table = QStringLiteral("qxlmd450");
        const auto p = padded(package, table, "cpac");
        const auto c = padded(code, table, "cmes");
        return p && c && gEXT_GetMessageVrc(*p, *c);
    });
}

Existence gCALV_DomainExists(const QString& package, const QString& code) {
    return gCALV_AskExistence([&] {
        const QString table = QStringLiteral("qxlmd400");
        const auto p = padded(package, table, "cpac");
        const auto c = padded(code, table, "cdom");
        if (!p || !c) return false;
        QString version, release, customization, description;
        return gEXT_GetDomainVrc(*p, *c, 0, version, release, customization, description);
    });
}

void gCALV_AddRefDescriptionField() {
    DesignTree& tree = gDesignTree();
    const DesignNode selected = tree.selected();
    if (!gCALV_bIsFieldKey(tree.key(selected))) return;
    const FieldDefinition* field = fieldAt(gCALV_lIndexOfKey(tree.key(selected)));
    if (field == nullptr || field->nTableFieldIndex < 1) return;
    if (tree.image(selected) != QLatin1String("reffield")) return;
    LookupBindings& bindings = gCALV_LookupBindings();
    DesignTree* pickerTree = bindings.tableFieldTree();
    if (pickerTree == nullptr) return;
    DesignTree& picker = *pickerTree;
    bindings.expandSelectedTableField();
    const DesignNode reference = picker.selected();
    if (!reference || picker.childCount(reference) == 0) return;
    const DesignNode chosen = describingChild(picker, reference);
    if (!chosen) return;
    tree.setDropHighlight(selected);
    picker.setSelected(chosen);
    bindings.applySelectedTableField();
}

void gCALV_ResetLookupState() {
    gCALV_LookupBindings() = LookupBindings{};
    giEnumBatchSize = 0;
    gCALV_ClearDesignReadFailure();
}
