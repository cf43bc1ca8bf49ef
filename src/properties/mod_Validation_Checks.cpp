// The checks of single inputs of the property window: field identity, domain, lengths, format,
// expressions, references, zoom, group columns, and the label codes, sizes, searches and position.
#include "properties/mod_Validation_Checks.h"
#include "properties/PropertyControlIds.h"

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "platform/Services.h"
#include "properties/DataTypeRules.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_ZarnInterface.h"

namespace {

constexpr int kOkWarning = 48;

void warn(int kind, int number, const QString& a1 = {}, const QString& a2 = {}, const QString& a3 = {}) {
    gGLOB_ShowMessage(kind, number, kOkWarning, a1, a2, a3);
}

QString text(frm_Properties& w, const props::ControlId& name) {
    return w.controls().text(name);
}
void setText(frm_Properties& w, const props::ControlId& name, const QString& t) {
    w.controls().setText(name, t);
}
bool ticked(frm_Properties& w, const props::ControlId& name) {
    return w.controls().ticked(name);
}
bool enabled(frm_Properties& w, const props::ControlId& name) {
    return w.controls().enabled(name);
}
// A box that is empty or begins with no number counts as 0 here, so a check for which an empty box
// means "no limit" has to test the text itself before it compares numbers.
int value(frm_Properties& w, const props::ControlId& name) {
    return mVAL_lValue(text(w, name));
}

// The field is looked up again at each call, since mlCurIndex and the domain index can change in
// the middle of a check. The result can be null, and callers test for that before using it.
const FieldDefinition* shownField(frm_Properties& w) {
    return fieldAt(w.mlCurIndex);
}
// As the window's own: a domain that gives no values gives the checks nothing either.
const DomainDefinition* shownDomain(frm_Properties& w) {
    const FieldDefinition* f = shownField(w);
    return f ? domainGivingValuesAt(f->nDomainIndex) : nullptr;
}
// 0 stands for "no field shown, or a domain that gives no values". mVAL_CheckDomain relies on this
// to decide whether the domains have to be read again.
int dataType(frm_Properties& w) {
    const DomainDefinition* d = shownDomain(w);
    return d ? d->lDataType : 0;
}

// Data types that have no field of their own (8 and 14): refused with the type's description.
bool refusedDataType(frm_Properties& w) {
    const int type = dataType(w);
    if (type != 8 && type != 14) return false;
    // shownDomain cannot be null at this point: a type of 8 or 14 can only have come from a
    // domain, because dataType gives 0 without one.
    warn(2, 28, shownDomain(w)->sDataTypeDesc);
    return true;
}

// The description of a label code at one size; empty when there is none (length 0 asks nothing).
QString labelDescription(const QString& code, int length, int height) {
    QString description;
    // The sizes are clamped before they are narrowed to 16 bits: 40000 becomes 32767 and -5
    // becomes 0, where a bare cast of 40000 would wrap to a negative number.
    int16_t l = int16_t(std::clamp(length, 0, 32767));
    int16_t h = int16_t(std::clamp(height, 0, 32767));
    // A result other than 0 gives an empty description. The size checks put that straight into the
    // caption, so a label with no text at the new size clears the old description instead of
    // leaving it on show.
    if (gEXT_GetLabel(gsPackage, mVAL_PaddedLabelCode(code), gsFormKeyLanguage, description, l, h, 0, 1) != 0)
        return QString();
    return description.trimmed();
}

}  // namespace

// Pads the code with blanks on the right to the width the dictionary gives for the field; with a
// width of 8, "abc" gets five blanks. A code already longer than that is passed on uncut.
QString mVAL_PaddedLabelCode(const QString& code) {
    return code.leftJustified(gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("clab")),
                              QLatin1Char(' '));
}

// --- field identity ------------------------------------------------------------------------------

bool mVAL_CheckFieldName(frm_Properties& w, const props::ControlId&) {
    // The lower-case name is written back and is also what gets remembered, so retyping the same
    // name in capitals does not count as a change and asks the server nothing.
    const QString name = text(w, ctl::txtFieldName).toLower();
    setText(w, ctl::txtFieldName, name);
    // This test runs on unchanged names too. A non-ASCII name is therefore refused again at the
    // next try, unlike a missing table field, which passes the second time because the lookup is
    // skipped for a remembered name.
    bool result = mVAL_bIsAscii(name);
    if (result && name != msPrevFieldName) {
        // Cleared before the lookup, so that the flag of the previous name does not carry over to
        // a name that has no table field form or is not found.
        w.mbCurrentIsTableField = false;
        if (mVAL_bHasTableFieldForm(name)) {
            const Existence found = mVAL_TableFieldExists(name);
            if (found == Existence::Exists) {
                w.mbGetTableFieldData(name);
                w.gSetDomainDefaults();
                // The type is tested only after the field's data and domain defaults have been
                // taken over, because refusedDataType reads the domain through the shown field.
                if (refusedDataType(w)) result = false;
            } else if (found == Existence::NotKnown) {
                // The failed call's box has said why: the name stays, not yet taken, and is looked up
                // again when the box is left the next time.
                return false;
            } else {
                warn(2, 27, name);
                w.mResetDomainProps();
                w.mEnableFields(false);
                result = false;
            }
        }
        // These steps follow a changed name whether it is a plain name, a found table field or a
        // missing one; only a failed lookup has left before them.
        w.mCheckOldField();
        w.controls().setValue(ctl::chkLinkLabLenToDispLen, 1);
        w.mSetDomainData();
        w.mEnableFields(!ticked(w, ctl::chkNoControl));
    }
    // The captions are refreshed even when the name is unchanged or refused, because they also
    // show the element number, which can change on its own.
    for (int k = 1; k <= 6; ++k) {
        w.controls().setCaption(ctl::lblFieldNameText(k), name);
        w.controls().setCaption(ctl::lblElementText(k), text(w, ctl::txtElement));
    }
    // Remembered even when refused: leaving the box again with the same name accepts it.
    msPrevFieldName = name;
    return result;
}

// A changed name in table field form is refused whether the server holds it or not; the lookup
// only picks the message, 33 for an existing field and 27 for a missing one. The name is
// remembered after that refusal, so leaving the box again with the same name passes.
bool mVAL_CheckFieldNamePict(frm_Properties& w, const props::ControlId&) {
    const QString name = text(w, ctl::txtFieldNamePict).toLower();
    setText(w, ctl::txtFieldNamePict, name);
    bool result = mVAL_bIsAscii(name);
    if (result && name != msPrevFieldNamePict && mVAL_bHasTableFieldForm(name)) {
        const Existence found = mVAL_TableFieldExists(name);
        // A failed call's box has said why: the name stays, and is looked up again at the next try.
        if (found == Existence::NotKnown) return false;
        warn(2, found == Existence::Exists ? 33 : 27, name);
        result = false;
    }
    msPrevFieldNamePict = name;
    return result;
}

// Only the leading number counts: "12abc" is read as 12 and accepted, with the text left as typed.
// An empty box reads as 0 and is refused.
bool mVAL_CheckElement(frm_Properties& w, const props::ControlId&) {
    const int element = mVAL_lValue(text(w, ctl::txtElement).trimmed());
    if (element >= 1 && element <= 999) return true;
    warn(2, 20);
    return false;
}

bool mVAL_CheckDomain(frm_Properties& w, const props::ControlId&) {
    const QString package = text(w, ctl::txtDomainPackage);
    const QString code = text(w, ctl::txtDomainCode);
    // A domain needs both parts. While one is empty there is nothing to look up, so the check
    // accepts without touching the remembered pair.
    if (package.isEmpty() || code.isEmpty()) return true;
    if (package != msPrevDomainPackage || code != msPrevDomainCode) {
        const Existence found = mVAL_ObjectExists(w, ctl::txtDomainCode);
        // A failed call's box has said why: the domain typed stays, not yet taken.
        if (found == Existence::NotKnown) return false;
        if (found == Existence::Missing) {
            warn(3, 6);
            // The remembered pair is left alone, so the same missing domain is looked up again,
            // and refused again, at the next check.
            return false;
        }
        // The field's domain index has to point at the new domain before the defaults and data are
        // taken, since the domain is reached through that index. Package and code are joined
        // without a separator.
        gCALV_iRefreshDomainIndex(w.mlCurIndex, package + code);
        w.readUnreadDomains();
        // With no domain remembered yet, the lengths, the format and the label length start out
        // linked. This has to come before the new code is stored in msPrevDomainCode below, or the
        // test could never be true; later domain changes keep the links the user chose.
        if (msPrevDomainCode.isEmpty())
            for (const props::ControlId& link :
                 {ctl::chkLinkDisplFormatToDomain, ctl::chkLinkMaxDisplLenToDomain,
                  ctl::chkLinkMaxInpLenToDomain, ctl::chkLinkLabLenToDispLen})
                w.controls().setValue(link, 1);
        w.gSetDomainDefaults();
        w.mSetDomainData();
        msPrevDomainPackage = package;
        msPrevDomainCode = code;
    }
    // This also runs for an unchanged domain, so a domain whose values were not there at the first
    // try gets another chance to be read.
    if (dataType(w) == 0) w.readUnreadDomains();
    // Unlike a refused table field name, a domain of a refused type stays refused when the box is
    // left again: the pair is already remembered, but the type test lies outside the comparison.
    return !refusedDataType(w);
}

// --- lengths and format ----------------------------------------------------------------------------

bool mVAL_CheckMinInpLength(frm_Properties& w, const props::ControlId&) {
    if (text(w, ctl::txtMinInpLength).isEmpty()) return true;
    const int v = value(w, ctl::txtMinInpLength);
    // The maximum counts only while its link box is enabled, ticked or not. With a minimum of 10
    // and a maximum input length of 8 the check refuses; equal lengths pass. An empty maximum
    // reads as 0, so any minimum above 0 is refused against it.
    if (v > value(w, ctl::txtMaxInpLen) && enabled(w, ctl::chkLinkMaxInpLenToDomain)) {
        warn(2, 21);
        return false;
    }
    if (v > value(w, ctl::txtMaxDispLen) && enabled(w, ctl::chkLinkMaxDisplLenToDomain)) {
        warn(2, 22);
        return false;
    }
    return true;
}

namespace {

// The maximum-length checks: not below the minimum input length while the link counts; an unlinked
// length of a whole-number or string domain is held to the domain's.
bool checkMaximum(frm_Properties& w, const props::ControlId& box, const props::ControlId& link, int message,
                  int16_t DomainDefinition::*limit) {
    if (text(w, box).isEmpty()) return true;
    const int v = value(w, box);
    // The counterpart of mVAL_CheckMinInpLength, with the same message numbers, so the pair is
    // held together whichever of the two boxes is changed.
    if (v < value(w, ctl::txtMinInpLength) && enabled(w, link)) {
        warn(2, message);
        return false;
    }
    const DomainDefinition* d = shownDomain(w);
    // Without the link, a length above the domain's is lowered silently: 50 against a limit of 30
    // becomes 30, while 20 stays 20. A length of 0 is left as it is. The member pointer lets one
    // function serve both the input and the display limit.
    if (!ticked(w, link) && gPROP_DataTypeRule(dataType(w)).inputCappedByDomain && v != 0 && d)
        setText(w, box, QString::number(std::min<int>(v, d->*limit)));
    return true;
}

// The server's error has been told in the call's own box; an answer that is no length is told here.
void tellFormatNotMeasured() {
    // This reads the answer of the most recent server call, so it must run right after the failed
    // format call, before anything else asks the server.
    const ServerAnswer& answer = gZINT_LastAnswer();
    if (answer.error != 0) return;
    platform::dialogs().messageBox(
        QStringLiteral("The server answered zarn.format with \"%1\", which is no length: whether the display "
                       "format is valid is not known. What you typed is kept; try again once the server "
                       "answers.")
            .arg(answer.returnValue.trimmed()),
        platform::BoxStyle::OkOnly + platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

}  // namespace

bool mVAL_CheckMaxInpLen(frm_Properties& w, const props::ControlId&) {
    return checkMaximum(w, ctl::txtMaxInpLen, ctl::chkLinkMaxInpLenToDomain, 21,
                        &DomainDefinition::iMaxInpLen);
}

bool mVAL_CheckMaxDispLen(frm_Properties& w, const props::ControlId&) {
    return checkMaximum(w, ctl::txtMaxDispLen, ctl::chkLinkMaxDisplLenToDomain, 22,
                        &DomainDefinition::iMaxDispLen);
}

bool mVAL_CheckDisplayFormat(frm_Properties& w, const props::ControlId&) {
    const QString format = text(w, ctl::txtDisplayFormat);
    bool result = mVAL_bIsAscii(format);
    const int type = dataType(w);
    // For a data type without a format, any ASCII text is accepted, an empty one included. For a
    // type with one, a blank format is refused without asking the server.
    if (result && gPROP_DataTypeRule(type).hasFormat()) {
        if (format.trimmed().isEmpty()) {
            result = false;
        } else {
            const std::optional<int32_t> n = gEXT_AskFormatValue(type, format, 0, 0);
            // A call that failed says nothing of the format: no "invalid format" over the call's own
            // box. What was typed stays, and the next check asks the server again.
            if (!n) {
                w.mbDisplayLengthUnmeasured = true;
                tellFormatNotMeasured();
                return false;
            }
            if (*n <= 0) {
                result = false;
            } else if (gPROP_DataTypeRule(type).family != TypeFamily::Decimal &&
                       ticked(w, ctl::chkLinkMaxDisplLenToDomain)) {
                // The server's answer doubles as the display length: 12 for the typed format puts
                // 12 in the box. Decimal types and an unlinked length keep the number already
                // there.
                setText(w, ctl::txtMaxDispLen, QString::number(*n));
                w.mbDisplayLengthUnmeasured = false;
            }
        }
    }
    if (!result) warn(3, 17);
    return result;
}

bool mVAL_CheckMessage(frm_Properties& w, const props::ControlId&) {
    const QString message = text(w, ctl::txtMessage);
    if (!message.isEmpty() && message != msPrevMessage) {
        const Existence found = mVAL_ObjectExists(w, ctl::txtMessage);
        // A failed call's box has said why: the code typed stays, for the next try.
        if (found == Existence::NotKnown) return false;
        if (found == Existence::Missing) {
            warn(3, 9, message, gsPackage);
            // The last accepted code comes back into the box, and msPrevMessage stays as it was.
            // An empty message code is accepted and remembered without a lookup.
            setText(w, ctl::txtMessage, msPrevMessage);
            return false;
        }
    }
    msPrevMessage = message;
    return true;
}

bool mVAL_CheckInpRefExpr(frm_Properties& w, const props::ControlId&) {
    return mVAL_bIsAscii(text(w, ctl::txtInpRefExpr));
}

bool mVAL_CheckLangUnitExpr(frm_Properties& w, const props::ControlId&) {
    return mVAL_bIsAscii(text(w, ctl::txtLangUnitExpr));
}

bool mVAL_CheckDefaultValue(frm_Properties& w, const props::ControlId&) {
    // The box may stay empty only when the table supplies a default value of its own; with
    // neither, the check refuses.
    if (!text(w, ctl::txtDefaultValue).isEmpty() || !text(w, ctl::lblTableDefaultVal).isEmpty()) return true;
    warn(2, 34);
    return false;
}

bool mVAL_CheckIcon(frm_Properties& w, const props::ControlId&) {
    const QString icon = text(w, ctl::txtIcon);
    const QString group = QStringLiteral("form_") + gsPackage;
    if (icon.isEmpty() || gEXT_ValidateIconName(group, icon)) return true;
    warn(2, 36, icon, group);
    return false;
}

// --- references and zoom ---------------------------------------------------------------------------

bool mVAL_CheckSearchDesc(frm_Properties& w, const props::ControlId&) {
    const QString search = text(w, ctl::txtSearchDesc);
    if (search.isEmpty()) return true;
    QString package, module, table;
    w.msGetRefTable(package, module, table);
    const QString tableCode = package + module + table;
    // The text must begin with the eight characters of the reference table's code. For
    // "abcde100.name" the table is "abcde100" and "name" goes to the server; mid(9) passes over
    // the character between them without looking at it.
    if (!tableCode.isEmpty() && search.left(8) == tableCode) {
        QString version, release, customization;
        // When the table's version cannot be found, the search cannot be judged, and the text is
        // accepted as typed.
        if (!gEXT_GetTableVrc(package, module, table, 0, version, release, customization)) return true;
        const int32_t r =
            gEXT_ValidateSearchDesc(package, module, table, version, release, customization, search.mid(9));
        if (r == -2) {
            warn(2, 38, search);
            return false;
        }
        // -2 has its own message above. -1 falls through to the message that is also used for a
        // text naming another table, and other results accept.
        if (r != -1) return true;
    }
    const FieldDefinition* f = shownField(w);
    warn(2, 37, search, tableCode, f ? f->sFieldName : QString());
    return false;
}

bool mVAL_CheckFieldZoomTo(frm_Properties& w, const props::ControlId&) {
    const QString target = text(w, ctl::txtFieldZoomTo);
    // A change in either box asks for a new lookup, because the target and the parallel menus text
    // are remembered as a pair. An empty target needs no lookup and counts as existing.
    const bool changed =
        text(w, ctl::txtZoomToParallelMenus) != msPrevZoomToParallelMenus || target != msPrevFieldZoomTo;
    const Existence found =
        changed && !target.isEmpty() ? mVAL_ObjectExists(w, ctl::txtFieldZoomTo) : Existence::Exists;
    // A failed call's box has said why: the target typed stays, for the next try.
    if (found == Existence::NotKnown) return false;
    if (found == Existence::Missing) {
        if (mVAL_ZoomKindName(w) == QLatin1String("session")) {
            warn(3, 13, target);
        } else {
            setText(w, ctl::txtZoomToParallelMenus, msPrevZoomToParallelMenus);
            warn(3, 14, target + text(w, ctl::txtZoomToParallelMenus));
        }
        setText(w, ctl::txtFieldZoomTo, msPrevFieldZoomTo);
        return false;
    }
    msPrevFieldZoomTo = target;
    msPrevZoomToParallelMenus = text(w, ctl::txtZoomToParallelMenus);
    return true;
}

bool mVAL_CheckZoomReturnField(frm_Properties& w, const props::ControlId&) {
    if (!mVAL_bIsAscii(text(w, ctl::txtZoomReturnField))) return false;
    const QString field = text(w, ctl::txtZoomReturnField).toLower();
    setText(w, ctl::txtZoomReturnField, field);
    // The comparison with the session's table is made only for a changed name in table field form,
    // while the session table button is enabled. Other ASCII names are accepted and remembered as
    // they are.
    if (enabled(w, ctl::cmdZoomSessionTable) && !field.isEmpty() && field != msPrevZoomReturnField &&
        gCALV_bIsTableFieldName(field)) {
        const QString target = text(w, ctl::txtFieldZoomTo);
        // The session's main table is fetched once and kept in msZoomSessionTable, so later return
        // fields for the same session need no further server call.
        if (!target.trimmed().isEmpty() && msZoomSessionTable.isEmpty()) {
            const QString layout = QStringLiteral("qxlmd200");
            const int packageLength = gCALV_lDictFieldLength(layout, QStringLiteral("cpac"));
            const int moduleStart = gCALV_lDictFieldStart(layout, QStringLiteral("cmod"), false);
            const int moduleLength = gCALV_lDictFieldLength(layout, QStringLiteral("cmod"));
            const int sessionStart = gCALV_lDictFieldStart(layout, QStringLiteral("cses"), false);
            const int sessionLength = gCALV_lDictFieldLength(layout, QStringLiteral("cses"));
            QString version, release, customization, mainPackage, mainModule, mainTable;
            int16_t formType = 0;
            // The dictionary's start positions count from 1 and mid counts from 0, hence the minus
            // one: a start of 6 reads from index 5. The session code takes the rest of the target
            // and is padded with blanks to its full width.
            if (gEXT_GetSessionVrc(
                    target.left(packageLength), target.mid(moduleStart - 1, moduleLength),
                    target.mid(sessionStart - 1).leftJustified(sessionLength, QLatin1Char(' ')), 1, version,
                    release, customization, mainPackage, mainModule, mainTable, formType))
                msZoomSessionTable = mainPackage + mainModule + mainTable;
        }
        // Only the part before the first dot is compared: "abcde100.item" is held against
        // "abcde100". A refused name is not remembered, so it is tested again at the next check.
        if (msZoomSessionTable != field.section(QLatin1Char('.'), 0, 0)) {
            warn(2, 15, field, msZoomSessionTable);
            return false;
        }
    }
    msPrevZoomReturnField = field;
    return true;
}

bool mVAL_CheckGroupCols(frm_Properties& w, const props::ControlId&) {
    bool result = true;
    const QString columns = text(w, ctl::txtGroupCols);
    if (columns != msPrevGroupCols) {
        bool numeric = false;
        const double v = columns.trimmed().toDouble(&numeric);
        // Text that is no number, 0 and negative numbers are refused without a message, and the
        // last accepted text is put back. "2.5" passes, since whole numbers are not demanded.
        if (!numeric || v <= 0) {
            setText(w, ctl::txtGroupCols, msPrevGroupCols);
            result = false;
        }
    }
    // Read from the box again rather than taken from the local copy, so that after a refusal the
    // restored text is remembered and not the refused one.
    msPrevGroupCols = text(w, ctl::txtGroupCols);
    return result;
}

bool mVAL_CheckStartPosOfString(frm_Properties&, const props::ControlId&) {
    return true;
}

// --- labels ------------------------------------------------------------------------------------------

bool mVAL_CheckLabelCode(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtLabelCode);
    if (!code.isEmpty() && code != msPrevLabelCode) {
        // A label is looked up at a size, and a length of 0 asks for nothing, so a new code first
        // gets a usable length of 20. An empty multi-occurrence length is linked to the display
        // length instead. Both have to happen before mlGetLabelData.
        if (value(w, ctl::txtLabelLengthSO) == 0) setText(w, ctl::txtLabelLengthSO, QStringLiteral("20"));
        if (value(w, ctl::txtLabelLengthMO) == 0) w.controls().setValue(ctl::chkLinkLabLenToDispLen, 1);
        if (w.mlGetLabelData(true) == 0) {
            // A label the server refused to store, or could not look up, keeps the code typed for it.
            if (!w.mbLabelNotStored) setText(w, ctl::txtLabelCode, msPrevLabelCode);
            // msPrevLabelCode is not updated on this way out, so a code left in the box still
            // counts as changed and is looked up again at the next check.
            return false;
        }
    } else if (code.trimmed().isEmpty()) {
        // Reached for an empty code, and for an unchanged one of blanks only, so removing the code
        // also clears what was shown for the old label.
        w.mResetLabelProps();
    }
    w.mEnableFields(!ticked(w, ctl::chkNoControl));
    msPrevLabelCode = text(w, ctl::txtLabelCode);
    return true;
}

bool mVAL_CheckGroupLabelCode(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtGroupLabelCode);
    // The same course as mVAL_CheckLabelCode, but without default sizes: no length is filled in
    // before the group label is looked up.
    if (!code.isEmpty() && code != msPrevGroupLabelCode) {
        if (w.mlGetGroupLabelData() == 0) {
            // A label the server refused to store, or could not look up, keeps the code typed for it.
            if (!w.mbLabelNotStored) setText(w, ctl::txtGroupLabelCode, msPrevGroupLabelCode);
            return false;
        }
    } else if (code.trimmed().isEmpty()) {
        w.mResetGroupLabelProps();
    }
    msPrevGroupLabelCode = text(w, ctl::txtGroupLabelCode);
    return true;
}

bool mVAL_CheckLabelCodePict(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtLabelCodePict);
    if (!code.isEmpty() && code != msPrevPictLabelCode) {
        // As for the field label, the length has to be filled before the lookup; an empty or zero
        // length becomes 20.
        if (value(w, ctl::txtLabelLenPict) == 0) setText(w, ctl::txtLabelLenPict, QStringLiteral("20"));
        if (w.mlGetPictLabelData() == 0) {
            // A label the server refused to store, or could not look up, keeps the code typed for it.
            if (!w.mbLabelNotStored) setText(w, ctl::txtLabelCodePict, msPrevPictLabelCode);
            return false;
        }
    } else if (code.trimmed().isEmpty()) {
        w.mResetPictLabelProps();
    }
    msPrevPictLabelCode = text(w, ctl::txtLabelCodePict);
    return true;
}

namespace {

// The length the multi-occurrence label is looked up with. lengthIsZero: the box reads zero by the
// test of the check that asks.
int multiOccLength(frm_Properties& w, bool lengthIsZero) {
    // Linked, the box's length is used as it is. Unlinked, a zero stays zero, a label of two or
    // more lines keeps its own length, and a one-line label is widened to the field: length 8 with
    // a field length of 15 gives 15 at height 1, but 8 at height 2.
    const int t = value(w, ctl::txtLabelLengthMO);
    if (ticked(w, ctl::chkLinkLabLenToDispLen)) return t;
    if (lengthIsZero) return 0;
    if (value(w, ctl::txtLabelHeightMO) >= 2) return t;
    return std::max<int>(t, w.mCalculateFieldLength());
}

// A size check acts only for a text changed against its remembered one, while a label code is set.
bool sizeChanged(frm_Properties& w, const props::ControlId& box, const QString& remembered,
                 const QString& code) {
    const QString size = text(w, box);
    return !code.isEmpty() && !size.isEmpty() && size != remembered;
}

}  // namespace

// Size checks never refuse; they only fetch the description at the new size. The size is
// remembered even without a label code, because mVAL_CheckLabelCode does its own lookup once a
// code is typed.
bool mVAL_CheckLabelLengthSO(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtLabelCode);
    if (sizeChanged(w, ctl::txtLabelLengthSO, msPrevLabelLengthSO, code))
        w.controls().setCaption(
            ctl::lblLabelDescSOText,
            labelDescription(code, value(w, ctl::txtLabelLengthSO), value(w, ctl::txtLabelHeightSO)));
    msPrevLabelLengthSO = text(w, ctl::txtLabelLengthSO);
    return true;
}

bool mVAL_CheckLabelHeightSO(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtLabelCode);
    if (sizeChanged(w, ctl::txtLabelHeightSO, msPrevLabelHeightSO, code))
        w.controls().setCaption(
            ctl::lblLabelDescSOText,
            labelDescription(code, value(w, ctl::txtLabelLengthSO), value(w, ctl::txtLabelHeightSO)));
    msPrevLabelHeightSO = text(w, ctl::txtLabelHeightSO);
    return true;
}

bool mVAL_CheckLabelLengthMO(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtLabelCode);
    if (sizeChanged(w, ctl::txtLabelLengthMO, msPrevLabelLengthMO, code)) {
        // Only the exact text "0" counts as zero here, whereas the height check goes by the
        // number. "00" at height 1 and unlinked therefore takes the calculated field length here,
        // but stays 0 there.
        const int length = multiOccLength(w, text(w, ctl::txtLabelLengthMO) == QLatin1String("0"));
        // The length really used goes back into the box and is then the remembered text, so
        // leaving the box again does not work it out a second time.
        setText(w, ctl::txtLabelLengthMO, QString::number(length));
        w.controls().setCaption(ctl::lblLabelDescMOText,
                                labelDescription(code, length, value(w, ctl::txtLabelHeightMO)));
    }
    msPrevLabelLengthMO = text(w, ctl::txtLabelLengthMO);
    return true;
}

bool mVAL_CheckLabelHeightMO(frm_Properties& w, const props::ControlId&) {
    const QString code = text(w, ctl::txtLabelCode);
    if (sizeChanged(w, ctl::txtLabelHeightMO, msPrevLabelHeightMO, code)) {
        // The height decides whether the length is widened, so the length is worked out again
        // here. It serves only this lookup; the length box keeps its text.
        const int length = multiOccLength(w, value(w, ctl::txtLabelLengthMO) == 0);
        w.controls().setCaption(ctl::lblLabelDescMOText,
                                labelDescription(code, length, value(w, ctl::txtLabelHeightMO)));
    }
    msPrevLabelHeightMO = text(w, ctl::txtLabelHeightMO);
    return true;
}

namespace {

// Shared by the length and height of a picture label. remembered refers to the caller's global
// text, so the assignment at the end updates that global.
bool checkPictureSize(frm_Properties& w, const props::ControlId& box, QString& remembered,
                      const char* emptyText) {
    const QString code = text(w, ctl::txtLabelCodePict).trimmed();
    if (code.isEmpty()) {
        // Without a label code the size goes back to its neutral text, "0" for the length and "1"
        // for the height, and the remembered size is left untouched.
        setText(w, box, emptyText);
        return true;
    }
    if (sizeChanged(w, box, remembered, code))
        w.controls().setCaption(
            ctl::lblLabelDescTextPict,
            labelDescription(code, value(w, ctl::txtLabelLenPict), value(w, ctl::txtLabelHghtPict)));
    remembered = text(w, box);
    return true;
}

}  // namespace

bool mVAL_CheckLabelLenPict(frm_Properties& w, const props::ControlId&) {
    return checkPictureSize(w, ctl::txtLabelLenPict, msPrevLabelLenPict, "0");
}

bool mVAL_CheckLabelHghtPict(frm_Properties& w, const props::ControlId&) {
    return checkPictureSize(w, ctl::txtLabelHghtPict, msPrevLabelHghtPict, "1");
}

bool mVAL_CheckLabelSearchString(frm_Properties& w, const props::ControlId&) {
    const QString search = text(w, ctl::txtLabelSearchString);
    if (!search.isEmpty()) {
        w.mGetLabelDataWithDesc(search);
        // The box is emptied after the search, so leaving it again does not repeat the search, and
        // the same text can be typed for a new one.
        setText(w, ctl::txtLabelSearchString, QString());
    }
    return true;
}

bool mVAL_CheckLabelSearchGroups(frm_Properties& w, const props::ControlId&) {
    const QString search = text(w, ctl::txtLabelSearchGroups);
    // Works like the field label search, but for the group's label; an empty box does nothing.
    if (!search.isEmpty()) {
        w.mGetGroupLabelWithDesc(search);
        setText(w, ctl::txtLabelSearchGroups, QString());
    }
    return true;
}

bool mVAL_CheckLabelPosition(frm_Properties& w, const props::ControlId&) {
    // A label above a field with a control is reported, and the position stays chosen.
    if (w.miGetItemData(ctl::cboLabelPosition) == 2 && !ticked(w, ctl::chkNoControl))
        gGLOB_ShowMessage(3, 18, kOkWarning, text(w, ctl::cboLabelPosition));
    return true;
}
