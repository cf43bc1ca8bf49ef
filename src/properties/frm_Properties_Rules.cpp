// The field properties that follow from the domain's data type: which inputs can be used, their
// captions and values; the defaults a newly chosen domain brings, the enumeration controls, the
// field-length rule and the boxes that link a property to its source.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "properties/DataTypeRules.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

TypeFamily familyOf(int dataType) {
    return gPROP_DataTypeRule(dataType).family;
}

QString number(qint64 value) {
    return QString::number(value);
}

bool isDisplayType(const QString& name) {
    return name == QLatin1String("display") || name == QLatin1String("display.alone");
}

}  // namespace

// --- field control rules by domain data type ----------------------------------------------------

void frm_Properties::mSetDomainData() {
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    const bool S = d && d->bSegmented;
    setEnabled("chkSegmented", false);
    const bool decimal = familyOf(T) == TypeFamily::Decimal;
    setCaption("fraMaxDispLen", gZGLOB_GetLabel(decimal ? QStringLiteral("qzlmd301.maxd2")
                                                        : QStringLiteral("qzlmd301.maxd1")));
    setCaption("fraMaxInpLen", gZGLOB_GetLabel(decimal ? QStringLiteral("qzlmd301.maxi2")
                                                       : QStringLiteral("qzlmd301.maxi1")));
    setCaption("chkLinkMaxDisplLenToDomain",
               gZGLOB_GetLabel(familyOf(T) == TypeFamily::Plain ? QStringLiteral("qzlmd301.link2")
                                                          : QStringLiteral("qzlmd301.link")));
    // Step 3: the link of the maximum input length.
    if (gPROP_DataTypeRule(T).inputLinkable() && S) {
        setEnabled("chkLinkMaxInpLenToDomain", false);
        tick("chkLinkMaxInpLenToDomain", true);
        setEnabled("txtMaxInpLen", false);
    } else if (gPROP_DataTypeRule(T).inputLinkable()) {
        setEnabled("chkLinkMaxInpLenToDomain", true);
        if (!ticked("chkLinkMaxInpLenToDomain")) setEnabled("txtMaxInpLen", true);
    } else {
        setEnabled("chkLinkMaxInpLenToDomain", false);
        tick("chkLinkMaxInpLenToDomain", false);
        setEnabled("txtMaxInpLen", false);
    }
    setCaption("lblDataTypeText", gZGLOB_DomainDisplayText(fieldAt(mlCurIndex)->nDomainIndex));
    if (gPROP_DataTypeRule(T).languageUnit) {
        setEnabled("txtLangUnitExpr", true);
    } else {
        setText("txtLangUnitExpr", QString());
        setEnabled("txtLangUnitExpr", false);
    }
    setEnabled("txtStartPosOfString", familyOf(T) == TypeFamily::String);
    tick("chkSegmented", (familyOf(T) == TypeFamily::String) && S);
    // Step 8: display format and maximum display length.
    const auto linkedDisplayLength = [&](int16_t value) {
        if (ticked("chkLinkMaxDisplLenToDomain")) {
            setText("txtMaxDispLen", number(value));
            setEnabled("txtMaxDispLen", false);
        } else {
            setEnabled("txtMaxDispLen", true);
        }
    };
    const auto formatNotLinkable = [&] {
        setEnabled("chkLinkDisplFormatToDomain", false);
        tick("chkLinkDisplFormatToDomain", false);
        setEnabled("txtDisplayFormat", false);
        setText("txtDisplayFormat", QString());
    };
    const auto formatLinkable = [&] {
        setEnabled("chkLinkDisplFormatToDomain", true);
        if (ticked("chkLinkDisplFormatToDomain")) {
            setEnabled("txtDisplayFormat", false);
            setText("txtDisplayFormat", d ? d->sDisplayFormat : QString());
        } else {
            setEnabled("txtDisplayFormat", true);
        }
        setEnabled("chkLinkMaxDisplLenToDomain", true);
    };
    if (decimal) {
        formatLinkable();
        linkedDisplayLength(d->iMaxDispLen);
    } else if (familyOf(T) == TypeFamily::String) {
        formatNotLinkable();
        if (S) {
            setEnabled("chkLinkMaxDisplLenToDomain", false);
            tick("chkLinkMaxDisplLenToDomain", true);
        }
        linkedDisplayLength(d->iMaxDispLen);
    } else if (familyOf(T) == TypeFamily::Enumeration) {
        formatNotLinkable();
        if (ticked("optCheckbox")) {
            setEnabled("chkLinkMaxDisplLenToDomain", false);
            tick("chkLinkMaxDisplLenToDomain", false);
            setEnabled("txtMaxDispLen", false);
        } else {
            linkedDisplayLength(d->iMaxDispLen);
        }
    } else if (familyOf(T) == TypeFamily::Text) {
        formatNotLinkable();
        setEnabled("chkLinkMaxDisplLenToDomain", false);
        tick("chkLinkMaxDisplLenToDomain", false);
        setEnabled("txtMaxDispLen", true);
    } else {
        formatLinkable();
        if (ticked("chkLinkMaxDisplLenToDomain")) {
            setEnabled("txtMaxDispLen", false);
            if (ticked("chkLinkDisplFormatToDomain") && d)
                setText("txtMaxDispLen", number(d->nDisplayFieldLength));
        } else {
            setEnabled("txtMaxDispLen", true);
        }
    }
    // Step 9: display height.
    if (familyOf(T) == TypeFamily::Text) {
        setEnabled("txtDispHeight", true);
        setEnabled("txtMinInpLength", false);
    } else {
        setText("txtDispHeight", QStringLiteral("1"));
        setEnabled("txtDispHeight", false);
    }
    if (familyOf(T) == TypeFamily::Enumeration && (ticked("optCheckbox") || ticked("optOptionset"))) {
        const QString position = QStringLiteral("cboLabelPosition");
        msSetEnum(position, 1);
        setEnabled("cboLabelPosition", false);
    }
    // Step 11: maximum input length.
    if (ticked("chkLinkMaxInpLenToDomain")) {
        if (d) setText("txtMaxInpLen", number(d->iMaxInpLen));
    } else if (gPROP_DataTypeRule(T).inputCappedByDomain && mVAL_lValue(text("txtMaxInpLen")) != 0 && d) {
        setText("txtMaxInpLen", number(std::min<int>(mVAL_lValue(text("txtMaxInpLen")), d->iMaxInpLen)));
    }
    // Step 12: the multi-occurrence label length follows the field length.
    if (ticked("chkLinkLabLenToDispLen")) {
        const int n =
            text("txtDisplayFormat").trimmed().isEmpty() ? (d ? d->iMaxDispLen : 0) : mCalculateFieldLength();
        if (mVAL_lValue(text("txtLabelLengthMO")) != n) {
            setText("txtLabelLengthMO", number(n));
            gVAL_ValidateControl(*this, QStringLiteral("txtLabelLengthMO"), ValidationLevel::OwnRule,
                                 QString());
        }
    }
    // Step 13: enumeration options.
    if (familyOf(T) == TypeFamily::Enumeration) {
        setEnabled("optCheckbox", d->nNrOfConstants == 2);
        setEnabled("optListbox", true);
        setEnabled("optOptionset", true);
        if (ticked("optCheckbox")) {
            setEnabled("cboYesValue", true);
        } else {
            setEnabled("cboYesValue", false);
            c_.clearItems(QStringLiteral("cboYesValue"));
        }
        setVisible("cboDefaultValue", true);
        c_.setTabStop(QStringLiteral("txtDefaultValue"), false);
    } else {
        for (const char* name : {"optCheckbox", "optListbox", "optOptionset", "cboYesValue"})
            setEnabled(name, false);
        c_.clearItems(QStringLiteral("cboYesValue"));
        setVisible("cboDefaultValue", false);
        c_.setTabStop(QStringLiteral("txtDefaultValue"), true);
    }
    for (const char* name : {"optStrNormal", "optStrList", "optStrCombo"})
        setEnabled(name, familyOf(T) == TypeFamily::String && !S);
    // Step 15: data alignment.
    if (!gPROP_DataTypeRule(T).dataAlignment) {
        setEnabled("cboDataAli", false);
        c_.clearItems(QStringLiteral("cboDataAli"));
    } else {
        setEnabled("cboDataAli", true);
        if (c_.itemCount(QStringLiteral("cboDataAli")) == 0) {
            mFillDataAlignment();
            msSetEnum(QStringLiteral("cboDataAli"), 2);
        }
    }
    // Step 16: zoom inputs.
    if (familyOf(T) == TypeFamily::Enumeration) {
        for (const char* name : {"cboFieldZoom", "txtZoomInd", "txtSearchDesc", "cmdZoomSearchDesc"})
            setEnabled(name, false);
    } else {
        setEnabled("cboFieldZoom", true);
        setEnabled("txtZoomInd", true);
        const FieldDefinition* f = fieldAt(mlCurIndex);
        const bool search = (!f->sSearchField.isEmpty() || !S) && mbCurrentIsTableField && mbCurrentTableRef;
        setEnabled("txtSearchDesc", search);
        setEnabled("cmdZoomSearchDesc", search);
    }
}

void frm_Properties::mEnableFields(bool bDomainPresent) {
    const int data = miGetItemData(QStringLiteral("cboFieldType"));
    const QString typeName =
        data >= 0 && data < int(gaFieldTypes.size()) ? gaFieldTypes[size_t(data)].sName : QString();
    const bool input = !isDisplayType(typeName);
    setEnabled("chkMandatoryInput", !(mbCurrentIsTableField && mbCurrentTableMandatory));
    setEnabled("txtMessage", input);
    for (const char* name : {"cboFieldType", "txtElement", "chkMultiCurrency"})
        setEnabled(name, bDomainPresent);
    for (const char* name : {"txtDomainPackage", "txtDomainCode", "cmdDomainZoom"})
        setEnabled(name, bDomainPresent && !mbCurrentIsTableField);
    if (bDomainPresent) {
        // A domain is looked up by a complete name only: a half-typed one is no domain yet.
        const bool named =
            !text("txtDomainPackage").trimmed().isEmpty() && !text("txtDomainCode").trimmed().isEmpty();
        const int16_t index =
            named ? gCALV_lFindOrAddDomain(text("txtDomainPackage") + text("txtDomainCode")) : 0;
        const DomainDefinition* d = domainAt(index);
        const int T = d ? d->lDataType : 0;
        const bool S = d && d->bSegmented;
        setEnabled("txtDispHeight", familyOf(T) == TypeFamily::Text);
        if (familyOf(T) == TypeFamily::Enumeration) {
            for (const char* name : {"cboFieldZoom", "txtZoomInd", "txtSearchDesc", "cmdZoomSearchDesc"})
                setEnabled(name, false);
            const bool two = d->nNrOfConstants == 2;
            setEnabled("optCheckbox", two);
            setEnabled("cboYesValue", two);
            if (!two) c_.clearItems(QStringLiteral("cboYesValue"));
            setEnabled("optListbox", true);
            setEnabled("optOptionset", true);
            if (!ticked("optListbox")) msSetEnum(QStringLiteral("cboLabelPosition"), 1);
        } else {
            setEnabled("cboFieldZoom", true);
            setEnabled("txtZoomInd", true);
            const FieldDefinition* f = fieldAt(mlCurIndex);
            const bool search =
                f && (!f->sSearchField.isEmpty() || !S) && mbCurrentIsTableField && mbCurrentTableRef;
            setEnabled("txtSearchDesc", search);
            setEnabled("cmdZoomSearchDesc", search);
            for (const char* name : {"optCheckbox", "optListbox", "optOptionset", "cboYesValue"})
                setEnabled(name, false);
            c_.clearItems(QStringLiteral("cboYesValue"));
        }
        for (const char* name : {"optStrNormal", "optStrList", "optStrCombo"})
            setEnabled(name, familyOf(T) == TypeFamily::String && !S);
        setEnabled("cboLabelPosition", !text("txtLabelCode").isEmpty() && (familyOf(T) != TypeFamily::Enumeration || ticked("optListbox")));
    } else {
        for (const char* name :
             {"optStrNormal", "optStrList", "optStrCombo", "optCheckbox", "optListbox", "optOptionset",
              "cboYesValue", "cboFieldZoom", "txtZoomInd", "txtSearchDesc", "cmdZoomSearchDesc"})
            setEnabled(name, false);
        c_.clearItems(QStringLiteral("cboYesValue"));
        setEnabled("cboLabelPosition", !text("txtLabelCode").isEmpty());
    }
    setEnabled("chkDefault", bDomainPresent && input);
    setEnabled("txtDefaultValue", bDomainPresent && input && ticked("chkDefault"));
    setEnabled("cboDefaultValue", enabled("txtDefaultValue"));
    setEnabled("txtMinInpLength", bDomainPresent && input);
    setEnabled("chkLinkMaxDisplLenToDomain", bDomainPresent);
    setEnabled("txtMaxDispLen", bDomainPresent && !ticked("chkLinkMaxDisplLenToDomain"));
    setEnabled("chkLinkDisplFormatToDomain", bDomainPresent);
    setEnabled("txtDisplayFormat", bDomainPresent && !ticked("chkLinkDisplFormatToDomain"));
}

void frm_Properties::mCheckOldField() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (mbCurrentIsTableField) {
        tick("chkNoControl", false);
        setEnabled("chkNoControl", false);
        mEnableFields(true);
        for (const char* name : {"txtDomainCode", "txtDomainPackage", "cmdDomainZoom"})
            setEnabled(name, false);
        setEnabled("chkMandatoryInput", !(f && f->bTableMandatory));
    } else {
        setEnabled("chkNoControl", true);
        if (f) f->sTableDefault.clear();
        setEnabled("chkMandatoryInput", true);
        if (msNodeType != QLatin1String("ntfield") && msNodeType != QLatin1String("label"))
            mResetDomainProps();
        mEnableFields(!ticked("chkNoControl"));
        msNewNodeType = ticked("chkNoControl") ? QStringLiteral("label") : QStringLiteral("ntfield");
    }
    msNodeType = msNewNodeType;
}

void frm_Properties::mResetDomainProps() {
    setText("txtDomainPackage", QString());
    setText("txtDomainCode", QString());
    msPrevDomainPackage.clear();
    msPrevDomainCode.clear();
    setCaption("lblDataTypeText", QString());
    tick("chkDefault", false);
    setText("txtDefaultValue", QString());
    setEnabled("txtDefaultValue", false);
    setEnabled("cboDefaultValue", false);
    setCaption("lblTableDefaultVal", QString());
    setText("txtMinInpLength", QStringLiteral("0"));
    tick("chkLinkDisplFormatToDomain", true);
    setText("txtDisplayFormat", QString());
    tick("chkLinkMaxDisplLenToDomain", true);
    setText("txtMaxDispLen", QStringLiteral("0"));
    tick("chkLinkMaxInpLenToDomain", true);
    setText("txtMaxInpLen", QStringLiteral("0"));
    linkMultiOccLabelLength();
}

void frm_Properties::chkNoControl_Click() {
    mSetLabelAlignEnum();
    if (ticked("chkNoControl")) {
        if (msNewNodeType == QLatin1String("tablefield")) {
            setText("txtFieldName", QStringLiteral("label.only"));
            msNewNodeType = msNodeType = QStringLiteral("ntfield");
        }
        mResetDomainProps();
        if (FieldDefinition* f = fieldAt(mlCurIndex)) f->nDomainIndex = 0;
        mEnableFields(false);
        for (const char* name : {"chkLinkLabLenToDispLen", "txtLabelLengthMO", "txtLabelHeightMO"})
            setEnabled(name, false);
        return;
    }
    mCheckOldField();
    if (!gZGLOB_IsOneViewForm()) {
        setEnabled("chkLinkLabLenToDispLen", true);
        setEnabled("txtLabelLengthMO", !ticked("chkLinkLabLenToDispLen"));
        setEnabled("txtLabelHeightMO", true);
    }
}

void frm_Properties::mSetLabelAlignEnum() {
    const QString list = QStringLiteral("cboLabelPosition");
    if (!ticked("chkNoControl") && mbLabelPosReduced) {
        if (gaLabelPositions.size() > 3)
            c_.addItem(list, gaLabelPositions[3].sDescription, gaLabelPositions[3].lValue);
        mbLabelPosReduced = false;
    }
    if (ticked("chkNoControl") && !mbLabelPosReduced) {
        c_.removeItem(list, 2);
        mbLabelPosReduced = true;
    }
}

int32_t frm_Properties::mlControlType() const {
    if (enabled("optCheckbox") || enabled("optListbox") || enabled("optOptionset")) {
        if (ticked("optCheckbox")) return 1;
        if (ticked("optListbox")) return 2;
        return 3;
    }
    if (enabled("optStrNormal") || enabled("optStrList") || enabled("optStrCombo")) {
        if (ticked("optStrList")) return 7;
        if (ticked("optStrCombo")) return 8;
        return 6;
    }
    return ticked("chkNoControl") ? 5 : 0;
}

// --- domain defaults and enumeration controls ----------------------------------------------------

void frm_Properties::gSetDomainDefaults() {
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    if (familyOf(T) == TypeFamily::Plain) {
        tick("chkLinkMaxDisplLenToDomain", true);
        tick("chkLinkDisplFormatToDomain", true);
    } else if (familyOf(T) == TypeFamily::Decimal) {
        tick("chkLinkMaxDisplLenToDomain", true);
        tick("chkLinkDisplFormatToDomain", true);
        tick("chkLinkMaxInpLenToDomain", true);
    } else if (familyOf(T) == TypeFamily::String) {
        tick("chkLinkMaxDisplLenToDomain", true);
        tick("chkLinkMaxInpLenToDomain", true);
    } else if (familyOf(T) == TypeFamily::Text) {
        setText("txtMaxDispLen", number(d->iMaxDispLen));
        setText("txtDispHeight", QStringLiteral("5"));
    } else if (familyOf(T) == TypeFamily::Enumeration) {
        setText("txtMaxDispLen", number(d->iMaxDispLen));
        if (ticked("chkDefault"))
            mFillDefaultValue(fieldAt(mlCurIndex)->nDomainIndex);
        else
            c_.clearItems(QStringLiteral("cboDefaultValue"));
        setText("txtDefaultValue", QString());
        if (d->bIsCheckBox) {
            setValue("optCheckbox", 1);
            miControlTypeState = 1;
        } else {
            setValue("optListbox", 1);
            miControlTypeState = 2;
        }
        gSetControlDefaults();
    }
}

void frm_Properties::gSetControlDefaults() {
    const DomainDefinition* d = shownDomain();
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (ticked("optCheckbox")) {
        setText("txtMaxDispLen", QStringLiteral("1"));
        setEnabled("chkLinkMaxDisplLenToDomain", false);
        setEnabled("txtMaxDispLen", false);
        setEnabled("cboYesValue", true);
        mFillYesValue(f ? f->nDomainIndex : 0);
        const QString yes = QStringLiteral("cboYesValue");
        c_.setText(yes, msSetEnum(yes, d ? d->nYesValue : 0));
        setEnabled("chkAutoEnable", false);
        setEnabled("cboLabelPosition", false);
        msSetEnum(QStringLiteral("cboLabelPosition"), 1);
        return;
    }
    if (mVAL_lValue(text("txtMaxDispLen")) <= 1 && d) setText("txtMaxDispLen", number(d->iMaxDispLen));
    setEnabled("txtMaxDispLen", !ticked("chkLinkMaxDisplLenToDomain"));
    setEnabled("chkLinkMaxDisplLenToDomain", true);
    setEnabled("cboYesValue", false);
    c_.clearItems(QStringLiteral("cboYesValue"));
    if (ticked("optListbox")) {
        setEnabled("chkAutoEnable", false);
        setEnabled("cboLabelPosition", !text("txtLabelCode").isEmpty());
        return;
    }
    setEnabled("chkAutoEnable", tree().childCount(tree().selected()) > 0);
    setEnabled("cboLabelPosition", false);
    msSetEnum(QStringLiteral("cboLabelPosition"), 1);
}

void frm_Properties::optionClick(int state) {
    if (miControlTypeState == state) return;
    gSetControlDefaults();
    miControlTypeState = state;
}

QString frm_Properties::msSetEnum(const QString& rcCtrl, int32_t lValue) {
    // The reactions of the list may change it: work on the items as they are now.
    const QList<props::ListItem> items = c_[rcCtrl].items;
    // An empty list has nothing to select.
    if (items.isEmpty()) return QString();
    int index = 0;
    c_.setListIndex(rcCtrl, index);
    while (items[index].data != lValue && index < items.size() - 1) c_.setListIndex(rcCtrl, ++index);
    if (items[index].data == lValue) return items[index].text;
    c_.setListIndex(rcCtrl, 0);
    return items[0].text;
}

namespace {

void fillConstants(props::PropertyControls& c, const QString& list, int lIndex) {
    c.clearItems(list);
    const DomainDefinition* d = domainAt(lIndex);
    if (!d) return;
    for (int i = 1; i < kMaxEnumConstants; ++i)
        if (!d->asConstantDesc[size_t(i)].isEmpty()) c.addItem(list, d->asConstantDesc[size_t(i)], i);
}

}  // namespace

void frm_Properties::mFillYesValue(int lIndex) {
    fillConstants(c_, QStringLiteral("cboYesValue"), lIndex);
}

void frm_Properties::mFillDefaultValue(int lIndex) {
    fillConstants(c_, QStringLiteral("cboDefaultValue"), lIndex);
}

void frm_Properties::mFillLinkedValue(int lIndex) {
    fillConstants(c_, QStringLiteral("cboLinkedValue"), lIndex);
}

void frm_Properties::cboDefaultValue_Click() {
    const DomainDefinition* d = shownDomain();
    const int16_t constant = miGetEnumIndexByDesc(text("cboDefaultValue"));
    setText("txtDefaultValue", d ? d->asConstantName[size_t(constant)] : QString());
}

void frm_Properties::chkDefault_Click() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (ticked("chkDefault")) {
        setEnabled("txtDefaultValue", true);
        if (f && f->bInDatabase && !f->bTable302Loaded) {
            gDD_LoadTable302(mlCurIndex);
            f->bTable302Loaded = true;
            setText("txtInpRefExpr", f->sInpRefExpr);
            tick("chkSyncField", f->bSyncField);
        }
    } else {
        setText("txtDefaultValue", QString());
        setEnabled("txtDefaultValue", false);
    }
    setEnabled("cboDefaultValue", enabled("txtDefaultValue"));
    if (shownDataType() != 7) return;
    if (ticked("chkDefault")) {
        mFillDefaultValue(f ? f->nDomainIndex : 0);
        msSetEnum(QStringLiteral("cboDefaultValue"), 1);
    } else {
        c_.clearItems(QStringLiteral("cboDefaultValue"));
    }
}

void frm_Properties::chkMultiCurrency_Click() {
    const bool multi = ticked("chkMultiCurrency");
    setText("txtElement", multi ? QStringLiteral("-1") : QStringLiteral("1"));
    setEnabled("txtElement", !multi);
    onLostFocus(QStringLiteral("txtElement"), c_.activeControl());
}

// --- field length and link boxes ------------------------------------------------------------------

int16_t frm_Properties::mCalculateFieldLength() {
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    const int D = mVAL_lValue(text("txtMaxDispLen"));
    const int I = mVAL_lValue(text("txtMaxInpLen"));
    const QString F = text("txtDisplayFormat");
    const bool decimal = familyOf(T) == TypeFamily::Decimal;
    int L = D;
    if (decimal && D == 0) L = 1;
    if (decimal && I != 0) L = L + I + 1;
    qint64 result = L;
    if (!F.trimmed().isEmpty()) {
        if (!ticked("chkLinkDisplFormatToDomain"))
            result = gEXT_FormatValue(T, F.trimmed(), D, I);
        else if (gPROP_DataTypeRule(T).hasFormat())
            result = gEXT_FormatValue(T, F.trimmed(), 0, 0);
        else if (familyOf(T) == TypeFamily::String || familyOf(T) == TypeFamily::Enumeration)
            result = d->nDisplayFieldLength;
    }
    return int16_t(
        std::clamp<qint64>(result, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

void frm_Properties::linkMultiOccLabelLength() {
    if (!ticked("chkLinkLabLenToDispLen")) return;
    const int n = mCalculateFieldLength();
    if (mVAL_lValue(text("txtLabelLengthMO")) == n) return;
    setText("txtLabelLengthMO", number(n));
    gVAL_ValidateControl(*this, QStringLiteral("txtLabelLengthMO"), ValidationLevel::OwnRule, QString());
}

void frm_Properties::chkLinkDisplFormatToDomain_Click() {
    setEnabled("txtDisplayFormat", !ticked("chkLinkDisplFormatToDomain"));
    if (!ticked("chkLinkDisplFormatToDomain")) return;
    const DomainDefinition* d = shownDomain();
    setText("txtDisplayFormat", d ? d->sDisplayFormat : QString());
    if (!text("txtDisplayFormat").trimmed().isEmpty())
        mbValidate_OnLostFocus(QStringLiteral("txtDisplayFormat"), ValidationLevel::OwnRule, QString());
}

void frm_Properties::chkLinkMaxDisplLenToDomain_Click() {
    setEnabled("txtMaxDispLen", !ticked("chkLinkMaxDisplLenToDomain"));
    if (!ticked("chkLinkMaxDisplLenToDomain")) return;
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    if (familyOf(T) == TypeFamily::Plain)
        setText("txtMaxDispLen", number(gEXT_FormatValue(T, text("txtDisplayFormat"), 0, 0)));
    else
        setText("txtMaxDispLen", number(d ? d->iMaxDispLen : 0));
    linkMultiOccLabelLength();
}

void frm_Properties::chkLinkMaxInpLenToDomain_Click() {
    setEnabled("txtMaxInpLen", !ticked("chkLinkMaxInpLenToDomain"));
    if (!ticked("chkLinkMaxInpLenToDomain")) return;
    const DomainDefinition* d = shownDomain();
    setText("txtMaxInpLen", number(d ? d->iMaxInpLen : 0));
    linkMultiOccLabelLength();
}

void frm_Properties::chkLinkLabLenToDispLen_Click() {
    if (!ticked("chkLinkLabLenToDispLen")) {
        setEnabled("txtLabelLengthMO", true);
        return;
    }
    setText("txtLabelLengthMO", number(mCalculateFieldLength()));
    if (gVAL_ValidateControl(*this, QStringLiteral("txtLabelLengthMO"), ValidationLevel::OwnRule, QString()))
        setEnabled("txtLabelLengthMO", false);
}

bool frm_Properties::msGetRefTable(QString& sPack, QString& sMod, QString& sTableNr) {
    const QString name = text("txtFieldName");
    if (!mbCurrentIsTableField || !mbCurrentTableRef) return false;
    if (!host_.loadTableFields()) return false;
    const int dot = name.indexOf(QLatin1Char('.'));
    const QString field = dot < 0 ? name : name.mid(dot + 1);
    for (int i = 1; i <= giNrOfTableFields && i < int(gaTableFields.size()); ++i) {
        const TableFieldDefinition& t = gaTableFields[size_t(i)];
        if (t.sFieldName != field) continue;
        if (t.sRefPackage.trimmed().isEmpty()) return false;
        sPack = t.sRefPackage;
        sMod = t.sRefModule;
        sTableNr = t.sRefTableNumber;
        return true;
    }
    return false;
}
