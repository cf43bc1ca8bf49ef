// The zooms of the property window: the start record a server session opens at, the zoom buttons
// that start the session and take its choice back, the icon chooser, the zoom-kind list and the
// documentation text of a field.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_State.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "properties/mod_Validation_Checks.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

QString number(qint64 value) {
    return QString::number(value);
}

// "+" and the number with leading zeros, filling a column of the given length. A number the column
// cannot hold is held to the largest it can show.
QString signedColumn(const QString& value, int length) {
    // One place goes to the sign. With length 5 there are 4 digits: "12" gives "+0012", "123456"
    // is held to "+9999", and a negative number becomes "+0000".
    const int digits = std::max(length - 1, 0);
    // An empty value is not turned into zero: the sign stands alone, and mFillRecBuf fills the
    // rest of the column with blanks.
    if (value.isEmpty()) return QStringLiteral("+");
    qint64 largest = 1;
    // The limit stops growing at 1000000000, so a column of more than 9 digits still holds at most
    // 999999999, with zeros in front.
    for (int i = 0; i < digits && largest < 1000000000; ++i) largest *= 10;
    const qint64 n = std::clamp<qint64>(mVAL_lValue(value), 0, largest - 1);
    return QLatin1Char('+') + QString::number(n).rightJustified(digits, QLatin1Char('0'));
}

// A column of a record the session returned, read by the returned layout; blanks around removed.
QString returnedColumn(const QString& layout, const QString& column, const QString& record) {
    // Dictionary positions count from 1 and mid() from 0, so a column starting at 4 is read from
    // 3.
    const int start = gCALV_lDictFieldStart(layout, column, true);
    const int length = gCALV_lDictFieldLength(layout, column);
    return record.mid(start - 1, length).trimmed();
}

// A column's content as a plain decimal number; a blank column gives "0".
QString numberText(const QString& column) {
    return QString::number(mVAL_lValue(column));
}

// Blanks as long as a returned layout's record.
QString returnedBlanks(const QString& layout) {
    // A record length that is not a number reads as 0 and gives an empty string.
    return QString(gZGLOB_GetText(layout, textkind::RecordLength).toInt(), QLatin1Char(' '));
}

// Joins table and field into one value, such as "abcde123.name". Since each column is trimmed, a
// blank pick gives "." and a table without a field ends in the dot.
QString tableFieldValue(const QString& record) {
    const QString layout = QStringLiteral("qxlmd422_2");
    return returnedColumn(layout, QStringLiteral("cpac"), record) +
           returnedColumn(layout, QStringLiteral("cmod"), record) +
           returnedColumn(layout, QStringLiteral("flno"), record) + QLatin1Char('.') +
           returnedColumn(layout, QStringLiteral("fdnm"), record);
}

bool isEmptyTableFieldValue(const QString& value) {
    // Tests for a missing field name after the dot. An empty string is not caught here, so a
    // caller that can have one must test for it as well.
    return value.endsWith(QLatin1Char('.'));
}

bool allDigits(const QString& text) {
    if (text.isEmpty()) return false;
    // isDigit() also accepts the digits of other scripts; the second test leaves just 0 to 9.
    for (const QChar ch : text)
        if (!ch.isDigit() || ch.unicode() >= 128) return false;
    return true;
}

bool anyDigit(const QString& text) {
    for (const QChar ch : text)
        if (ch.isDigit()) return true;
    return false;
}

}  // namespace

// --- start records -----------------------------------------------------------------------------------

int frm_Properties::mFillRecBuf(const QString& sTableName, const QString& sTableField, int lStartPos,
                                QString& sBuf, const QString& sField1, const QString& sField2,
                                bool bNoZeroChars) {
    // Writes one column into a record of fixed-width columns, at the place the dictionary gives,
    // and returns the column's length. sField1 is used if it holds text, otherwise sField2,
    // otherwise blanks.
    const int start = gCALV_lDictFieldStart(sTableName, sTableField, bNoZeroChars);
    const int length = gCALV_lDictFieldLength(sTableName, sTableField);
    QString fallback = sField2;
    // Start position 0 marks a number column: sField2 is turned into sign and digits and then read
    // from its first character.
    if (lStartPos == 0) {
        fallback = signedColumn(sField2, length);
        lStartPos = 1;
    }
    if (fallback.isEmpty()) fallback = QString(length, QLatin1Char(' '));
    const QString& source = sField1.isEmpty() ? fallback : sField1;
    // A start position above 1 takes a part out of a composed key: position 3 and length 3 take
    // "cde" from "abcde123".
    const QString part = source.mid(lStartPos - 1, length);
    // The buffer is padded up to the column, so columns can be written in any order, and one
    // behind the present end does not slide forward.
    if (sBuf.size() < start - 1) sBuf = sBuf.leftJustified(start - 1, QLatin1Char(' '));
    // Replaces exactly the width of the column and keeps what stands before and behind it. A
    // shorter value is filled with blanks, which also removes what the column held before.
    sBuf = sBuf.left(start - 1) + part.leftJustified(length, QLatin1Char(' ')) + sBuf.mid(start + length - 1);
    return length;
}

// Builds the start record of a zoom from the controls and the form's own key. sTableName chooses
// the case, and its suffix is mostly dropped for the layout that places the columns. A name not
// handled here leaves sBuf as it was.
void frm_Properties::mSetKeyInBuf(const QString& sTableName, QString& sBuf, bool bZoomFieldName) {
    const auto put = [&](const QString& layout, const char* column, const QString& value,
                         const QString& fallback = {}, int position = 1, bool noZeroChars = true) {
        mFillRecBuf(layout, QLatin1String(column), position, sBuf, value, fallback, noZeroChars);
    };
    const auto putNumber = [&](const QString& layout, const char* column, const QString& value) {
        // The empty first value makes mFillRecBuf take the number from the second, and position 0
        // asks for the signed form.
        mFillRecBuf(layout, QLatin1String(column), 0, sBuf, QString(), value, true);
    };
    // Package, module and code of the zoom target, or the form's own package and module.
    const auto putTarget = [&](const QString& layout, const char* codeColumn) {
        // The target is one string with the package in places 1 and 2, the module in 3 to 5 and
        // the code from 6 on: "abcde1234" is split into "ab", "cde" and "1234".
        const QString target = text(ctl::txtFieldZoomTo);
        if (target.isEmpty()) {
            put(layout, "cpac", gsPackage);
            put(layout, "cmod", gsModule);
            // Without a target the code stays blank, so the start record names just the form's
            // package and module.
            put(layout, codeColumn, QString());
            return;
        }
        put(layout, "cpac", target, {}, 1);
        put(layout, "cmod", target, {}, 3);
        put(layout, codeColumn, target, {}, 6);
    };
    if (sTableName == QLatin1String("qxlmd140_2")) {
        const QString layout = QStringLiteral("qxlmd140");
        put(layout, "clan", gsFormKeyLanguage);
        put(layout, "cpac", gsPackage);
        if (tag_ == kTagField) {
            put(layout, "clab", text(ctl::txtLabelCode));
            const QString height = text(ctl::txtLabelHeightSO);
            const QString length = text(ctl::txtLabelLengthSO);
            // A size of "0" is sent as 1. An empty box is not changed and ends up as a lone "+" in
            // the column.
            putNumber(layout, "lhgt", height == QLatin1String("0") ? QStringLiteral("1") : height);
            putNumber(layout, "leng", length == QLatin1String("0") ? QStringLiteral("1") : length);
        } else {
            // Groups and pictures have label boxes of their own, and their start record asks for
            // the size 1 by 1.
            put(layout, "clab", text(tag_ == kTagGroup ? ctl::txtGroupLabelCode : ctl::txtLabelCodePict));
            putNumber(layout, "lhgt", QStringLiteral("1"));
            putNumber(layout, "leng", QStringLiteral("1"));
        }
    } else if (sTableName == QLatin1String("qxlmd400_2")) {
        const QString layout = QStringLiteral("qxlmd400");
        // An empty package box falls back to the form's package; the domain code has no such
        // fallback and is left blank.
        put(layout, "cpac", text(ctl::txtDomainPackage), gsPackage);
        put(layout, "cdom", text(ctl::txtDomainCode));
    } else if (sTableName == QLatin1String("qxdsk903")) {
        put(sTableName, "icgp", QStringLiteral("form_") + gsPackage);
        put(sTableName, "icon", text(ctl::txtIcon));
    } else if (sTableName == QLatin1String("qxlmd450_2")) {
        const QString layout = QStringLiteral("qxlmd450");
        put(layout, "clan", gsFormKeyLanguage);
        put(layout, "cpac", gsPackage);
        put(layout, "cmes", text(ctl::txtMessage));
    } else if (sTableName == QLatin1String("qxlmd200_2")) {
        putTarget(QStringLiteral("qxlmd200"), "cses");
    } else if (sTableName == QLatin1String("qxlmd360_2")) {
        const QString layout = QStringLiteral("qxlmd360");
        put(layout, "clan", gsFormKeyLanguage);
        putTarget(layout, "cmen");
        put(layout, "parm", text(ctl::txtZoomToParallelMenus));
    } else if (sTableName == QLatin1String("qxlmd200_1")) {
        const QString layout = QStringLiteral("qxlmd200");
        put(layout, "cpac", gsPackage);
        put(layout, "cmod", gsModule);
        put(layout, "cses", gsSessionCode);
        put(layout, "vers", gsSessionVersion);
        put(layout, "rele", gsSessionRelease);
        put(layout, "cust", gsSessionCustomization);
    } else if (sTableName == QLatin1String("qxlmd300_1") || sTableName == QLatin1String("qxlmd300")) {
        const QString layout = QStringLiteral("qxlmd300");
        // Both names fill the same columns. The plain name alone has the column starts looked up
        // with the flag off, which is passed on to gCALV_lDictFieldStart.
        const bool noZeroChars = sTableName != QLatin1String("qxlmd300");
        put(layout, "clan", gsFormKeyLanguage, {}, 1, noZeroChars);
        put(layout, "cpac", gsPackage, {}, 1, noZeroChars);
        put(layout, "cmod", gsModule, {}, 1, noZeroChars);
        put(layout, "cfrm", gsFormCode, {}, 1, noZeroChars);
        put(layout, "vers", gsVersion, {}, 1, noZeroChars);
        put(layout, "rele", gsRelease, {}, 1, noZeroChars);
        put(layout, "cust", gsCustomization, {}, 1, noZeroChars);
    } else if (sTableName == QLatin1String("qxlmd230_1")) {
        const QString layout = QStringLiteral("qxlmd230");
        put(layout, "cpac", gsPackage);
        put(layout, "cmod", gsScriptModule);
        put(layout, "cprs", gsScriptName);
    } else if (sTableName == QLatin1String("qxlmd422_2") || sTableName == QLatin1String("searchdesc")) {
        QString table;
        QString field;
        if (sTableName == QLatin1String("searchdesc")) {
            // "searchdesc" is no table but a request to start at the table the field refers to. If
            // msGetRefTable finds none, the table stays empty.
            QString package, module, number;
            if (msGetRefTable(package, module, number)) table = package + module + number;
        } else if (bZoomFieldName) {
            const QString name = text(ctl::txtFieldName);
            // A field name carries its table if places 6 to 8 are digits and the first five hold
            // none: "abcde123.name" gives "abcde123". Any other name starts at the form's main
            // table.
            table = name.size() >= 8 && allDigits(name.mid(5, 3)) && !anyDigit(name.left(5)) ? name.left(8)
                                                                                             : gsTableName;
        } else {
            table = msZoomSessionTable;
            field = text(ctl::txtZoomReturnField);
        }
        const QString layout = QStringLiteral("qxlmd422");
        // A filled return field replaces the table as the key, since its first eight places name a
        // table in the same way.
        const QString& key = field.isEmpty() ? table : field;
        put(layout, "cpac", key, {}, 1);
        put(layout, "cmod", key, {}, 3);
        put(layout, "flno", key, {}, 6);
        QString version, release, customization;
        if (!gEXT_GetTableVrc(table.mid(0, 2), table.mid(2, 3), table.mid(5, 3), 1, version, release,
                              customization)) {
            // A table whose version cannot be found is looked for under the form's own version,
            // release and customization.
            version = gsVersion;
            release = gsRelease;
            customization = gsCustomization;
        }
        put(layout, "vers", version);
        put(layout, "rele", release);
        put(layout, "cust", customization);
        // The field name starts at place 10, behind the eight places of the table and the dot at
        // 9.
        put(layout, "fdnm", field.isEmpty() ? QString() : field, {}, 10);
    }
}

// --- zoom buttons -------------------------------------------------------------------------------------

bool frm_Properties::runZoomSession(const QString& session, const QString& table, const QString& key,
                                    QString& record, const QString& fields) {
    // The start record is built from nothing on each call. key chooses how it is built and table
    // what the session is opened on; the two differ for "searchdesc". record goes in as blanks and
    // holds the choice if the result is true.
    QString start;
    mSetKeyInBuf(key, start, false);
    return gEXT_StartSession(session, table, start, record, 0, fields, true, QString());
}

void frm_Properties::cmdFieldNameZoom_Click() {
    if (gsTableName.isEmpty()) return;
    QString start;
    // The last argument makes the start table come from the name in txtFieldName and not from the
    // zoom session's table.
    mSetKeyInBuf(QStringLiteral("qxlmd422_2"), start, true);
    QString record = returnedBlanks(QStringLiteral("qxlmd422_2"));
    if (gEXT_StartSession(QStringLiteral("qxlmd4529m000"), QStringLiteral("qxlmd422"), start, record, 0,
                          QStringLiteral("cpac ,cmod ,flno ,fdnm"), true, QString())) {
        const QString value = tableFieldValue(record);
        // A choice without a field name leaves the box as it was.
        if (!isEmptyTableFieldValue(value)) {
            setText(ctl::txtFieldName, value);
            // The name was replaced, so an earlier check no longer covers it.
            mbFieldNameValidated = false;
        }
    }
    setFocus(ctl::txtFieldName);
}

void frm_Properties::cmdDomainZoom_Click() {
    if (ticked(ctl::chkNoControl)) return;
    const QString package = text(ctl::txtDomainPackage);
    const QString code = text(ctl::txtDomainCode);
    const QString layout = QStringLiteral("qxlmd400_2");
    QString record = returnedBlanks(layout);
    if (runZoomSession(QStringLiteral("qxlmd4500m000"), QStringLiteral("qxlmd400"), layout, record,
                       QStringLiteral("cpac ,cdom"))) {
        const QString newPackage = returnedColumn(layout, QStringLiteral("cpac"), record);
        const QString newCode = returnedColumn(layout, QStringLiteral("cdom"), record);
        // A blank pick and the pair already shown leave the boxes as they were.
        if ((newPackage.isEmpty() && newCode.isEmpty()) || (newPackage == package && newCode == code)) {
            setText(ctl::txtDomainPackage, package);
            setText(ctl::txtDomainCode, code);
        } else {
            setText(ctl::txtDomainCode, newCode);
            setText(ctl::txtDomainPackage, newPackage);
            // The domain's data is taken over only once the new code has passed its check.
            if (mbValidate_OnLostFocus(ctl::txtDomainCode, ValidationLevel::OwnRule, QString()))
                mSetDomainData();
        }
    }
    setFocus(ctl::txtDomainCode);
}

void frm_Properties::cmdLabelsZoom_Click() {
    QString record(100, QLatin1Char(' '));
    const bool picked =
        runZoomSession(QStringLiteral("qxlmd1140m000"), QStringLiteral("qxlmd140"),
                       QStringLiteral("qxlmd140_2"), record, QStringLiteral("clab ,leng ,lhgt"));
    // With read-only access the session may be opened to look, but its choice is dropped and the
    // focus is left alone.
    if (gsAccessMode == QLatin1String("r")) return;
    if (picked) {
        const QString layout = QStringLiteral("qxlmd140_2");
        const QString previous = text(ctl::txtLabelCode);
        const QString code = returnedColumn(layout, QStringLiteral("clab"), record);
        if (code.isEmpty()) {
            setText(ctl::txtLabelCode, previous);
        } else {
            // The order matters for putting back: the first four are boxes and go through setText,
            // the last two are labels and go through setCaption.
            const props::ControlId boxes[] = {ctl::txtLabelLengthSO,   ctl::txtLabelLengthMO,
                                              ctl::txtLabelHeightSO,   ctl::txtLabelHeightMO,
                                              ctl::lblLabelDescSOText, ctl::lblLabelDescMOText};
            QStringList kept;
            for (const props::ControlId& box : boxes) kept << text(box);
            setText(ctl::txtLabelCode, code);
            setText(ctl::txtLabelLengthSO,
                    numberText(returnedColumn(layout, QStringLiteral("leng"), record)));
            // While linked, the length is calculated from the field; otherwise it copies the
            // length box filled just above, which therefore has to be set first.
            setText(ctl::txtLabelLengthMO, ticked(ctl::chkLinkLabLenToDispLen)
                                               ? number(mCalculateFieldLength())
                                               : text(ctl::txtLabelLengthSO));
            setText(ctl::txtLabelHeightSO,
                    numberText(returnedColumn(layout, QStringLiteral("lhgt"), record)));
            setText(ctl::txtLabelHeightMO, text(ctl::txtLabelHeightSO));
            // The sizes and descriptions from before come back if the new label code fails its
            // check.
            if (!mbValidate_OnLostFocus(ctl::txtLabelCode, ValidationLevel::OwnRule, QString())) {
                for (int i = 0; i < 4; ++i) setText(boxes[i], kept[i]);
                setCaption(boxes[4], kept[4]);
                setCaption(boxes[5], kept[5]);
            }
        }
    }
    // The box can be disabled, and then the focus stays where it is.
    if (enabled(ctl::txtLabelCode)) setFocus(ctl::txtLabelCode);
}

void frm_Properties::cmdMessageZoom_Click() {
    const QString layout = QStringLiteral("qxlmd450_2");
    QString record = returnedBlanks(layout);
    const QString previous = text(ctl::txtMessage);
    if (runZoomSession(QStringLiteral("qxlmd4551m000"), QStringLiteral("qxlmd450"), layout, record,
                       QStringLiteral("cmes"))) {
        const QString code = returnedColumn(layout, QStringLiteral("cmes"), record);
        setText(ctl::txtMessage, code.isEmpty() ? previous : code);
        // A blank choice brings back the text from before and needs no check.
        if (!code.isEmpty()) mbValidate_OnLostFocus(ctl::txtMessage, ValidationLevel::OwnRule, QString());
    }
    setFocus(ctl::txtMessage);
}

void frm_Properties::cmdZoomFieldZoom_Click() {
    const QString kind = mVAL_ZoomKindName(*this);
    const bool menu = kind == QLatin1String("menu");
    // Menus and sessions are the two kinds with something to choose from. For any other kind a
    // remembered session table has no use and is dropped.
    if (!menu && kind != QLatin1String("session")) {
        msZoomSessionTable.clear();
        return;
    }
    const QString layout = menu ? QStringLiteral("qxlmd360_2") : QStringLiteral("qxlmd200_2");
    const QString previous = text(ctl::txtFieldZoomTo);
    QString record = returnedBlanks(layout);
    const bool picked =
        menu ? runZoomSession(QStringLiteral("qxlmd3560m000"), QStringLiteral("qxlmd360"), layout, record,
                              QStringLiteral("cpac ,cmod ,cmen ,parm"))
             : runZoomSession(QStringLiteral("qxlmd2500m000"), QStringLiteral("qxlmd200"), layout, record,
                              QStringLiteral("cpac ,cmod ,cses ,mpac ,mmod ,mfln"));
    if (picked) {
        const auto column = [&](const QString& name) { return returnedColumn(layout, name, record); };
        // The columns are trimmed, so a blank choice gives an empty value and the target from
        // before is put back.
        const QString value = column("cpac") + column("cmod") + column(menu ? "cmen" : "cses");
        if (menu) {
            // The box for parallel menus is overwritten only when a menu was really chosen.
            if (!value.trimmed().isEmpty()) setText(ctl::txtZoomToParallelMenus, column("parm"));
            setText(ctl::txtFieldZoomTo, value.isEmpty() ? previous : value);
            msZoomSessionTable.clear();
        } else {
            setText(ctl::txtFieldZoomTo, value.isEmpty() ? previous : value);
            // A session without a main table has no fields to return, so the return field and its
            // zoom are locked and the remembered table is emptied.
            const bool mainTable = !column("mpac").isEmpty();
            setEnabled(ctl::txtZoomReturnField, mainTable);
            setEnabled(ctl::cmdZoomSessionTable, mainTable);
            msZoomSessionTable = mainTable ? column("mpac") + column("mmod") + column("mfln") : QString();
        }
        // A target that fails its check ends the method here, without moving the focus to the box.
        if (!value.isEmpty() &&
            !mbValidate_OnLostFocus(ctl::txtFieldZoomTo, ValidationLevel::OwnRule, QString()))
            return;
    }
    setFocus(ctl::txtFieldZoomTo);
}

void frm_Properties::cmdZoomSessionTable_Click() {
    const QString target = text(ctl::txtFieldZoomTo);
    // The table is unknown when the target was not chosen through the zoom, for instance after
    // showField cleared it. It is then asked for by the target's package, module and code, the
    // code filled up to 8 places: "1234" goes with four blanks behind it.
    if (!target.trimmed().isEmpty() && msZoomSessionTable.isEmpty()) {
        QString version, release, customization, package, module, table;
        int16_t formType = 0;
        if (gEXT_GetSessionVrc(target.mid(0, 2), target.mid(2, 3),
                               target.mid(5).leftJustified(8, QLatin1Char(' ')), 1, version, release,
                               customization, package, module, table, formType))
            msZoomSessionTable = package + module + table;
    }
    if (mVAL_ZoomKindName(*this) != QLatin1String("session") || msZoomSessionTable.isEmpty()) return;
    const QString previous = text(ctl::txtZoomReturnField);
    // mSetKeyInBuf prefers a filled return field to the session's table. Emptying the box makes
    // the zoom start at the table; the old text is put back below if nothing is chosen.
    setText(ctl::txtZoomReturnField, QString());
    const QString layout = QStringLiteral("qxlmd422_2");
    QString record = returnedBlanks(layout);
    QString value;
    if (runZoomSession(QStringLiteral("qxlmd4522m000"), QStringLiteral("qxlmd422"), layout, record,
                       QStringLiteral("cpac ,cmod ,flno ,fdnm")))
        value = tableFieldValue(record);
    // value is still empty if the session gave no choice, and the dot test alone would take that
    // for a real value.
    setText(ctl::txtZoomReturnField, value.isEmpty() || isEmptyTableFieldValue(value) ? previous : value);
    setFocus(ctl::txtZoomReturnField);
}

void frm_Properties::cmdZoomSearchDesc_Click() {
    // The start comes from the table the field refers to, by way of the "searchdesc" key. If the
    // session gives no choice, the box and the focus are left as they are.
    const QString previous = text(ctl::txtSearchDesc);
    QString record = returnedBlanks(QStringLiteral("qxlmd422_2"));
    if (!runZoomSession(QStringLiteral("qxlmd4522m000"), QStringLiteral("qxlmd422"),
                        QStringLiteral("searchdesc"), record, QStringLiteral("cpac ,cmod ,flno ,fdnm")))
        return;
    const QString value = tableFieldValue(record);
    setText(ctl::txtSearchDesc, isEmptyTableFieldValue(value) ? previous : value);
    setFocus(ctl::txtSearchDesc);
}

void frm_Properties::cmdLabelsZoomPict_Click() {
    const QString layout = QStringLiteral("qxlmd140_2");
    QString record = returnedBlanks(layout);
    const bool picked = runZoomSession(QStringLiteral("qxlmd1140m000"), QStringLiteral("qxlmd140"), layout,
                                       record, QStringLiteral("clab ,leng ,lhgt"));
    // As with the other label zooms, the session can be used to look at labels, but nothing is
    // taken over with read-only access.
    if (gsAccessMode == QLatin1String("r")) return;
    if (picked) {
        const QString previous = text(ctl::txtLabelCodePict);
        const QString code = returnedColumn(layout, QStringLiteral("clab"), record);
        setText(ctl::txtLabelCodePict, code);
        setText(ctl::txtLabelLenPict, numberText(returnedColumn(layout, QStringLiteral("leng"), record)));
        setText(ctl::txtLabelHghtPict, numberText(returnedColumn(layout, QStringLiteral("lhgt"), record)));
        if (code.isEmpty()) {
            setText(ctl::txtLabelCodePict, previous);
        } else {
            // Kept before the check, so that a failed check can put the description back.
            const QString description = text(ctl::lblLabelDescTextPict);
            if (!mbValidate_OnLostFocus(ctl::txtLabelCodePict, ValidationLevel::OwnRule, QString()))
                setCaption(ctl::lblLabelDescTextPict, description);
        }
    }
    setFocus(ctl::txtLabelCodePict);
}

void frm_Properties::cmdGroupLabelsZoom_Click() {
    const QString layout = QStringLiteral("qxlmd140_2");
    QString record = returnedBlanks(layout);
    const bool picked = runZoomSession(QStringLiteral("qxlmd1140m000"), QStringLiteral("qxlmd140"), layout,
                                       record, QStringLiteral("clab"));
    if (gsAccessMode == QLatin1String("r")) return;
    if (picked) {
        const QString previous = text(ctl::txtGroupLabelCode);
        const QString code = returnedColumn(layout, QStringLiteral("clab"), record);
        if (code.isEmpty()) {
            setText(ctl::txtGroupLabelCode, previous);
        } else {
            // Both descriptions are read before the new code is set, because they belong to the
            // old one and are put back if the new one fails its check.
            const QString frame = text(ctl::lblGroupFrameDescText);
            const QString tab = text(ctl::lblGroupTabDescText);
            setText(ctl::txtGroupLabelCode, code);
            if (!mbValidate_OnLostFocus(ctl::txtGroupLabelCode, ValidationLevel::OwnRule, QString())) {
                setCaption(ctl::lblGroupFrameDescText, frame);
                setCaption(ctl::lblGroupTabDescText, tab);
            }
        }
    }
    setFocus(ctl::txtGroupLabelCode);
}

void frm_Properties::cmdIconZoom_Click() {
    const QString previous = text(ctl::txtIcon);
    // The present icon goes in as the starting choice and the chosen one comes back in the same
    // variable; 0 means that it can be taken.
    QString icon = previous;
    if (gEXT_SelectIcon(QStringLiteral("form_") + gsPackage, icon) == 0)
        setText(ctl::txtIcon, icon.trimmed());
    // A blank choice does not remove the icon: the name from before returns. If there was none
    // either, the preview is not loaded.
    if (text(ctl::txtIcon).isEmpty()) setText(ctl::txtIcon, previous.trimmed());
    if (text(ctl::txtIcon).isEmpty()) return;
    loadIconPreview(text(ctl::txtIcon).trimmed());
}

void frm_Properties::imgIcon_Click() {
    const props::ControlId image = ctl::imgIcon;
    // Each click switches between the stretched picture and its natural size.
    c_.setStretch(image, !c_[image].stretch);
    // The flag has already been switched, so the pointer shows what the next click will do: over a
    // stretched picture it is the one for unstretching.
    c_.setMousePointer(image, c_[image].stretch ? c_[ctl::cmdDummyUnstretchCursor].mousePointer
                                                : c_[ctl::cmdDummyStretchCursor].mousePointer);
    const props::Control& frame = c_[ctl::fraIconPreview];
    c_.setGeometry(image, c_[image].left, c_[image].top, frame.width, frame.height);
}

void frm_Properties::cboFieldZoom_Click() {
    const QString kind = mVAL_ZoomKindName(*this);
    // Choosing the same kind again keeps the boxes. Only a real change empties them, since a
    // session code means nothing as a menu and the reverse.
    if (kind != msPrevFieldZoom) {
        for (const props::ControlId& box :
             {ctl::txtZoomReturnField, ctl::txtFieldZoomTo, ctl::txtZoomToParallelMenus})
            setText(box, QString());
        msPrevZoomReturnField.clear();
        msPrevFieldZoom = kind;
    }
    const bool session = kind == QLatin1String("session");
    const bool menu = kind == QLatin1String("menu");
    setEnabled(ctl::txtFieldZoomTo, session || menu);
    setEnabled(ctl::cmdZoomFieldZoom, session || menu);
    // Opened here for a session before its main table is known; cmdZoomFieldZoom_Click locks it
    // again if the chosen session has none.
    setEnabled(ctl::txtZoomReturnField, session || menu);
    setEnabled(ctl::cmdZoomSessionTable, session);
    // Not open for typing for any kind: cmdZoomFieldZoom_Click fills it from the chosen menu.
    setEnabled(ctl::txtZoomToParallelMenus, false);
}

void frm_Properties::cmdDocuText_Click() {
    FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    // With read-only access the text is just displayed, and since nothing can change, the flags of
    // the fields stay as they are.
    if (gsAccessMode == QLatin1String("r")) {
        gEXT_ReadTechDoc(gsFormKeyLanguage, gsPackage, gsModule, gsFormCode, gsVersion, gsRelease,
                         gsCustomization, f->sFieldName);
        return;
    }
    gEXT_WriteTechDoc(gsFormKeyLanguage, gsPackage, gsModule, gsFormCode, gsVersion, gsRelease,
                      gsCustomization, f->sFieldName);
    // Asked with the name the text was written for.
    const bool available = gEXT_TechDocExists(gsPackage, gsModule, gsFormCode, gsVersion, gsRelease,
                                              gsCustomization, f->sFieldName);
    const QString name = f->sFieldName.trimmed();
    // The text is stored under the field's name, so other fields of the form with the same trimmed
    // name share it and get the same answer. Fields count from 1, and the array's size limits the
    // loop as well.
    for (int i = 1; i <= giNrOfFields && i < int(gaFields.size()); ++i) {
        FieldDefinition& other = gaFields[size_t(i)];
        if (i != mlCurIndex && other.sFieldName.trimmed() != name) continue;
        // showFieldDocumentation relies on this mark to show the answer kept in the record.
        other.bDocuChecked = true;
        other.bDocuAvailable = available;
    }
    tick(ctl::chkDocu, available);
}
