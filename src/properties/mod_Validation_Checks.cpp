// The checks of single inputs of the property window: field identity, domain, lengths, format,
// expressions, references, zoom, group columns, and the label codes, sizes, searches and position.
#include "properties/mod_Validation_Checks.h"

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "properties/DataTypeRules.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"

namespace {

constexpr int kOkWarning = 48;

void warn(int kind, int number, const QString& a1 = {}, const QString& a2 = {}, const QString& a3 = {}) {
    gGLOB_ShowMessage(kind, number, kOkWarning, a1, a2, a3);
}

QString text(frm_Properties& w, const char* name) {
    return w.controls().text(QLatin1String(name));
}
void setText(frm_Properties& w, const char* name, const QString& t) {
    w.controls().setText(QLatin1String(name), t);
}
bool ticked(frm_Properties& w, const char* name) {
    return w.controls().ticked(QLatin1String(name));
}
bool enabled(frm_Properties& w, const char* name) {
    return w.controls().enabled(QLatin1String(name));
}
int value(frm_Properties& w, const char* name) {
    return mVAL_lValue(text(w, name));
}

const FieldDefinition* shownField(frm_Properties& w) {
    return fieldAt(w.mlCurIndex);
}
const DomainDefinition* shownDomain(frm_Properties& w) {
    const FieldDefinition* f = shownField(w);
    return f ? domainAt(f->nDomainIndex) : nullptr;
}
int dataType(frm_Properties& w) {
    const DomainDefinition* d = shownDomain(w);
    return d ? d->lDataType : 0;
}

// Data types that have no field of their own (8 and 14): refused with the type's description.
bool refusedDataType(frm_Properties& w) {
    const int type = dataType(w);
    if (type != 8 && type != 14) return false;
    warn(2, 28, shownDomain(w)->sDataTypeDesc);
    return true;
}

// The description of a label code at one size; empty when there is none (length 0 asks nothing).
QString labelDescription(const QString& code, int length, int height) {
    QString description;
    int16_t l = int16_t(std::clamp(length, 0, 32767));
    int16_t h = int16_t(std::clamp(height, 0, 32767));
    if (gEXT_GetLabel(gsPackage, mVAL_PaddedLabelCode(code), gsFormKeyLanguage, description, l, h, 0, 1) != 0)
        return QString();
    return description.trimmed();
}

}  // namespace

QString mVAL_PaddedLabelCode(const QString& code) {
    return code.leftJustified(gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("clab")),
                              QLatin1Char(' '));
}

// --- field identity ------------------------------------------------------------------------------

bool mVAL_CheckFieldName(frm_Properties& w, const QString&) {
    const QString name = text(w, "txtFieldName").toLower();
    setText(w, "txtFieldName", name);
    bool result = mVAL_bIsAscii(name);
    if (result && name != msPrevFieldName) {
        w.mbCurrentIsTableField = false;
        if (mVAL_bHasTableFieldForm(name)) {
            if (mVAL_bTableFieldExists(name)) {
                w.mbGetTableFieldData(name);
                w.gSetDomainDefaults();
                if (refusedDataType(w)) result = false;
            } else {
                warn(2, 27, name);
                w.mResetDomainProps();
                w.mEnableFields(false);
                result = false;
            }
        }
        w.mCheckOldField();
        w.controls().setValue(QStringLiteral("chkLinkLabLenToDispLen"), 1);
        w.mSetDomainData();
        w.mEnableFields(!ticked(w, "chkNoControl"));
    }
    for (int k = 1; k <= 6; ++k) {
        w.controls().setCaption(QStringLiteral("lblFieldNameText(%1)").arg(k), name);
        w.controls().setCaption(QStringLiteral("lblElementText(%1)").arg(k), text(w, "txtElement"));
    }
    // Remembered even when refused: leaving the box again with the same name accepts it.
    msPrevFieldName = name;
    return result;
}

bool mVAL_CheckFieldNamePict(frm_Properties& w, const QString&) {
    const QString name = text(w, "txtFieldNamePict").toLower();
    setText(w, "txtFieldNamePict", name);
    bool result = mVAL_bIsAscii(name);
    if (result && name != msPrevFieldNamePict && mVAL_bHasTableFieldForm(name)) {
        warn(2, mVAL_bTableFieldExists(name) ? 33 : 27, name);
        result = false;
    }
    msPrevFieldNamePict = name;
    return result;
}

bool mVAL_CheckElement(frm_Properties& w, const QString&) {
    const int element = mVAL_lValue(text(w, "txtElement").trimmed());
    if (element >= 1 && element <= 999) return true;
    warn(2, 20);
    return false;
}

bool mVAL_CheckDomain(frm_Properties& w, const QString&) {
    const QString package = text(w, "txtDomainPackage");
    const QString code = text(w, "txtDomainCode");
    if (package.isEmpty() || code.isEmpty()) return true;
    if (package != msPrevDomainPackage || code != msPrevDomainCode) {
        if (!mVAL_bObjectExists(w, QStringLiteral("txtDomainCode"))) {
            warn(3, 6);
            return false;
        }
        gCALV_iRefreshDomainIndex(w.mlCurIndex, package + code);
        gCALV_FillDomains();
        gCALV_FillEnumSets();
        if (msPrevDomainCode.isEmpty())
            for (const char* link : {"chkLinkDisplFormatToDomain", "chkLinkMaxDisplLenToDomain",
                                     "chkLinkMaxInpLenToDomain", "chkLinkLabLenToDispLen"})
                w.controls().setValue(QLatin1String(link), 1);
        w.gSetDomainDefaults();
        w.mSetDomainData();
        msPrevDomainPackage = package;
        msPrevDomainCode = code;
    }
    if (dataType(w) == 0) {
        gCALV_FillDomains();
        gCALV_FillEnumSets();
    }
    return !refusedDataType(w);
}

// --- lengths and format ----------------------------------------------------------------------------

bool mVAL_CheckMinInpLength(frm_Properties& w, const QString&) {
    if (text(w, "txtMinInpLength").isEmpty()) return true;
    const int v = value(w, "txtMinInpLength");
    if (v > value(w, "txtMaxInpLen") && enabled(w, "chkLinkMaxInpLenToDomain")) {
        warn(2, 21);
        return false;
    }
    if (v > value(w, "txtMaxDispLen") && enabled(w, "chkLinkMaxDisplLenToDomain")) {
        warn(2, 22);
        return false;
    }
    return true;
}

namespace {

// The maximum-length checks: not below the minimum input length while the link counts; an unlinked
// length of a whole-number or string domain is held to the domain's.
bool checkMaximum(frm_Properties& w, const char* box, const char* link, int message,
                  int16_t DomainDefinition::*limit) {
    if (text(w, box).isEmpty()) return true;
    const int v = value(w, box);
    if (v < value(w, "txtMinInpLength") && enabled(w, link)) {
        warn(2, message);
        return false;
    }
    const DomainDefinition* d = shownDomain(w);
    if (!ticked(w, link) && gPROP_DataTypeRule(dataType(w)).inputCappedByDomain && v != 0 && d)
        setText(w, box, QString::number(std::min<int>(v, d->*limit)));
    return true;
}

}  // namespace

bool mVAL_CheckMaxInpLen(frm_Properties& w, const QString&) {
    return checkMaximum(w, "txtMaxInpLen", "chkLinkMaxInpLenToDomain", 21, &DomainDefinition::iMaxInpLen);
}

bool mVAL_CheckMaxDispLen(frm_Properties& w, const QString&) {
    return checkMaximum(w, "txtMaxDispLen", "chkLinkMaxDisplLenToDomain", 22, &DomainDefinition::iMaxDispLen);
}

bool mVAL_CheckDisplayFormat(frm_Properties& w, const QString&) {
    const QString format = text(w, "txtDisplayFormat");
    bool result = mVAL_bIsAscii(format);
    const int type = dataType(w);
    if (result && gPROP_DataTypeRule(type).hasFormat()) {
        if (format.trimmed().isEmpty()) {
            result = false;
        } else {
            const int32_t n = gEXT_FormatValue(type, format, 0, 0);
            if (n <= 0)
                result = false;
            else if (gPROP_DataTypeRule(type).family != TypeFamily::Decimal && ticked(w, "chkLinkMaxDisplLenToDomain"))
                setText(w, "txtMaxDispLen", QString::number(n));
        }
    }
    if (!result) warn(3, 17);
    return result;
}

bool mVAL_CheckMessage(frm_Properties& w, const QString&) {
    const QString message = text(w, "txtMessage");
    if (!message.isEmpty() && message != msPrevMessage &&
        !mVAL_bObjectExists(w, QStringLiteral("txtMessage"))) {
        warn(3, 9, message, gsPackage);
        setText(w, "txtMessage", msPrevMessage);
        return false;
    }
    msPrevMessage = message;
    return true;
}

bool mVAL_CheckInpRefExpr(frm_Properties& w, const QString&) {
    return mVAL_bIsAscii(text(w, "txtInpRefExpr"));
}

bool mVAL_CheckLangUnitExpr(frm_Properties& w, const QString&) {
    return mVAL_bIsAscii(text(w, "txtLangUnitExpr"));
}

bool mVAL_CheckDefaultValue(frm_Properties& w, const QString&) {
    if (!text(w, "txtDefaultValue").isEmpty() || !text(w, "lblTableDefaultVal").isEmpty()) return true;
    warn(2, 34);
    return false;
}

bool mVAL_CheckIcon(frm_Properties& w, const QString&) {
    const QString icon = text(w, "txtIcon");
    const QString group = QStringLiteral("form_") + gsPackage;
    if (icon.isEmpty() || gEXT_ValidateIconName(group, icon)) return true;
    warn(2, 36, icon, group);
    return false;
}

// --- references and zoom ---------------------------------------------------------------------------

bool mVAL_CheckSearchDesc(frm_Properties& w, const QString&) {
    const QString search = text(w, "txtSearchDesc");
    if (search.isEmpty()) return true;
    QString package, module, table;
    w.msGetRefTable(package, module, table);
    const QString tableCode = package + module + table;
    if (!tableCode.isEmpty() && search.left(8) == tableCode) {
        QString version, release, customization;
        if (!gEXT_GetTableVrc(package, module, table, 0, version, release, customization)) return true;
        const int32_t r =
            gEXT_ValidateSearchDesc(package, module, table, version, release, customization, search.mid(9));
        if (r == -2) {
            warn(2, 38, search);
            return false;
        }
        if (r != -1) return true;
    }
    const FieldDefinition* f = shownField(w);
    warn(2, 37, search, tableCode, f ? f->sFieldName : QString());
    return false;
}

bool mVAL_CheckFieldZoomTo(frm_Properties& w, const QString&) {
    const QString target = text(w, "txtFieldZoomTo");
    const bool changed =
        text(w, "txtZoomToParallelMenus") != msPrevZoomToParallelMenus || target != msPrevFieldZoomTo;
    if (changed && !target.isEmpty() && !mVAL_bObjectExists(w, QStringLiteral("txtFieldZoomTo"))) {
        if (mVAL_ZoomKindName(w) == QLatin1String("session")) {
            warn(3, 13, target);
        } else {
            setText(w, "txtZoomToParallelMenus", msPrevZoomToParallelMenus);
            warn(3, 14, target + text(w, "txtZoomToParallelMenus"));
        }
        setText(w, "txtFieldZoomTo", msPrevFieldZoomTo);
        return false;
    }
    msPrevFieldZoomTo = target;
    msPrevZoomToParallelMenus = text(w, "txtZoomToParallelMenus");
    return true;
}

bool mVAL_CheckZoomReturnField(frm_Properties& w, const QString&) {
    if (!mVAL_bIsAscii(text(w, "txtZoomReturnField"))) return false;
    const QString field = text(w, "txtZoomReturnField").toLower();
    setText(w, "txtZoomReturnField", field);
    if (enabled(w, "cmdZoomSessionTable") && !field.isEmpty() && field != msPrevZoomReturnField &&
        gCALV_bIsTableFieldName(field)) {
        const QString target = text(w, "txtFieldZoomTo");
        if (!target.trimmed().isEmpty() && msZoomSessionTable.isEmpty()) {
            const QString layout = QStringLiteral("qxlmd200");
            const int packageLength = gCALV_lDictFieldLength(layout, QStringLiteral("cpac"));
            const int moduleStart = gCALV_lDictFieldStart(layout, QStringLiteral("cmod"), false);
            const int moduleLength = gCALV_lDictFieldLength(layout, QStringLiteral("cmod"));
            const int sessionStart = gCALV_lDictFieldStart(layout, QStringLiteral("cses"), false);
            const int sessionLength = gCALV_lDictFieldLength(layout, QStringLiteral("cses"));
            QString version, release, customization, mainPackage, mainModule, mainTable;
            int16_t formType = 0;
            if (gEXT_GetSessionVrc(
                    target.left(packageLength), target.mid(moduleStart - 1, moduleLength),
                    target.mid(sessionStart - 1).leftJustified(sessionLength, QLatin1Char(' ')), 1, version,
                    release, customization, mainPackage, mainModule, mainTable, formType))
                msZoomSessionTable = mainPackage + mainModule + mainTable;
        }
        if (msZoomSessionTable != field.section(QLatin1Char('.'), 0, 0)) {
            warn(2, 15, field, msZoomSessionTable);
            return false;
        }
    }
    msPrevZoomReturnField = field;
    return true;
}

bool mVAL_CheckGroupCols(frm_Properties& w, const QString&) {
    bool result = true;
    const QString columns = text(w, "txtGroupCols");
    if (columns != msPrevGroupCols) {
        bool numeric = false;
        const double v = columns.trimmed().toDouble(&numeric);
        if (!numeric || v <= 0) {
            setText(w, "txtGroupCols", msPrevGroupCols);
            result = false;
        }
    }
    msPrevGroupCols = text(w, "txtGroupCols");
    return result;
}

bool mVAL_CheckStartPosOfString(frm_Properties&, const QString&) {
    return true;
}

// --- labels ------------------------------------------------------------------------------------------

bool mVAL_CheckLabelCode(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtLabelCode");
    if (!code.isEmpty() && code != msPrevLabelCode) {
        if (value(w, "txtLabelLengthSO") == 0) setText(w, "txtLabelLengthSO", QStringLiteral("20"));
        if (value(w, "txtLabelLengthMO") == 0)
            w.controls().setValue(QStringLiteral("chkLinkLabLenToDispLen"), 1);
        if (w.mlGetLabelData(true) == 0) {
            setText(w, "txtLabelCode", msPrevLabelCode);
            return false;
        }
    } else if (code.trimmed().isEmpty()) {
        w.mResetLabelProps();
    }
    w.mEnableFields(!ticked(w, "chkNoControl"));
    msPrevLabelCode = text(w, "txtLabelCode");
    return true;
}

bool mVAL_CheckGroupLabelCode(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtGroupLabelCode");
    if (!code.isEmpty() && code != msPrevGroupLabelCode) {
        if (w.mlGetGroupLabelData() == 0) {
            setText(w, "txtGroupLabelCode", msPrevGroupLabelCode);
            return false;
        }
    } else if (code.trimmed().isEmpty()) {
        w.mResetGroupLabelProps();
    }
    msPrevGroupLabelCode = text(w, "txtGroupLabelCode");
    return true;
}

bool mVAL_CheckLabelCodePict(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtLabelCodePict");
    if (!code.isEmpty() && code != msPrevPictLabelCode) {
        if (value(w, "txtLabelLenPict") == 0) setText(w, "txtLabelLenPict", QStringLiteral("20"));
        if (w.mlGetPictLabelData() == 0) {
            setText(w, "txtLabelCodePict", msPrevPictLabelCode);
            return false;
        }
    } else if (code.trimmed().isEmpty()) {
        w.mResetPictLabelProps();
    }
    msPrevPictLabelCode = text(w, "txtLabelCodePict");
    return true;
}

namespace {

// The length the multi-occurrence label is looked up with. lengthIsZero: the box reads zero by the
// test of the check that asks.
int multiOccLength(frm_Properties& w, bool lengthIsZero) {
    const int t = value(w, "txtLabelLengthMO");
    if (ticked(w, "chkLinkLabLenToDispLen")) return t;
    if (lengthIsZero) return 0;
    if (value(w, "txtLabelHeightMO") >= 2) return t;
    return std::max<int>(t, w.mCalculateFieldLength());
}

// A size check acts only for a text changed against its remembered one, while a label code is set.
bool sizeChanged(frm_Properties& w, const char* box, const QString& remembered, const QString& code) {
    const QString size = text(w, box);
    return !code.isEmpty() && !size.isEmpty() && size != remembered;
}

}  // namespace

bool mVAL_CheckLabelLengthSO(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtLabelCode");
    if (sizeChanged(w, "txtLabelLengthSO", msPrevLabelLengthSO, code))
        w.controls().setCaption(
            QStringLiteral("lblLabelDescSOText"),
            labelDescription(code, value(w, "txtLabelLengthSO"), value(w, "txtLabelHeightSO")));
    msPrevLabelLengthSO = text(w, "txtLabelLengthSO");
    return true;
}

bool mVAL_CheckLabelHeightSO(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtLabelCode");
    if (sizeChanged(w, "txtLabelHeightSO", msPrevLabelHeightSO, code))
        w.controls().setCaption(
            QStringLiteral("lblLabelDescSOText"),
            labelDescription(code, value(w, "txtLabelLengthSO"), value(w, "txtLabelHeightSO")));
    msPrevLabelHeightSO = text(w, "txtLabelHeightSO");
    return true;
}

bool mVAL_CheckLabelLengthMO(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtLabelCode");
    if (sizeChanged(w, "txtLabelLengthMO", msPrevLabelLengthMO, code)) {
        const int length = multiOccLength(w, text(w, "txtLabelLengthMO") == QLatin1String("0"));
        setText(w, "txtLabelLengthMO", QString::number(length));
        w.controls().setCaption(QStringLiteral("lblLabelDescMOText"),
                                labelDescription(code, length, value(w, "txtLabelHeightMO")));
    }
    msPrevLabelLengthMO = text(w, "txtLabelLengthMO");
    return true;
}

bool mVAL_CheckLabelHeightMO(frm_Properties& w, const QString&) {
    const QString code = text(w, "txtLabelCode");
    if (sizeChanged(w, "txtLabelHeightMO", msPrevLabelHeightMO, code)) {
        const int length = multiOccLength(w, value(w, "txtLabelLengthMO") == 0);
        w.controls().setCaption(QStringLiteral("lblLabelDescMOText"),
                                labelDescription(code, length, value(w, "txtLabelHeightMO")));
    }
    msPrevLabelHeightMO = text(w, "txtLabelHeightMO");
    return true;
}

namespace {

bool checkPictureSize(frm_Properties& w, const char* box, QString& remembered, const char* emptyText) {
    const QString code = text(w, "txtLabelCodePict").trimmed();
    if (code.isEmpty()) {
        setText(w, box, QLatin1String(emptyText));
        return true;
    }
    if (sizeChanged(w, box, remembered, code))
        w.controls().setCaption(
            QStringLiteral("lblLabelDescTextPict"),
            labelDescription(code, value(w, "txtLabelLenPict"), value(w, "txtLabelHghtPict")));
    remembered = text(w, box);
    return true;
}

}  // namespace

bool mVAL_CheckLabelLenPict(frm_Properties& w, const QString&) {
    return checkPictureSize(w, "txtLabelLenPict", msPrevLabelLenPict, "0");
}

bool mVAL_CheckLabelHghtPict(frm_Properties& w, const QString&) {
    return checkPictureSize(w, "txtLabelHghtPict", msPrevLabelHghtPict, "1");
}

bool mVAL_CheckLabelSearchString(frm_Properties& w, const QString&) {
    const QString search = text(w, "txtLabelSearchString");
    if (!search.isEmpty()) {
        w.mGetLabelDataWithDesc(search);
        setText(w, "txtLabelSearchString", QString());
    }
    return true;
}

bool mVAL_CheckLabelSearchGroups(frm_Properties& w, const QString&) {
    const QString search = text(w, "txtLabelSearchGroups");
    if (!search.isEmpty()) {
        w.mGetGroupLabelWithDesc(search);
        setText(w, "txtLabelSearchGroups", QString());
    }
    return true;
}

bool mVAL_CheckLabelPosition(frm_Properties& w, const QString&) {
    // A label above a field with a control is reported, and the position stays chosen.
    if (w.miGetItemData(QStringLiteral("cboLabelPosition")) == 2 && !ticked(w, "chkNoControl"))
        gGLOB_ShowMessage(3, 18, kOkWarning, text(w, "cboLabelPosition"));
    return true;
}
