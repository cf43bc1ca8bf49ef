/*
 * Builds the texts that the design tree shows for its fields and groups, and answers whether a
 * group or field shows in an occurrence. A field's text is its name followed by the fragments of
 * the view that giShowProp selects; each fragment reads one shared FieldTextArgs and returns an
 * empty string when it has nothing to add. A group's text is its frame description, extended when
 * giShowGrpProp is 1. mSetViewMode stores the chosen view and asks for the labels, after which
 * mRefreshNodeTexts loads what some views read, sets the menu marks and rewrites the nodes.
 */
#include <QAction>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"

namespace {

constexpr int kPictureControl = 4;
// The position in this array is the giShowProp value of the menu item, and also the row in
// fieldViews(). A view added or moved here has to be added or moved there too, and the loops over
// the eight items adjusted.
const CommandId kFieldViewItems[8] = {cmd::mnuVDefault,  cmd::mnuVGeneral, cmd::mnuVLabel,
                                      cmd::mnuVPosition, cmd::mnuVDisplay, cmd::mnuVMiscellaneous,
                                      cmd::mnuVZoom,     cmd::mnuVEnums};

QString L(const QString& code) {
    return gCVR_Services().getLabel(code);
}
// Each part of a text starts with this separator, so a part that is left out leaves no stray dash
// behind.
QString sep() {
    return QStringLiteral(" - ");
}
// Square brackets mark a property set on the field or group itself; the curly ones of
// inheritedFlag mark one that comes from elsewhere, such as the table field or a parent.
QString flag(const QString& code) {
    return sep() + QLatin1Char('[') + L(code) + QLatin1Char(']');
}
QString inheritedFlag(const QString& code) {
    return sep() + QLatin1Char('{') + L(code) + QLatin1Char('}');
}
// Parentheses mark the field's own value, and the braces of linkedValue one taken from the domain
// or the table. A value of 3 reads " - label (3)" here and " - label {3}" there.
QString value(const QString& code, const QString& v) {
    return sep() + L(code) + QStringLiteral(" (") + v + QLatin1Char(')');
}
QString linkedValue(const QString& code, const QString& v) {
    return sep() + L(code) + QStringLiteral(" {") + v + QLatin1Char('}');
}
QString num(int n) {
    return QString::number(n);
}

// The domain whose values the field shows; none where it gives the field none, which then shows its own.
const DomainDefinition* domainOf(const FieldDefinition& field) {
    return domainGivingValuesAt(field.nDomainIndex);
}
// A missing domain or a number outside 0 to kMaxEnumConstants - 1 gives an empty string, so
// callers can pass stored constant numbers unchecked.
QString constantDesc(const DomainDefinition* domain, int number) {
    return domain && number >= 0 && number < kMaxEnumConstants ? domain->asConstantDesc[size_t(number)]
                                                               : QString();
}
// Compares the name of the type rather than its code, so it doesn't depend on how the field types
// are numbered.
bool isDisplayField(const FieldDefinition& field) {
    const QString name = gCVR_Services().fieldTypeName(field.lFieldType);
    return name == QLatin1String("display") || name == QLatin1String("display.alone");
}
// The package is trimmed first, so one that holds nothing but spaces counts as no domain.
bool hasDomain(const FieldDefinition& field) {
    return !field.sDomainPackage.trimmed().isEmpty();
}
bool isPicture(const FieldDefinition& field) {
    return field.lControl == kPictureControl;
}

// What the fragments of a field's text read.
struct FieldTextArgs {
    const frm_Calvoro& window;
    const DesignTree& tree;
    bool (*oneViewForm)();
    CalvoroWindowServices& services;
    // The index of the same record as field, for the calls that take an index.
    int f;
    // Refers straight into gaFields while all fragments of a view run, so nothing a fragment calls
    // may resize that array.
    FieldDefinition& field;
    // Null when the domain gives the field no values, which can be the case even if the flag
    // domain below is true.
    const DomainDefinition* dom;
    DesignNode node;  // none for a text without the parts that depend on the tree
    bool picture;
    // Tells only that the field names a domain package; use dom to learn whether there are domain
    // values to read.
    bool domain;
    bool display;
};

// One fragment of a field's text: empty when its condition does not hold.
using FieldTextFragment = QString (*)(const FieldTextArgs&);

// Labels: the single-occurrence label with its position, and the multi-occurrence label where the
// grid shows one of its own; each is named when both are shown.
QString labelTexts(const FieldTextArgs& a) {
    const FieldDefinition& field = a.field;
    const bool so = !field.sLabelCode.isEmpty();
    // A multi-occurrence label is considered only beside a single-occurrence one. Grpi counts
    // groups from one and the group index from zero, so a field with Grpi 3 asks about group 2.
    bool mo = so && !a.oneViewForm() && !a.picture && field.bFieldInMultiOcc && field.bInGrid &&
              a.window.bIsGroupInOverviewRecursive(field.Grpi - 1);
    // The description is asked for only when it is still blank, and the comparison below has to
    // come after it to see the filled text.
    if (mo && field.sLabelDescMO.trimmed().isEmpty()) a.services.fillFieldLabels(true);
    // Two equal descriptions would say the same thing twice. With mo cleared, the label appears
    // once and without the name of an occurrence.
    if (mo && field.sLabelDescMO.trimmed() == field.sLabelDescSO.trimmed()) mo = false;
    const bool both = so && mo;
    QString text;
    if (so) {
        text += sep() + field.sLabelCode;
        text += sep();
        // With the descriptions "Item" and "Itm", both parts are wrapped: the first reads "label
        // (Item)" and the second "label (Itm)", each under its own occurrence label. With only one
        // of them, the bare description is shown.
        if (both) text += L(QStringLiteral("qzprop.inso")) + QStringLiteral(" (");
        text += field.sLabelDescSO.trimmed();
        if (field.lLabelPosition != 1)
            text += sep() + QStringLiteral(" [") +
                    a.services.enumDescription(QStringLiteral("LabelPosition"), field.lLabelPosition) +
                    QLatin1Char(']');
        if (both) text += QLatin1Char(')');
    }
    if (mo) {
        text += sep();
        if (both) text += L(QStringLiteral("qzprop.inmo")) + QStringLiteral(" (");
        text += field.sLabelDescMO.trimmed();
        if (both) text += QLatin1Char(')');
    }
    return text;
}

// Where the field shows: the occurrences, the grid and, from its node, whether it is a view field.
QString occurrenceTexts(const FieldTextArgs& a) {
    const FieldDefinition& field = a.field;
    // A one-view form has no separate occurrences to tell apart, so this fragment stays empty for
    // it.
    if (a.oneViewForm()) return {};
    QString text;
    if (field.bFieldInSingleOcc) text += flag(QStringLiteral("qzprop.inso"));
    if (field.bFieldInMultiOcc) {
        text += flag(QStringLiteral("qzprop.inmo"));
        if (field.bInGrid) text += flag(QStringLiteral("qzprop.grid"));
    }
    int viewType = 0;
    int viewParent = 0;
    // Without a node the place in the tree is unknown and this part is skipped. gbIsViewField
    // hands back the kind of view field and the related parent through its last two arguments.
    if (a.node && !a.picture && gbIsViewField(a.tree, a.f, a.node, std::nullopt, viewType, viewParent)) {
        if (viewType == 1) {
            text += flag(QStringLiteral("qzprop.viewfld"));
            if (!a.services.isMainTableField(a.f) && field.bOccIndependentViewField)
                text += flag(QStringLiteral("qzprop.ocin"));
        } else if (viewType == 3) {
            // For type 3 the property belongs to the field viewParent: it is shown in curly
            // brackets, and the occurrence flag is read from that record instead of this one. The
            // index is checked before it is used.
            text += inheritedFlag(QStringLiteral("qzprop.viewfld"));
            if (gGLOB_IsFieldIndex(viewParent) && gaFields[size_t(viewParent)].bOccIndependentViewField)
                text += inheritedFlag(QStringLiteral("qzprop.ocin"));
        }
    }
    return text;
}

// A follow-up of a field: dependent, and the constant of an option set above it.
QString chainTexts(const FieldTextArgs& a) {
    const FieldDefinition& field = a.field;
    const DesignTree& tree = a.tree;
    if (!a.node) return {};
    QString text;
    // The flag alone isn't enough: a field is shown as dependent only if its parent or its
    // previous sibling is a field it can follow.
    if (!a.picture && field.bDependent) {
        const DesignNode parent = tree.parent(a.node);
        const DesignNode previous = tree.previous(a.node);
        if ((parent && gCALV_bIsFieldKey(tree.key(parent))) ||
            (previous && gCALV_bIsFieldKey(tree.key(previous))))
            text += flag(QStringLiteral("qzprop.depe"));
    }
    // The setting concerns the fields below this one, so it isn't shown on a node without
    // children.
    if (tree.childCount(a.node) > 0 && field.bImmediateBehind) text += flag(QStringLiteral("qzprop.behi"));
    const DesignNode parent = tree.parent(a.node);
    if (parent && tree.key(parent).startsWith(QLatin1String("f_"))) {
        const int pf = gCALV_lIndexOfKey(tree.key(parent));
        // The constant is numbered within the parent's domain, so its description is looked up
        // there and not in the field's own domain. A linked constant of 0 means none.
        if (gGLOB_IsFieldIndex(pf) && gaFields[size_t(pf)].lControl == 3 && field.iLinkedConst != 0)
            text += value(QStringLiteral("qzprop.cnst"),
                          constantDesc(domainOf(gaFields[size_t(pf)]), field.iLinkedConst));
    }
    return text;
}

// Lengths, format, height and alignment, each where the domain's data type has it.
QString displayTexts(const FieldTextArgs& a) {
    const FieldDefinition& field = a.field;
    const DomainDefinition* dom = a.dom;
    // Without a domain the type is 0, which matches none of the positive type tests below; the
    // tests that exclude types still let such a field through.
    const int t = dom ? dom->lDataType : 0;
    const bool decimal = t == 4 || t == 5;
    const QString d = decimal ? QStringLiteral("qzlmd301.maxd2") : QStringLiteral("qzlmd301.maxd1");
    const QString i = decimal ? QStringLiteral("qzlmd301.maxi2") : QStringLiteral("qzlmd301.maxi1");
    // Linked values are the domain's, shown in braces; a field whose domain gives none shows its own.
    QString text = field.bLinkMaxDisplLenToDomain && dom ? linkedValue(d, num(dom->iMaxDispLen))
                                                         : value(d, num(field.iMaxDispLen));
    if (!a.display && t != 7) {
        if (field.iMinInpLen > 0) text += value(QStringLiteral("qzprop.mini"), num(field.iMinInpLen));
        // These types can come only from a domain, so dom is not null here. The linked branch
        // relies on that.
        if (t == 4 || t == 5 || t == 6 || t == 11)
            text += field.bLinkMaxInpLenToDomain ? linkedValue(i, num(dom->iMaxInpLen))
                                                 : value(i, num(field.iMaxInpLen));
    }
    if (QList<int>{1, 2, 3, 4, 5, 9, 12}.contains(t)) {
        // A linked field whose domain has an empty format shows no format at all; its own
        // sDisplayFormat is not used as a fallback.
        if (field.bLinkDisplFormatToDomain) {
            if (dom && !dom->sDisplayFormat.isEmpty())
                text += linkedValue(QStringLiteral("qzprop.difo"), dom->sDisplayFormat);
        } else if (!field.sDisplayFormat.isEmpty()) {
            text += value(QStringLiteral("qzprop.difo"), field.sDisplayFormat);
        }
    }
    if (t == 10) text += value(QStringLiteral("qzprop.hght"), num(field.iFieldHeight));
    // Alignments 0 and 2 are left out. The stored value is one above the number in the
    // enumeration, so 3 asks for the description of 2.
    if (!QList<int>{6, 7, 9, 10, 11, 12}.contains(t) && field.iDataAli != 0 && field.iDataAli != 2)
        text += value(QStringLiteral("qzprop.adju"),
                      a.services.enumDescription(QStringLiteral("DataAlignment"), field.iDataAli - 1));
    return text;
}

// The control that shows the field, then whether its domain is segmented.
QString controlTexts(const FieldTextArgs& a) {
    const FieldDefinition& field = a.field;
    a.services.fillEnumSets();
    QString text;
    // Controls 2 and 7 share one label, and a control without a case here adds nothing, which
    // leaves the name and perhaps the segment mark.
    switch (field.lControl) {
        case 1:
            // iYesValue is the number of a domain constant, so the parentheses hold that
            // constant's description; they stay empty without a domain.
            text += sep() + L(QStringLiteral("qzprop.ctrl1")) + QStringLiteral(" (") +
                    constantDesc(a.dom, field.iYesValue) + QLatin1Char(')');
            break;
        case 2:
        case 7:
            text += sep() + L(QStringLiteral("qzprop.ctrl2"));
            break;
        case 3:
            text += sep() + L(QStringLiteral("qzprop.ctrl3"));
            if (field.bAutoEnable) text += flag(QStringLiteral("qzlmd308.za_able"));
            break;
        case 8:
            text += sep() + L(QStringLiteral("qzprop.ctrl5"));
            break;
        default:
            break;
    }
    if (a.dom && a.dom->bSegmented) text += sep() + L(QStringLiteral("qzprop.segm"));
    return text;
}

// kind is the field's nZoomField value and also the number looked up in the enumeration, so the
// two have to keep the same numbering.
QString zoomText(const FieldTextArgs& a, int kind, const QString& inside) {
    return sep() + a.services.enumDescription(QStringLiteral("ZoomType"), kind) + QStringLiteral(" (") +
           inside + QLatin1Char(')');
}

// A view of the field nodes: what a field's node shows after its name, fragment by fragment.
struct FieldView {
    bool pictureShowsNothing = false;  // a picture shows its name only
    bool domainOnly = false;           // a field without a domain package shows its name only
    // Called in this order, and the results are joined as they are.
    std::vector<FieldTextFragment> fragments;
};

// Row i is view i of the view menu's field items.
const std::vector<FieldView>& fieldViews() {
    using A = const FieldTextArgs&;
    // Built once, at the first call. The lambdas capture nothing, which lets them convert to the
    // plain function pointers of FieldTextFragment; whatever one needs has to come in through
    // FieldTextArgs.
    static const std::vector<FieldView> views{
        // Default: the label, where the name is not the label already.
        {.fragments = {[](A a) {
             // A field with neither domain nor picture already has its label as name, so adding it
             // here would show it twice.
             return a.domain || a.picture ? sep() + a.field.sLabelDescSO.trimmed() : QString();
         }}},
        // General: type, domain, default and mandatory.
        {.pictureShowsNothing = true,
         .fragments = {
             [](A a) {
                 return a.domain ? sep() + a.services.enumDescription(QStringLiteral("FieldType"),
                                                                      a.field.lFieldType)
                                 : QString();
             },
             [](A a) {
                 return a.domain ? sep() + a.field.sDomainPackage + a.field.sDomainCode.trimmed() +
                                       QStringLiteral(" (") +
                                       a.services.domainDisplayText(a.field.nDomainIndex) + QLatin1Char(')')
                                 : QString();
             },
             [](A a) {
                 // The field's own default goes before the table's. The table default appears, in
                 // braces, only for an input field that has a domain and no default of its own.
                 if (a.field.bDefault && !a.display)
                     return value(QStringLiteral("qzprop.defa"), a.field.sDefaultValue);
                 if (!a.display && a.domain && !a.field.sTableDefault.trimmed().isEmpty())
                     return linkedValue(QStringLiteral("qzprop.defa"), a.field.sTableDefault.trimmed());
                 return QString();
             },
             [](A a) {
                 if (!a.domain || a.display || !(a.field.bMandatoryInput || a.field.bTableMandatory))
                     return QString();
                 // A field made mandatory by the table is shown as inherited, even when
                 // bMandatoryInput is set as well.
                 return a.field.bTableMandatory ? inheritedFlag(QStringLiteral("qzprop.mand"))
                                                : flag(QStringLiteral("qzprop.mand"));
             }}},
        // Label.
        {.fragments = {labelTexts}},
        // Position.
        {.fragments = {occurrenceTexts, chainTexts}},
        // Display.
        {.pictureShowsNothing = true, .domainOnly = true, .fragments = {displayTexts}},
        // Miscellaneous.
        {.pictureShowsNothing = true,
         .fragments = {
             [](A a) {
                 return a.field.sLanguageUnitExpression.isEmpty()
                            ? QString()
                            : value(QStringLiteral("qzprop.dcex"), a.field.sLanguageUnitExpression);
             },
             [](A a) {
                 // The expression "1" is treated like an empty one and not shown.
                 return a.field.sInpRefExpr.isEmpty() || a.field.sInpRefExpr == QLatin1String("1")
                            ? QString()
                            : value(QStringLiteral("qzprop.inpc"), a.field.sInpRefExpr);
             },
             [](A a) {
                 // A start position of 1 is the ordinary case and is left out.
                 return a.field.iStartPosOfString == 1
                            ? QString()
                            : value(QStringLiteral("qzprop.sttp"), num(a.field.iStartPosOfString));
             },
             [](A a) {
                 return a.field.sMessage.isEmpty() || a.display
                            ? QString()
                            : value(QStringLiteral("qzprop.cmes"), a.field.sMessage);
             },
             [](A a) {
                 return a.domain && a.field.bEchoField ? flag(QStringLiteral("qzprop.echo")) : QString();
             },
             [](A a) {
                 return a.domain && a.field.bSyncField ? flag(QStringLiteral("qzprop.sync")) : QString();
             },
             [](A a) { return a.field.bMultiCurrency ? flag(QStringLiteral("qzprop.mcur")) : QString(); }}},
        // Zoom.
        {.pictureShowsNothing = true,
         .fragments = {
             [](A a) { return a.field.nZoomField == 3 ? zoomText(a, 3, a.field.sZoomTo) : QString(); },
             [](A a) {
                 // Kinds 2 and 3 exclude each other, so at most one of these two fragments adds
                 // text; kind 2 also lists the return field and the index.
                 return a.field.nZoomField == 2
                            ? zoomText(a, 2,
                                       a.field.sZoomTo + QStringLiteral(", ") + a.field.sZoomReturnField +
                                           QStringLiteral(", ") + num(a.field.iZoomIndex))
                            : QString();
             },
             [](A a) {
                 return a.field.sSearchField.isEmpty()
                            ? QString()
                            : value(QStringLiteral("qzprop.srch"), a.field.sSearchField);
             }}},
        // Appearance.
        {.fragments = {controlTexts}},
    };
    return views;
}

}  // namespace

QString frm_Calvoro::msDefaultFieldName(int lFldi) const {
    if (!gGLOB_IsFieldIndex(lFldi)) return {};
    const FieldDefinition& field = gaFields[size_t(lFldi)];
    // A field without a domain package goes by its label, as the label-only fields made by
    // mbInsertTableField do. A picture keeps its field name.
    if (!hasDomain(field) && !isPicture(field)) return field.sLabelDescSO.trimmed();
    QString name = field.sFieldName.trimmed();
    // The element is shown only when the table field has at least two. The field "qty" for element
    // 3 of 5 reads "qty( 3)".
    if (field.nTableNrOfElements >= 2) name += QStringLiteral("( ") + num(field.iElement) + QLatin1Char(')');
    return name;
}

// An empty key gives the text without the parts that depend on the tree. mbInsertTableField uses
// this, since it needs the text before the new node exists.
QString frm_Calvoro::msFieldProps(int nFldi, const QString& oKey) {
    return fieldProps(nFldi, oKey.isEmpty() ? DesignNode() : tree_.find(oKey));
}

QString frm_Calvoro::fieldProps(int nFldi, DesignNode node) {
    if (!gGLOB_IsFieldIndex(nFldi)) return {};
    const FieldDefinition& field = gaFields[size_t(nFldi)];
    // In the label view a field without domain shows its label parts only, without a name.
    const bool bare = giShowProp == 2 && !hasDomain(field) && !isPicture(field);
    // labelTexts adds the label itself in this view, so using it as the name too would repeat it.
    QString text = bare ? QString() : msDefaultFieldName(nFldi);
    if (isPicture(gaFields[size_t(nFldi)])) text += sep() + gaFields[size_t(nFldi)].sIconName;
    return text + fieldTexts(nFldi, node);
}

// Expects a valid index, which fieldProps has checked. The domain is looked up once, before the
// fragments run, so domains a view needs must be loaded by then.
QString frm_Calvoro::fieldTexts(int f, DesignNode node) {
    FieldDefinition& field = gaFields[size_t(f)];
    const FieldTextArgs args{.window = *this,
                             .tree = tree_,
                             .oneViewForm = &frm_Calvoro::isOneViewForm,
                             .services = gCVR_Services(),
                             .f = f,
                             .field = field,
                             .dom = domainOf(field),
                             .node = node,
                             .picture = isPicture(field),
                             .domain = hasDomain(field),
                             .display = isDisplayField(field)};
    // A view number without a row adds nothing, and the node then shows just its name and, for a
    // picture, its icon.
    if (giShowProp < 0 || size_t(giShowProp) >= fieldViews().size()) return {};
    const FieldView& view = fieldViews()[size_t(giShowProp)];
    if ((view.pictureShowsNothing && args.picture) || (view.domainOnly && !args.domain)) return {};
    QString text;
    for (const FieldTextFragment fragment : view.fragments) text += fragment(args);
    return text;
}

QString frm_Calvoro::msGroupProps(int nGrpi) {
    if (!gGLOB_IsGroupIndex(nGrpi)) return {};
    QString text = gaGroups[size_t(nGrpi)].sFrameDesc.trimmed();
    // Any setting other than 1 leaves the frame description alone.
    if (giShowGrpProp != 1) return text;
    return text + groupAllTexts(nGrpi);
}

QString frm_Calvoro::groupAllTexts(int g) {
    const GroupDefinition& group = gaGroups[size_t(g)];
    // Shows the group number counted from one, the same way a field's Grpi counts.
    QString text = sep() + num(g + 1);
    if (!isOneViewForm()) {
        if (group.bGroupInSingleOcc) text += flag(QStringLiteral("qzprop.inso"));
        if (group.bGroupInMultiOcc) text += flag(QStringLiteral("qzprop.inmo"));
    }
    // The group with key g_0 is the outermost one. The others show their box, alignment and
    // placement and return early; the page and view flags below are for g_0 alone.
    if (group.sNodeKey != QLatin1String("g_0")) {
        if (group.bRepeatingGroup) text += flag(QStringLiteral("qzprop.repe"));
        if (group.bShowGroupBox) text += flag(QStringLiteral("qzprop.fram"));
        // An id above 0 and an id of exactly 0 have labels of their own; a negative id shows
        // nothing.
        if (group.lAlignmentGroupId > 0) text += sep() + L(QStringLiteral("qzlmd315.alispec"));
        if (group.lAlignmentGroupId == 0) text += sep() + L(QStringLiteral("qzlmd315.aliequ"));
        if (group.iGroupWidth != 1) text += value(QStringLiteral("qzprop.cols"), num(group.iGroupWidth));
        if (group.bPlaceBeside) text += flag(QStringLiteral("qzprop.besi"));
        if (group.bCheckOnGroupBox) text += flag(QStringLiteral("qzprop.cong"));
        return text;
    }
    // Each of the two page flags counts only if the group shows in the matching occurrence.
    if (group.bNewPage && group.bGroupInSingleOcc) text += flag(QStringLiteral("qzprop.wdth"));
    if (group.bNewPageMO && group.bGroupInMultiOcc) text += flag(QStringLiteral("qzprop.wdthmo"));
    if (group.bRichView) text += flag(QStringLiteral("qzprop.rivw"));
    return text;
}

// The global is set first because the refresh at the end reads it for both the menu marks and the
// texts. The labels are asked for before the refresh too, since the texts are built from the
// descriptions in memory.
void frm_Calvoro::mSetViewMode(bool fieldView, int view) {
    if (fieldView) {
        giShowProp = int16_t(view);
        gREG_SetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("SHOWPROP"), view);
        gCVR_Services().fillFieldLabels(false);
    } else {
        giShowGrpProp = int16_t(view);
        gREG_SetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("SHOWGRPPROP"), view);
        gCVR_Services().fillGroupLabels();
    }
    mRefreshNodeTexts(fieldView, true);
}

// Sets the marks of the field and group views together and leaves the node texts alone. A
// giShowProp outside 0 to 7 leaves all eight field items unchecked.
void frm_Calvoro::markViews() {
    for (int v = 0; v < 8; ++v) item(kFieldViewItems[v])->setChecked(v == giShowProp);
    item(cmd::mnuVDefGrpProps)->setChecked(giShowGrpProp == 0);
    item(cmd::mnuVExtGrpProps)->setChecked(giShowGrpProp == 1);
}

// Handles either the fields or the groups, never both in one call. With retext false the menu
// marks are still set, and for fields the data is still loaded, but no node text changes.
void frm_Calvoro::mRefreshNodeTexts(bool fields, bool retext) {
    CalvoroWindowServices& services = gCVR_Services();
    if (!fields) {
        item(cmd::mnuVDefGrpProps)->setChecked(giShowGrpProp == 0);
        item(cmd::mnuVExtGrpProps)->setChecked(giShowGrpProp == 1);
        if (!retext) return;
        for (int g = 0; g < int(gaGroups.size()); ++g) {
            const GroupDefinition& group = gaGroups[size_t(g)];
            // Slots with Grpi -1 or without a node key have no node to rewrite.
            if (group.Grpi == -1 || group.sNodeKey.isEmpty()) continue;
            tree_.setText(tree_.find(group.sNodeKey), msGroupProps(g));
        }
        return;
    }
    services.rebuildPointers();
    for (int v = 0; v < 8; ++v) item(kFieldViewItems[v])->setChecked(v == giShowProp);
    if (giShowProp == 2) services.fillFieldLabels(true);
    // View 4 reads lengths and formats from the domains, and view 7 reads their constants. Both
    // have to be loaded before the loop below, because each field's domain is looked up there.
    if (giShowProp == 4 || giShowProp == 7) {
        services.fillDomains();
        services.fillEnumSets();
    }
    if (!retext) return;
    // Field records start at 1, unlike groups, which start at 0. The second bound keeps the loop
    // inside the array if the count runs ahead of it.
    for (int f = 1; f <= giNrOfFields && f < int(gaFields.size()); ++f) {
        const FieldDefinition& field = gaFields[size_t(f)];
        if (field.lFieldId == -1 || field.sNodeKey.isEmpty()) continue;
        const DesignNode node = tree_.find(field.sNodeKey);
        // Passes the node it has just found, which spares the second search by key that
        // msFieldProps would make.
        tree_.setText(node, fieldProps(f, node));
    }
}

// True only if the group and every parent up to group 0 are in the single occurrence; the first
// one that isn't decides the answer.
bool frm_Calvoro::bIsGroupInDetailsRecursive(int nGrpi) const {
    // Walks up the parents in a loop; a parent chain that returns to a group seen before ends it.
    for (int g = nGrpi, steps = 0; gGLOB_IsGroupIndex(g) && steps <= int(gaGroups.size()); ++steps) {
        if (!gaGroups[size_t(g)].bGroupInSingleOcc) return false;
        if (g == 0) return true;
        // lParentGroup counts from one: 3 leads to index 2, while both 0 and 1 lead to group 0,
        // where the walk ends.
        g = std::max(0, gaGroups[size_t(g)].lParentGroup - 1);
    }
    return false;
}

bool frm_Calvoro::bIsGroupInOverviewRecursive(int nGrpi) const {
    // A negative index is taken as group 0, unlike in bIsGroupInDetailsRecursive. labelTexts
    // relies on this for a field whose Grpi is 0, as it passes -1. A chain of parents that never
    // reaches group 0 runs out of steps and gives false.
    for (int g = std::max(0, nGrpi), steps = 0; gGLOB_IsGroupIndex(g) && steps <= int(gaGroups.size());
         ++steps) {
        if (!gaGroups[size_t(g)].bGroupInMultiOcc) return false;
        if (g == 0) return true;
        g = std::max(0, gaGroups[size_t(g)].lParentGroup - 1);
    }
    return false;
}

// A dependent field is present only if the field it follows is present too, and so on up the
// chain. If C follows B and B follows A, with B and C dependent, then A missing from the
// occurrence makes C absent whatever its own flag says. nField must be the node of lIndex. The
// flags of the groups are not looked at here.
bool frm_Calvoro::gbFieldIsPresent(int lIndex, DesignNode nField, bool bSingleOcc) const {
    if (!gGLOB_IsFieldIndex(lIndex)) return false;
    const FieldDefinition& field = gaFields[size_t(lIndex)];
    const DesignNode parent = tree_.parent(nField);
    const DesignNode previous = tree_.previous(nField);
    // A parent that is a field goes before the previous sibling; the sibling counts only when the
    // parent is no field. Each call moves up or back in the tree, so the recursion ends.
    if (field.bDependent && parent && gCALV_bIsFieldKey(tree_.key(parent))) {
        if (!gbFieldIsPresent(gCALV_lIndexOfKey(tree_.key(parent)), parent, bSingleOcc)) return false;
    } else if (field.bDependent && previous && gCALV_bIsFieldKey(tree_.key(previous))) {
        if (!gbFieldIsPresent(gCALV_lIndexOfKey(tree_.key(previous)), previous, bSingleOcc)) return false;
    }
    return bSingleOcc ? field.bFieldInSingleOcc : field.bFieldInMultiOcc;
}
