// The field properties that follow from the domain's data type: which inputs can be used, their
// captions and values; the defaults a newly chosen domain brings, the enumeration controls, the
// field-length rule and the boxes that link a property to its source.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "properties/DataTypeRules.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_External_Actions.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

namespace {

// Callers pass 0 when no domain gives values. Several branches for the Decimal, String, Text and
// Enumeration families then read the domain without a null check, so the rule for type 0 has to
// stay outside these four families.
TypeFamily familyOf(int dataType) {
    return gPROP_DataTypeRule(dataType).family;
}

QString number(qint64 value) {
    return QString::number(value);
}

// Both names stand for fields without input: mEnableFields locks the message, the default and the
// minimum input length for them.
bool isDisplayType(const QString& name) {
    return name == QLatin1String("display") || name == QLatin1String("display.alone");
}

}  // namespace

// --- field control rules by domain data type ----------------------------------------------------

void frm_Properties::mSetDomainData() {
    // Works from the domain of the current field and from the boxes as they are ticked now. The
    // steps build on each other: links are settled first, then lengths and formats are copied
    // according to them, and the label length is derived near the end from the results.
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    const bool S = d && d->bSegmented;
    // The box mirrors the domain and is no input: it is locked here and ticked further down from
    // the domain's flag, for strings alone.
    setEnabled(ctl::chkSegmented, false);
    const bool decimal = familyOf(T) == TypeFamily::Decimal;
    setCaption(ctl::fraMaxDispLen, gZGLOB_GetLabel(decimal ? QStringLiteral("qzlmd301.maxd2")
                                                           : QStringLiteral("qzlmd301.maxd1")));
    setCaption(ctl::fraMaxInpLen, gZGLOB_GetLabel(decimal ? QStringLiteral("qzlmd301.maxi2")
                                                          : QStringLiteral("qzlmd301.maxi1")));
    setCaption(ctl::chkLinkMaxDisplLenToDomain,
               gZGLOB_GetLabel(familyOf(T) == TypeFamily::Plain ? QStringLiteral("qzlmd301.link2")
                                                                : QStringLiteral("qzlmd301.link")));
    // Step 3: the link of the maximum input length.
    if (gPROP_DataTypeRule(T).inputLinkable() && S) {
        // A segmented domain dictates the input length, so the link is forced on and both controls
        // are locked. Step 11 reads this tick to copy the domain's length, which is why the link
        // has to be settled before it.
        setEnabled(ctl::chkLinkMaxInpLenToDomain, false);
        tick(ctl::chkLinkMaxInpLenToDomain, true);
        setEnabled(ctl::txtMaxInpLen, false);
    } else if (gPROP_DataTypeRule(T).inputLinkable()) {
        setEnabled(ctl::chkLinkMaxInpLenToDomain, true);
        // A ticked link leaves the box as it was; this line just reopens it for an unlinked
        // length.
        if (!ticked(ctl::chkLinkMaxInpLenToDomain)) setEnabled(ctl::txtMaxInpLen, true);
    } else {
        setEnabled(ctl::chkLinkMaxInpLenToDomain, false);
        tick(ctl::chkLinkMaxInpLenToDomain, false);
        setEnabled(ctl::txtMaxInpLen, false);
    }
    // The current field must exist here: its record is read without a null check, as in the zoom
    // step below.
    setCaption(ctl::lblDataTypeText, gZGLOB_DomainDisplayText(fieldAt(mlCurIndex)->nDomainIndex));
    if (gPROP_DataTypeRule(T).languageUnit) {
        setEnabled(ctl::txtLangUnitExpr, true);
    } else {
        setText(ctl::txtLangUnitExpr, QString());
        setEnabled(ctl::txtLangUnitExpr, false);
    }
    setEnabled(ctl::txtStartPosOfString, familyOf(T) == TypeFamily::String);
    tick(ctl::chkSegmented, (familyOf(T) == TypeFamily::String) && S);
    // Step 8: display format and maximum display length.
    const auto linkedDisplayLength = [&](int16_t value) {
        // The tick is read when the lambda is called, so a branch that forces the link has to do
        // so before the call. Linked, the domain's value overwrites the box and locks it;
        // unlinked, the typed value stays and can be edited.
        if (ticked(ctl::chkLinkMaxDisplLenToDomain)) {
            setText(ctl::txtMaxDispLen, number(value));
            setEnabled(ctl::txtMaxDispLen, false);
        } else {
            setEnabled(ctl::txtMaxDispLen, true);
        }
    };
    // Clearing the format also steers step 12: with an empty format and a known domain the label
    // length comes straight from the domain's maximum display length, not from
    // mCalculateFieldLength.
    const auto formatNotLinkable = [&] {
        setEnabled(ctl::chkLinkDisplFormatToDomain, false);
        tick(ctl::chkLinkDisplFormatToDomain, false);
        setEnabled(ctl::txtDisplayFormat, false);
        setText(ctl::txtDisplayFormat, QString());
    };
    const auto formatLinkable = [&] {
        setEnabled(ctl::chkLinkDisplFormatToDomain, true);
        if (ticked(ctl::chkLinkDisplFormatToDomain)) {
            setEnabled(ctl::txtDisplayFormat, false);
            // Without a domain a linked format keeps its present text but is still locked.
            if (d) setText(ctl::txtDisplayFormat, d->sDisplayFormat);
        } else {
            setEnabled(ctl::txtDisplayFormat, true);
        }
        setEnabled(ctl::chkLinkMaxDisplLenToDomain, true);
    };
    if (decimal) {
        formatLinkable();
        linkedDisplayLength(d->iMaxDispLen);
    } else if (familyOf(T) == TypeFamily::String) {
        formatNotLinkable();
        if (S) {
            // For a segmented string the link is ticked before linkedDisplayLength runs, so the
            // call takes the domain's length and locks the box.
            setEnabled(ctl::chkLinkMaxDisplLenToDomain, false);
            tick(ctl::chkLinkMaxDisplLenToDomain, true);
        }
        linkedDisplayLength(d->iMaxDispLen);
    } else if (familyOf(T) == TypeFamily::Enumeration) {
        formatNotLinkable();
        // A check box has a fixed width, which gSetControlDefaults sets to 1; the length can
        // therefore be neither linked nor typed.
        if (ticked(ctl::optCheckbox)) {
            setEnabled(ctl::chkLinkMaxDisplLenToDomain, false);
            tick(ctl::chkLinkMaxDisplLenToDomain, false);
            setEnabled(ctl::txtMaxDispLen, false);
        } else {
            linkedDisplayLength(d->iMaxDispLen);
        }
    } else if (familyOf(T) == TypeFamily::Text) {
        formatNotLinkable();
        // Text takes its display length from the field itself: no link is offered and the box
        // stays open.
        setEnabled(ctl::chkLinkMaxDisplLenToDomain, false);
        tick(ctl::chkLinkMaxDisplLenToDomain, false);
        setEnabled(ctl::txtMaxDispLen, true);
    } else {
        formatLinkable();
        // The domain's display field length belongs to the domain's own format, so it is copied
        // when both links are ticked. With a format of the field's own the number is left alone
        // here; chkLinkMaxDisplLenToDomain_Click asks the server to measure that one.
        if (ticked(ctl::chkLinkMaxDisplLenToDomain)) {
            setEnabled(ctl::txtMaxDispLen, false);
            if (ticked(ctl::chkLinkDisplFormatToDomain) && d)
                setText(ctl::txtMaxDispLen, number(d->nDisplayFieldLength));
        } else {
            setEnabled(ctl::txtMaxDispLen, true);
        }
    }
    // Step 9: display height.
    if (familyOf(T) == TypeFamily::Text) {
        setEnabled(ctl::txtDispHeight, true);
        // mEnableFields sets this box too, from domain presence and field type, so whichever of
        // the two methods runs last decides its state.
        setEnabled(ctl::txtMinInpLength, false);
    } else {
        // Fields of the other families are one line high, whatever was entered before.
        setText(ctl::txtDispHeight, QStringLiteral("1"));
        setEnabled(ctl::txtDispHeight, false);
    }
    // Check boxes and option sets have a fixed label position, the entry with value 1; for a list
    // box the position remains a choice.
    if (familyOf(T) == TypeFamily::Enumeration && (ticked(ctl::optCheckbox) || ticked(ctl::optOptionset))) {
        const props::ControlId position = ctl::cboLabelPosition;
        msSetEnum(position, 1);
        setEnabled(ctl::cboLabelPosition, false);
    }
    // Step 11: maximum input length.
    if (ticked(ctl::chkLinkMaxInpLenToDomain)) {
        // A linked length is copied as it is. An unlinked one is cut to the domain's maximum where
        // the data type asks for it: with a domain maximum of 30, a typed 40 becomes 30 and a
        // typed 20 stays. A 0 is left at 0.
        if (d) setText(ctl::txtMaxInpLen, number(d->iMaxInpLen));
    } else if (gPROP_DataTypeRule(T).inputCappedByDomain && mVAL_lValue(text(ctl::txtMaxInpLen)) != 0 && d) {
        setText(ctl::txtMaxInpLen,
                number(std::min<int>(mVAL_lValue(text(ctl::txtMaxInpLen)), d->iMaxInpLen)));
    }
    // Step 12: the multi-occurrence label length follows the field length.
    if (ticked(ctl::chkLinkLabLenToDispLen)) {
        // Three cases give the length. A format, or a domain name that yields no domain values,
        // goes through mCalculateFieldLength, which returns the field's own length in the second
        // case. Otherwise a known domain gives its maximum display length. With neither, the
        // length is 0.
        const bool named = !text(ctl::txtDomainPackage).trimmed().isEmpty();
        int n = 0;
        if (!text(ctl::txtDisplayFormat).trimmed().isEmpty() || (named && !d))
            n = mCalculateFieldLength();
        else if (d)
            n = d->iMaxDispLen;
        // Numbers are compared, not texts, and an unchanged length is neither written nor
        // validated again.
        if (mVAL_lValue(text(ctl::txtLabelLengthMO)) != n) {
            setText(ctl::txtLabelLengthMO, number(n));
            gVAL_ValidateControl(*this, ctl::txtLabelLengthMO, ValidationLevel::OwnRule, QString());
        }
    }
    // Step 13: enumeration options.
    if (familyOf(T) == TypeFamily::Enumeration) {
        // A check box can show two states, so it is offered for domains with exactly two
        // constants.
        setEnabled(ctl::optCheckbox, d->nNrOfConstants == 2);
        setEnabled(ctl::optListbox, true);
        setEnabled(ctl::optOptionset, true);
        if (ticked(ctl::optCheckbox)) {
            setEnabled(ctl::cboYesValue, true);
        } else {
            setEnabled(ctl::cboYesValue, false);
            c_.clearItems(ctl::cboYesValue);
        }
        // For enumerations the list takes the place of the default's text box in the tab order.
        // The text box still holds the value: cboDefaultValue_Click writes the name of the chosen
        // constant into it.
        setVisible(ctl::cboDefaultValue, true);
        c_.setTabStop(ctl::txtDefaultValue, false);
    } else {
        for (const props::ControlId& name :
             {ctl::optCheckbox, ctl::optListbox, ctl::optOptionset, ctl::cboYesValue})
            setEnabled(name, false);
        c_.clearItems(ctl::cboYesValue);
        setVisible(ctl::cboDefaultValue, false);
        c_.setTabStop(ctl::txtDefaultValue, true);
    }
    // These enabled states are more than looks: mlControlType reads them to decide which group of
    // options counts.
    for (const props::ControlId& name : {ctl::optStrNormal, ctl::optStrList, ctl::optStrCombo})
        setEnabled(name, familyOf(T) == TypeFamily::String && !S);
    // Step 15: data alignment.
    if (!gPROP_DataTypeRule(T).dataAlignment) {
        setEnabled(ctl::cboDataAli, false);
        c_.clearItems(ctl::cboDataAli);
    } else {
        setEnabled(ctl::cboDataAli, true);
        // The list is filled and preset to value 2 just when it is empty, so an alignment chosen
        // earlier survives further calls. Clearing it in the other branch is what brings the
        // preset back after a change of data type.
        if (c_.itemCount(ctl::cboDataAli) == 0) {
            mFillDataAlignment();
            msSetEnum(ctl::cboDataAli, 2);
        }
    }
    // Step 16: zoom inputs.
    if (familyOf(T) == TypeFamily::Enumeration) {
        for (const props::ControlId& name :
             {ctl::cboFieldZoom, ctl::txtZoomInd, ctl::txtSearchDesc, ctl::cmdZoomSearchDesc})
            setEnabled(name, false);
    } else {
        setEnabled(ctl::cboFieldZoom, true);
        setEnabled(ctl::txtZoomInd, true);
        const FieldDefinition* f = fieldAt(mlCurIndex);
        // The search description needs a table field that refers to another table. If its domain
        // is segmented, a search field must be recorded as well.
        const bool search = (!f->sSearchField.isEmpty() || !S) && mbCurrentIsTableField && mbCurrentTableRef;
        setEnabled(ctl::txtSearchDesc, search);
        setEnabled(ctl::cmdZoomSearchDesc, search);
    }
}

// Locks and opens the inputs for a field with or without a domain. Unlike mSetDomainData it looks
// up the domain by the name typed in the boxes, so it also fits a name that has just been changed.
// Pass false for a field that is a label alone.
void frm_Properties::mEnableFields(bool bDomainPresent) {
    const int data = miGetItemData(ctl::cboFieldType);
    // Without a valid selection the name stays empty, which counts as an input type.
    const QString typeName =
        data >= 0 && data < int(gaFieldTypes.size()) ? gaFieldTypes[size_t(data)].sName : QString();
    const bool input = !isDisplayType(typeName);
    setEnabled(ctl::chkMandatoryInput, !(mbCurrentIsTableField && mbCurrentTableMandatory));
    setEnabled(ctl::txtMessage, input);
    for (const props::ControlId& name : {ctl::cboFieldType, ctl::txtElement, ctl::chkMultiCurrency})
        setEnabled(name, bDomainPresent);
    // The domain of a table field cannot be changed here; its three controls stay locked even when
    // a domain is present.
    for (const props::ControlId& name : {ctl::txtDomainPackage, ctl::txtDomainCode, ctl::cmdDomainZoom})
        setEnabled(name, bDomainPresent && !mbCurrentIsTableField);
    if (bDomainPresent) {
        // A domain is looked up by a complete name only: a half-typed one is no domain yet.
        const bool named =
            !text(ctl::txtDomainPackage).trimmed().isEmpty() && !text(ctl::txtDomainCode).trimmed().isEmpty();
        // Package and code are joined untrimmed to form the lookup name. Index 0 stands for no
        // domain, which leaves the data type at 0 and the field unsegmented.
        const int16_t index =
            named ? gCALV_lFindOrAddDomain(text(ctl::txtDomainPackage) + text(ctl::txtDomainCode)) : 0;
        const DomainDefinition* d = domainGivingValuesAt(index);
        const int T = d ? d->lDataType : 0;
        const bool S = d && d->bSegmented;
        setEnabled(ctl::txtDispHeight, familyOf(T) == TypeFamily::Text);
        if (familyOf(T) == TypeFamily::Enumeration) {
            for (const props::ControlId& name :
                 {ctl::cboFieldZoom, ctl::txtZoomInd, ctl::txtSearchDesc, ctl::cmdZoomSearchDesc})
                setEnabled(name, false);
            // With any other number of constants there is no yes value to choose, so the list is
            // emptied as well as locked.
            const bool two = d->nNrOfConstants == 2;
            setEnabled(ctl::optCheckbox, two);
            setEnabled(ctl::cboYesValue, two);
            if (!two) c_.clearItems(ctl::cboYesValue);
            setEnabled(ctl::optListbox, true);
            setEnabled(ctl::optOptionset, true);
            // Anything but a list box falls back to the fixed label position, as in
            // mSetDomainData.
            if (!ticked(ctl::optListbox)) msSetEnum(ctl::cboLabelPosition, 1);
        } else {
            setEnabled(ctl::cboFieldZoom, true);
            setEnabled(ctl::txtZoomInd, true);
            const FieldDefinition* f = fieldAt(mlCurIndex);
            // Same rule as in step 16 of mSetDomainData, but here a missing field record is
            // allowed and switches the search off.
            const bool search =
                f && (!f->sSearchField.isEmpty() || !S) && mbCurrentIsTableField && mbCurrentTableRef;
            setEnabled(ctl::txtSearchDesc, search);
            setEnabled(ctl::cmdZoomSearchDesc, search);
            for (const props::ControlId& name :
                 {ctl::optCheckbox, ctl::optListbox, ctl::optOptionset, ctl::cboYesValue})
                setEnabled(name, false);
            c_.clearItems(ctl::cboYesValue);
        }
        for (const props::ControlId& name : {ctl::optStrNormal, ctl::optStrList, ctl::optStrCombo})
            setEnabled(name, familyOf(T) == TypeFamily::String && !S);
        // A position makes sense once there is a label code. An enumeration must be shown as a
        // list box too, since its other controls have a fixed position.
        setEnabled(ctl::cboLabelPosition,
                   !text(ctl::txtLabelCode).isEmpty() &&
                       (familyOf(T) != TypeFamily::Enumeration || ticked(ctl::optListbox)));
    } else {
        // With both option groups locked, mlControlType falls through to its last line and reports
        // 5 or 0.
        for (const props::ControlId& name :
             {ctl::optStrNormal, ctl::optStrList, ctl::optStrCombo, ctl::optCheckbox, ctl::optListbox,
              ctl::optOptionset, ctl::cboYesValue, ctl::cboFieldZoom, ctl::txtZoomInd, ctl::txtSearchDesc,
              ctl::cmdZoomSearchDesc})
            setEnabled(name, false);
        c_.clearItems(ctl::cboYesValue);
        setEnabled(ctl::cboLabelPosition, !text(ctl::txtLabelCode).isEmpty());
    }
    setEnabled(ctl::chkDefault, bDomainPresent && input);
    setEnabled(ctl::txtDefaultValue, bDomainPresent && input && ticked(ctl::chkDefault));
    // Reads back the state set on the line above, so the list follows the text box and these two
    // lines cannot be swapped.
    setEnabled(ctl::cboDefaultValue, enabled(ctl::txtDefaultValue));
    setEnabled(ctl::txtMinInpLength, bDomainPresent && input);
    // From here on domain presence and the ticks decide, not the data type. The stricter limits
    // that mSetDomainData sets per family hold only if it runs after this method.
    setEnabled(ctl::chkLinkMaxDisplLenToDomain, bDomainPresent);
    setEnabled(ctl::txtMaxDispLen, bDomainPresent && !ticked(ctl::chkLinkMaxDisplLenToDomain));
    setEnabled(ctl::chkLinkDisplFormatToDomain, bDomainPresent);
    setEnabled(ctl::txtDisplayFormat, bDomainPresent && !ticked(ctl::chkLinkDisplFormatToDomain));
}

// Brings the inputs in line with the kind of field the current one has become. A table field gets
// its domain from the table and must have a control; any other field may choose its domain or be a
// label alone.
void frm_Properties::mCheckOldField() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (mbCurrentIsTableField) {
        tick(ctl::chkNoControl, false);
        setEnabled(ctl::chkNoControl, false);
        mEnableFields(true);
        for (const props::ControlId& name : {ctl::txtDomainCode, ctl::txtDomainPackage, ctl::cmdDomainZoom})
            setEnabled(name, false);
        // Comes after mEnableFields on purpose: it replaces the state set there with the one from
        // the field's own record.
        setEnabled(ctl::chkMandatoryInput, !(f && f->bTableMandatory));
    } else {
        setEnabled(ctl::chkNoControl, true);
        if (f) f->sTableDefault.clear();
        setEnabled(ctl::chkMandatoryInput, true);
        // Properties are reset when the field was something else before, such as a table field. A
        // field that already was a plain field or a label keeps its domain. The test needs the old
        // node type, so it has to come before the assignment at the end.
        if (msNodeType != QLatin1String("ntfield") && msNodeType != QLatin1String("label"))
            mResetDomainProps();
        mEnableFields(!ticked(ctl::chkNoControl));
        msNewNodeType = ticked(ctl::chkNoControl) ? QStringLiteral("label") : QStringLiteral("ntfield");
    }
    // In the table field case msNewNodeType is taken over as the caller left it.
    msNodeType = msNewNodeType;
}

// Empties the domain and what depends on it, and ticks the three links to the domain, so that the
// next domain chosen brings its own format and lengths. The remembered package and code are
// cleared together with the boxes.
void frm_Properties::mResetDomainProps() {
    setText(ctl::txtDomainPackage, QString());
    setText(ctl::txtDomainCode, QString());
    msPrevDomainPackage.clear();
    msPrevDomainCode.clear();
    setCaption(ctl::lblDataTypeText, QString());
    tick(ctl::chkDefault, false);
    setText(ctl::txtDefaultValue, QString());
    setEnabled(ctl::txtDefaultValue, false);
    setEnabled(ctl::cboDefaultValue, false);
    setCaption(ctl::lblTableDefaultVal, QString());
    setText(ctl::txtMinInpLength, QStringLiteral("0"));
    tick(ctl::chkLinkDisplFormatToDomain, true);
    setText(ctl::txtDisplayFormat, QString());
    tick(ctl::chkLinkMaxDisplLenToDomain, true);
    setText(ctl::txtMaxDispLen, QStringLiteral("0"));
    tick(ctl::chkLinkMaxInpLenToDomain, true);
    setText(ctl::txtMaxInpLen, QStringLiteral("0"));
    // Has to come last: the length is calculated from the domain, format and length boxes that are
    // cleared above.
    linkMultiOccLabelLength();
}

// Ticking turns the field into a label alone, without domain or control; unticking leaves the
// rebuilding to mCheckOldField. The label positions are adjusted first in both cases.
void frm_Properties::chkNoControl_Click() {
    mSetLabelAlignEnum();
    if (ticked(ctl::chkNoControl)) {
        // A table field cannot stay one without a control, so it gets a fixed name and becomes a
        // plain field. Both node types are set, so a later mCheckOldField does not take it for a
        // former table field and reset it again.
        if (msNewNodeType == QLatin1String("tablefield")) {
            setText(ctl::txtFieldName, QStringLiteral("label.only"));
            msNewNodeType = msNodeType = QStringLiteral("ntfield");
        }
        mResetDomainProps();
        // The boxes are empty by now; the record has to let go of its domain as well, or the field
        // would still point to it.
        if (FieldDefinition* f = fieldAt(mlCurIndex)) f->nDomainIndex = 0;
        mEnableFields(false);
        for (const props::ControlId& name :
             {ctl::chkLinkLabLenToDispLen, ctl::txtLabelLengthMO, ctl::txtLabelHeightMO})
            setEnabled(name, false);
        return;
    }
    mCheckOldField();
    // In a one-view form the label inputs for multiple occurrences are left as they are.
    if (!gZGLOB_IsOneViewForm()) {
        setEnabled(ctl::chkLinkLabLenToDispLen, true);
        setEnabled(ctl::txtLabelLengthMO, !ticked(ctl::chkLinkLabLenToDispLen));
        setEnabled(ctl::txtLabelHeightMO, true);
    }
}

// A label alone has one position fewer to choose from. mbLabelPosReduced remembers whether that
// entry is gone, so repeated calls neither remove a second one nor add it twice.
void frm_Properties::mSetLabelAlignEnum() {
    const props::ControlId list = ctl::cboLabelPosition;
    if (!ticked(ctl::chkNoControl) && mbLabelPosReduced) {
        // The item removed at list position 2 and entry 3 of gaLabelPositions have to be the same
        // choice, or unticking would bring back another one than ticking took out.
        if (gaLabelPositions.size() > 3)
            c_.addItem(list, gaLabelPositions[3].sDescription, gaLabelPositions[3].lValue);
        mbLabelPosReduced = false;
    }
    if (ticked(ctl::chkNoControl) && !mbLabelPosReduced) {
        c_.removeItem(list, 2);
        mbLabelPosReduced = true;
    }
}

// The enabled group decides first, the ticked option second, so a tick left in a locked group is
// ignored. In an enabled group without a match the result is 3 for enumerations and 6 for strings.
// Example: a string field with optStrCombo ticked gives 8. The enabled states must be up to date
// before the call.
int32_t frm_Properties::mlControlType() const {
    if (enabled(ctl::optCheckbox) || enabled(ctl::optListbox) || enabled(ctl::optOptionset)) {
        if (ticked(ctl::optCheckbox)) return 1;
        if (ticked(ctl::optListbox)) return 2;
        return 3;
    }
    if (enabled(ctl::optStrNormal) || enabled(ctl::optStrList) || enabled(ctl::optStrCombo)) {
        if (ticked(ctl::optStrList)) return 7;
        if (ticked(ctl::optStrCombo)) return 8;
        return 6;
    }
    return ticked(ctl::chkNoControl) ? 5 : 0;
}

// --- domain defaults and enumeration controls ----------------------------------------------------

void frm_Properties::gSetDomainDefaults() {
    // Mostly sets links, not values: mSetDomainData copies the domain's numbers and format for the
    // ticked ones. Without a domain the data type is 0.
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    if (familyOf(T) == TypeFamily::Plain) {
        tick(ctl::chkLinkMaxDisplLenToDomain, true);
        tick(ctl::chkLinkDisplFormatToDomain, true);
    } else if (familyOf(T) == TypeFamily::Decimal) {
        tick(ctl::chkLinkMaxDisplLenToDomain, true);
        tick(ctl::chkLinkDisplFormatToDomain, true);
        tick(ctl::chkLinkMaxInpLenToDomain, true);
    } else if (familyOf(T) == TypeFamily::String) {
        tick(ctl::chkLinkMaxDisplLenToDomain, true);
        tick(ctl::chkLinkMaxInpLenToDomain, true);
    } else if (familyOf(T) == TypeFamily::Text) {
        // Text has no link for its display length, so the domain's number is copied once as a
        // starting value, with a height of 5 lines.
        setText(ctl::txtMaxDispLen, number(d->iMaxDispLen));
        setText(ctl::txtDispHeight, QStringLiteral("5"));
    } else if (familyOf(T) == TypeFamily::Enumeration) {
        setText(ctl::txtMaxDispLen, number(d->iMaxDispLen));
        if (ticked(ctl::chkDefault))
            mFillDefaultValue(fieldAt(mlCurIndex)->nDomainIndex);
        else
            c_.clearItems(ctl::cboDefaultValue);
        // A default left from the previous domain would name a constant the new one may not have.
        setText(ctl::txtDefaultValue, QString());
        if (d->bIsCheckBox) {
            setValue(ctl::optCheckbox, 1);
            // The state is recorded next to the option, so a later optionClick with the same state
            // returns at once. That is why the control defaults are set by a direct call below.
            miControlTypeState = 1;
        } else {
            setValue(ctl::optListbox, 1);
            miControlTypeState = 2;
        }
        gSetControlDefaults();
    }
}

// Adjusts length, yes value, label position and automatic enabling to the ticked enumeration
// control. It reads the options themselves, so the new one must be ticked before the call.
void frm_Properties::gSetControlDefaults() {
    const DomainDefinition* d = shownDomain();
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (ticked(ctl::optCheckbox)) {
        setText(ctl::txtMaxDispLen, QStringLiteral("1"));
        setEnabled(ctl::chkLinkMaxDisplLenToDomain, false);
        setEnabled(ctl::txtMaxDispLen, false);
        setEnabled(ctl::cboYesValue, true);
        // The list must be filled before the yes value is selected. msSetEnum returns the text of
        // the item it settled on, which is the first one if the domain's yes value has no
        // description.
        mFillYesValue(f ? f->nDomainIndex : 0);
        const props::ControlId yes = ctl::cboYesValue;
        c_.setText(yes, msSetEnum(yes, d ? d->nYesValue : 0));
        setEnabled(ctl::chkAutoEnable, false);
        setEnabled(ctl::cboLabelPosition, false);
        msSetEnum(ctl::cboLabelPosition, 1);
        return;
    }
    // A length of 1 or less is what a check box leaves behind. After a change to a list box with a
    // domain length of 12 it becomes 12, while a length of 20 entered earlier stays.
    if (mVAL_lValue(text(ctl::txtMaxDispLen)) <= 1 && d) setText(ctl::txtMaxDispLen, number(d->iMaxDispLen));
    setEnabled(ctl::txtMaxDispLen, !ticked(ctl::chkLinkMaxDisplLenToDomain));
    setEnabled(ctl::chkLinkMaxDisplLenToDomain, true);
    setEnabled(ctl::cboYesValue, false);
    c_.clearItems(ctl::cboYesValue);
    if (ticked(ctl::optListbox)) {
        setEnabled(ctl::chkAutoEnable, false);
        setEnabled(ctl::cboLabelPosition, !text(ctl::txtLabelCode).isEmpty());
        return;
    }
    // Automatic enabling is open to an option set whose node has children in the tree; the two
    // other controls lock it.
    setEnabled(ctl::chkAutoEnable, tree().childCount(shownNode()) > 0);
    setEnabled(ctl::cboLabelPosition, false);
    msSetEnum(ctl::cboLabelPosition, 1);
}

// Clicking the option that is already active must not reset a length or yes value entered since,
// so the defaults are applied on a change alone.
void frm_Properties::optionClick(int state) {
    if (miControlTypeState == state) return;
    gSetControlDefaults();
    miControlTypeState = state;
}

// Steps through the list until an item's data equals the value, and returns that item's text. With
// data 1, 2, 3 and value 3 it stops at index 2; with value 9 it reaches the end and goes back to
// the first item. The caller cannot tell this fallback from a match by the result.
QString frm_Properties::msSetEnum(const props::ControlId& rcCtrl, int32_t lValue) {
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

// Slot 0 is skipped and constants without a description are left out, so an item's position can
// differ from its number: with 1 and 3 described, positions 0 and 1 carry data 1 and 3. Select by
// data through msSetEnum, not by position. An unknown domain leaves the list empty.
void fillConstants(props::PropertyControls& c, const props::ControlId& list, int lIndex) {
    c.clearItems(list);
    const DomainDefinition* d = domainAt(lIndex);
    if (!d) return;
    for (int i = 1; i < kMaxEnumConstants; ++i)
        if (!d->asConstantDesc[size_t(i)].isEmpty()) c.addItem(list, d->asConstantDesc[size_t(i)], i);
}

}  // namespace

// One failed read is remembered, and later calls return without asking the server again while the
// mark is set.
void frm_Properties::readUnreadDomains() {
    if (domainReadFailed_) return;
    // The constants are read even after a failed domain read: they come in a call of their own.
    const DesignRead domains = gCALV_FillDomains();
    const DesignRead constants = gCALV_FillEnumSets();
    domainReadFailed_ = domains == DesignRead::Failed || constants == DesignRead::Failed;
}

void frm_Properties::mFillYesValue(int lIndex) {
    fillConstants(c_, ctl::cboYesValue, lIndex);
}

void frm_Properties::mFillDefaultValue(int lIndex) {
    fillConstants(c_, ctl::cboDefaultValue, lIndex);
}

void frm_Properties::mFillLinkedValue(int lIndex) {
    fillConstants(c_, ctl::cboLinkedValue, lIndex);
}

void frm_Properties::cboDefaultValue_Click() {
    const DomainDefinition* d = shownDomain();
    // The list shows descriptions while the field stores names; the constant's number leads from
    // one to the other.
    const int16_t constant = miGetEnumIndexByDesc(text(ctl::cboDefaultValue));
    setText(ctl::txtDefaultValue, d ? d->asConstantName[size_t(constant)] : QString());
}

void frm_Properties::chkDefault_Click() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (ticked(ctl::chkDefault)) {
        setEnabled(ctl::txtDefaultValue, true);
        // The rest of a stored field is read when its default is first needed, once per field. The
        // input expression and the synchronisation tick come with it, so their controls are
        // refreshed here.
        if (f && f->bInDatabase && !f->bTable302Loaded) {
            gDD_LoadTable302(mlCurIndex);
            f->bTable302Loaded = true;
            setText(ctl::txtInpRefExpr, f->sInpRefExpr);
            tick(ctl::chkSyncField, f->bSyncField);
        }
    } else {
        setText(ctl::txtDefaultValue, QString());
        setEnabled(ctl::txtDefaultValue, false);
    }
    setEnabled(ctl::cboDefaultValue, enabled(ctl::txtDefaultValue));
    // The list of constants concerns this data type alone; others use the text box.
    if (shownDataType() != 7) return;
    if (ticked(ctl::chkDefault)) {
        mFillDefaultValue(f ? f->nDomainIndex : 0);
        // Selects constant 1, or the first one listed if 1 has no description.
        msSetEnum(ctl::cboDefaultValue, 1);
    } else {
        c_.clearItems(ctl::cboDefaultValue);
    }
}

// Element -1 marks a multi-currency field. Unticking goes back to 1, not to the number entered
// before. The lost-focus handler is called by hand because the text was changed by code, and it
// has to react as it does to typed input.
void frm_Properties::chkMultiCurrency_Click() {
    const bool multi = ticked(ctl::chkMultiCurrency);
    setText(ctl::txtElement, multi ? QStringLiteral("-1") : QStringLiteral("1"));
    setEnabled(ctl::txtElement, !multi);
    onLostFocus(ctl::txtElement, c_.activeControl());
}

// --- field length and link boxes ------------------------------------------------------------------

void frm_Properties::tellFormatLengthUnknown(const QString& format, const QString& whatStays) {
    // Call it straight after the failed request, since the reason shown is that of the last server
    // answer. The second argument completes the sentence "is not known, and ...".
    platform::dialogs().messageBox(
        QStringLiteral("The server failed zarn.format (") + gZINT_AnswerText(gZINT_LastAnswer()) +
            QStringLiteral("): the length of display format \"") + format.trimmed() +
            QStringLiteral("\" is not known, and ") + whatStays +
            QStringLiteral(". Try again once the server answers."),
        platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

// Gives the length the field takes on screen, from the lengths and format shown in the boxes. It
// may ask the server and show a message, so it is no cheap getter.
int16_t frm_Properties::mCalculateFieldLength() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    const int16_t own = f ? f->iFieldLength : 0;
    const DomainDefinition* d = shownDomain();
    // A field whose domain gives no values keeps its own length: nothing is worked out from such a domain.
    if (!d && !text(ctl::txtDomainPackage).trimmed().isEmpty()) return own;
    const int T = d ? d->lDataType : 0;
    const int D = mVAL_lValue(text(ctl::txtMaxDispLen));
    const int I = mVAL_lValue(text(ctl::txtMaxInpLen));
    const QString F = text(ctl::txtDisplayFormat);
    const bool decimal = familyOf(T) == TypeFamily::Decimal;
    int L = D;
    // A decimal adds both lengths plus one: 5 and 2 give 8. A display length of 0 counts as 1, so
    // 0 and 2 give 4. With an input length of 0 nothing is added.
    if (decimal && D == 0) L = 1;
    if (decimal && I != 0) L = L + I + 1;
    qint64 result = L;
    if (!F.trimmed().isEmpty()) {
        std::optional<FormatLengthAsk> ask;
        // A format of the field's own is measured together with the typed lengths; a linked one is
        // measured with zeros. Linked strings and enumerations need no request, as the domain
        // holds their length. In other cases the sum above stands.
        if (!ticked(ctl::chkLinkDisplFormatToDomain))
            ask = FormatLengthAsk{T, F.trimmed(), D, I};
        else if (gPROP_DataTypeRule(T).hasFormat())
            ask = FormatLengthAsk{T, F.trimmed(), 0, 0};
        else if (familyOf(T) == TypeFamily::String || familyOf(T) == TypeFamily::Enumeration)
            result = d->nDisplayFieldLength;
        if (ask) {
            // A length the server could not give is asked and told once per showing: the field keeps its
            // own, nothing takes a length of 0 from the failure, and the save asks again.
            if (formatLengthFailed_ == ask) return own;
            const std::optional<int32_t> length =
                gEXT_AskFormatValue(ask->type, ask->format, ask->maxDisp, ask->maxInp);
            if (!length) {
                formatLengthFailed_ = ask;
                tellFormatLengthUnknown(F, QStringLiteral("the field keeps its length of ") + number(own));
                return own;
            }
            result = *length;
        }
    }
    // Keeps the result within the 16-bit field: 40000 becomes 32767 instead of wrapping to a
    // negative length.
    return int16_t(
        std::clamp<qint64>(result, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Call it after any change to a length or format that feeds the calculation. It does nothing while
// the link is off or the number is unchanged.
void frm_Properties::linkMultiOccLabelLength() {
    if (!ticked(ctl::chkLinkLabLenToDispLen)) return;
    const int n = mCalculateFieldLength();
    if (mVAL_lValue(text(ctl::txtLabelLengthMO)) == n) return;
    setText(ctl::txtLabelLengthMO, number(n));
    gVAL_ValidateControl(*this, ctl::txtLabelLengthMO, ValidationLevel::OwnRule, QString());
}

// A box linked to a domain that gives no values keeps what it shows: nothing is taken from such a domain.
void frm_Properties::chkLinkDisplFormatToDomain_Click() {
    setEnabled(ctl::txtDisplayFormat, !ticked(ctl::chkLinkDisplFormatToDomain));
    if (!ticked(ctl::chkLinkDisplFormatToDomain)) return;
    const DomainDefinition* d = shownDomain();
    if (d) setText(ctl::txtDisplayFormat, d->sDisplayFormat);
    // The copied format passes the same check as one typed by hand; an empty one has nothing to
    // check.
    if (!text(ctl::txtDisplayFormat).trimmed().isEmpty())
        mbValidate_OnLostFocus(ctl::txtDisplayFormat, ValidationLevel::OwnRule, QString());
}

void frm_Properties::chkLinkMaxDisplLenToDomain_Click() {
    setEnabled(ctl::txtMaxDispLen, !ticked(ctl::chkLinkMaxDisplLenToDomain));
    if (!ticked(ctl::chkLinkMaxDisplLenToDomain)) return;
    const DomainDefinition* d = shownDomain();
    const int T = d ? d->lDataType : 0;
    if (familyOf(T) == TypeFamily::Plain) {
        const QString format = text(ctl::txtDisplayFormat);
        // For this family the length depends on the format now in the box, which may be the
        // field's own, so the server measures it instead of the domain's number being copied.
        const std::optional<int32_t> length = gEXT_AskFormatValue(T, format, 0, 0);
        if (!length) {
            // Marks the shown length as not measured until a later request succeeds. The early
            // return also keeps the label length from following a number that does not belong to
            // the format.
            mbDisplayLengthUnmeasured = true;
            tellFormatLengthUnknown(format, QStringLiteral("the maximum display length stays ") +
                                                text(ctl::txtMaxDispLen).trimmed());
            return;
        }
        setText(ctl::txtMaxDispLen, number(*length));
        mbDisplayLengthUnmeasured = false;
    } else if (d) {
        setText(ctl::txtMaxDispLen, number(d->iMaxDispLen));
    }
    linkMultiOccLabelLength();
}

void frm_Properties::chkLinkMaxInpLenToDomain_Click() {
    setEnabled(ctl::txtMaxInpLen, !ticked(ctl::chkLinkMaxInpLenToDomain));
    if (!ticked(ctl::chkLinkMaxInpLenToDomain)) return;
    if (const DomainDefinition* d = shownDomain()) setText(ctl::txtMaxInpLen, number(d->iMaxInpLen));
    // The input length is part of a decimal's total, so the label length has to follow: with a
    // display length of 5, going from 2 to 4 moves it from 8 to 10 when no format is set.
    linkMultiOccLabelLength();
}

void frm_Properties::chkLinkLabLenToDispLen_Click() {
    if (!ticked(ctl::chkLinkLabLenToDispLen)) {
        setEnabled(ctl::txtLabelLengthMO, true);
        return;
    }
    setText(ctl::txtLabelLengthMO, number(mCalculateFieldLength()));
    // The box is locked only if the calculated length passes validation; a rejected one stays open
    // for correction.
    if (gVAL_ValidateControl(*this, ctl::txtLabelLengthMO, ValidationLevel::OwnRule, QString()))
        setEnabled(ctl::txtLabelLengthMO, false);
}

// Finds the table that the current table field refers to. The three output arguments are written
// just before returning true; on false they keep what the caller put in.
bool frm_Properties::msGetRefTable(QString& sPack, QString& sMod, QString& sTableNr) {
    const QString name = text(ctl::txtFieldName);
    if (!mbCurrentIsTableField || !mbCurrentTableRef) return false;
    if (!host_.loadTableFields()) return false;
    const int dot = name.indexOf(QLatin1Char('.'));
    // The part after the first dot is the field name within the table: "tab.item" gives "item". A
    // name without a dot is used whole.
    const QString field = dot < 0 ? name : name.mid(dot + 1);
    // Entries count from 1, and the array size is checked along with the count.
    for (int i = 1; i <= giNrOfTableFields && i < int(gaTableFields.size()); ++i) {
        const TableFieldDefinition& t = gaTableFields[size_t(i)];
        if (t.sFieldName != field) continue;
        // The first entry with the name decides: without a package it refers to no table, and the
        // search does not go on.
        if (t.sRefPackage.trimmed().isEmpty()) return false;
        sPack = t.sRefPackage;
        sMod = t.sRefModule;
        sTableNr = t.sRefTableNumber;
        return true;
    }
    return false;
}
