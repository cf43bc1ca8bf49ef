// The frame of the property window's checks: the levels, the single entry, the dispatch by control
// name, the remembered texts, the shared tests, and the whole-window checks before OK.
#include "properties/mod_Validation.h"

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Calvoro_Records_Members.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation_Checks.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"

// These texts exist once for the whole program, not per window, so gVAL_RememberCurrentValues
// overwrites the values of whichever window was remembered before.
QString msPrevFieldName;
QString msPrevDomainPackage;
QString msPrevDomainCode;
QString msPrevMessage;
QString msPrevLabelCode;
// Holds the name of the zoom kind from gaZoomTypes, not the text of a control.
QString msPrevFieldZoom;
QString msPrevZoomReturnField;
QString msPrevLabelLengthSO;
QString msPrevLabelHeightSO;
QString msPrevLabelLengthMO;
QString msPrevLabelHeightMO;
QString msPrevGroupLabelCode;
QString msPrevFieldNamePict;
QString msPrevPictLabelCode;
QString msPrevLabelLenPict;
QString msPrevLabelHghtPict;
QString msPrevGroupCols;
QString msPrevFieldZoomTo;
QString msPrevZoomToParallelMenus;
QString msZoomSessionTable;

// A variable added to the remembered texts has to be added to this list too, or its value survives
// the reset.
void gVAL_ResetValidation() {
    for (QString* s :
         {&msPrevFieldName,     &msPrevDomainPackage, &msPrevDomainCode,          &msPrevMessage,
          &msPrevLabelCode,     &msPrevFieldZoom,     &msPrevZoomReturnField,     &msPrevLabelLengthSO,
          &msPrevLabelHeightSO, &msPrevLabelLengthMO, &msPrevLabelHeightMO,       &msPrevGroupLabelCode,
          &msPrevFieldNamePict, &msPrevPictLabelCode, &msPrevLabelLenPict,        &msPrevLabelHghtPict,
          &msPrevGroupCols,     &msPrevFieldZoomTo,   &msPrevZoomToParallelMenus, &msZoomSessionTable})
        s->clear();
}

// Reads the leading whole number of a text and ignores the rest: "  -12ab" gives -12, while "" and
// "ab" give 0. Only spaces are skipped in front, and one sign is accepted.
int mVAL_lValue(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    // isDigit also accepts digits of other scripts, whose codes do not start at '0'; the limit of
    // 128 stops the number there.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Testing after each digit keeps the 64-bit value far from overflow and pins the result to
        // the int range: "3000000000" gives 2147483647. "-2147483648" also leaves here, with
        // exactly that value.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return int(negative ? -value : value);
}

QString mVAL_ZoomKindName(frm_Properties& w) {
    // The list counts from 0 while the kinds are read from entry 1, so the first list row is
    // gaZoomTypes[1]. No selection (-1) becomes 0 and gives an empty name.
    const int index = w.controls().listIndex(ctl::cboFieldZoom) + 1;
    return index >= 1 && index < int(gaZoomTypes.size()) ? gaZoomTypes[size_t(index)].sName : QString();
}

// A group remembers just its two texts and leaves the field texts untouched; with another Tag it
// is the other way round.
void gVAL_RememberCurrentValues(frm_Properties& w, const QString& sTag) {
    const props::PropertyControls& c = w.controls();
    if (sTag == kTagGroup) {
        msPrevGroupLabelCode = c.text(ctl::txtGroupLabelCode);
        // A refused column count comes back as this group's own.
        msPrevGroupCols = c.text(ctl::txtGroupCols);
        return;
    }
    msPrevFieldName = c.text(ctl::txtFieldName);
    msPrevDomainPackage = c.text(ctl::txtDomainPackage);
    msPrevDomainCode = c.text(ctl::txtDomainCode);
    msPrevMessage = c.text(ctl::txtMessage);
    msPrevLabelCode = c.text(ctl::txtLabelCode);
    msPrevZoomReturnField = c.text(ctl::txtZoomReturnField);
    msPrevLabelLengthSO = c.text(ctl::txtLabelLengthSO);
    msPrevLabelHeightSO = c.text(ctl::txtLabelHeightSO);
    msPrevLabelLengthMO = c.text(ctl::txtLabelLengthMO);
    msPrevLabelHeightMO = c.text(ctl::txtLabelHeightMO);
    msPrevFieldZoom = mVAL_ZoomKindName(w);
}

// iLevel is a set of bits, so one call can ask for both tests. The empty test goes first and its
// refusal ends the call, so the control's own rule does not run after it. With neither bit set the
// control passes.
bool gVAL_ValidateControl(frm_Properties& w, const props::ControlId& pcCtrl, int iLevel,
                          const QString& sType) {
    if ((iLevel & ValidationLevel::NotEmpty) && !mVAL_CheckNotEmpty(w, pcCtrl, sType)) return false;
    if ((iLevel & ValidationLevel::OwnRule) && !mVAL_ValidateByName(w, pcCtrl)) return false;
    return true;
}

// sType is the text that counts as empty, not a kind of control. With "0" passed, a text of "0" is
// refused and a blank one passes; the whole-window checks pass an empty string. The comparison is
// exact, without trimming.
bool mVAL_CheckNotEmpty(frm_Properties& w, const props::ControlId& pcCtrl, const QString& sType) {
    if (w.controls().text(pcCtrl) != sType) return true;
    gGLOB_ShowMessage(2, 10, 48);
    return false;
}

bool mVAL_ValidateByName(frm_Properties& w, const props::ControlId& pcCtrl) {
    // The layout gives each checked control its check.
    const props::PropertyControls& c = w.controls();
    // Tested before the lookup below; a control the layout does not know has nothing to fail and
    // passes, as does one without a check.
    if (!c.contains(pcCtrl)) return true;
    const auto check = c[pcCtrl].check;
    return !check || check(w, pcCtrl);
}

// Answers for the message, zoom target and domain code controls; another name gives Missing
// without a lookup.
Existence mVAL_ObjectExists(frm_Properties& w, const QString& controlName) {
    const props::PropertyControls& c = w.controls();
    if (controlName == ctl::txtMessage) return gCALV_MessageExists(gsPackage, c.text(ctl::txtMessage));
    if (controlName == ctl::txtFieldZoomTo) {
        if (mVAL_ZoomKindName(w) == QLatin1String("session")) {
            const Existence session = gCALV_SessionExists(c.text(ctl::txtFieldZoomTo));
            // The lookup has a side effect: finding the session empties the return field, while a
            // missing session or another outcome leaves it as it was.
            if (session == Existence::Exists) w.controls().setText(ctl::txtZoomReturnField, QString());
            return session;
        }
        // A menu is looked up with the parameter "1", whatever the parallel menus hold.
        return gCALV_MenuExists(c.text(ctl::txtFieldZoomTo), QStringLiteral("1"));
    }
    if (controlName == ctl::txtDomainCode)
        return gCALV_DomainExists(c.text(ctl::txtDomainPackage), c.text(ctl::txtDomainCode));
    return Existence::Missing;
}

// The search gives a position, so 0 is a hit on the first character and only a negative result
// means none was found.
bool mVAL_bIsAscii(const QString& text) {
    return gCALV_FirstNonAscii(text) < 0;
}

namespace {

// The platform's numeric-text test: digits with an optional sign, decimal point and blanks around.
bool isNumericText(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty();
}

}  // namespace

// The form is two characters of package, three of module, three of numeric table, a dot, then the
// field: "ababc123.name" splits into "ab", "abc", "123" and "name". The length test comes first
// because at(8) needs a ninth character. The field part is not tested here, so "ababc123." passes.
bool mVAL_bHasTableFieldForm(const QString& text) {
    return text.size() >= 9 && isNumericText(text.mid(5, 3)) && text.at(8) == QLatin1Char('.');
}

Existence mVAL_TableFieldExists(const QString& text) {
    if (!mVAL_bHasTableFieldForm(text)) return Existence::Missing;
    const QString package = text.mid(0, 2);
    const QString module = text.mid(2, 3);
    const QString table = text.mid(5, 3);
    // The function passed in answers found or not found, and gCALV_AskExistence turns that into
    // the Existence result.
    return gCALV_AskExistence([&] {
        QString version, release, customization;
        // This call has to come first: the version, release and customization it is given here are
        // passed on to the field lookup, and without them there is no table to search.
        if (!gEXT_GetTableVrc(package, module, table, 0, version, release, customization)) return false;
        // Pads the field name with blanks to the dictionary's length for a field name; a longer
        // name is not cut.
        const QString field = text.mid(9).leftJustified(
            gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("fdnm")), QLatin1Char(' '));
        // These only receive the field's details and are dropped; the return value alone decides.
        QString domainPackage, domainCode, labelCode, refPackage, initial;
        qint32 a = 0, b = 0, c = 0, d = 0;
        return gEXT_GetTablefieldInfo(package, module, table, field, domainPackage, domainCode, a, labelCode,
                                      refPackage, b, c, d, initial, version, release, customization);
    });
}

// --- whole-window checks -------------------------------------------------------------------------

namespace {

// Every rule runs while the window is being applied.
class WholeWindowCheck {
  public:
    // Keeps the earlier flag rather than assuming false, so a check started inside another one
    // does not switch the outer one off. The destructor puts it back on every return path,
    // refusals included.
    explicit WholeWindowCheck(frm_Properties& w) : w_(w), was_(w.mbWholeWindowCheck) {
        w.mbWholeWindowCheck = true;
    }
    ~WholeWindowCheck() { w_.mbWholeWindowCheck = was_; }
    // A copy would restore the flag a second time, possibly while a check is still running.
    WholeWindowCheck(const WholeWindowCheck&) = delete;
    WholeWindowCheck& operator=(const WholeWindowCheck&) = delete;

  private:
    frm_Properties& w_;
    bool was_;
};

}  // namespace

bool gVAL_ValidateFieldForm(frm_Properties& w) {
    const WholeWindowCheck whole(w);
    props::PropertyControls& c = w.controls();
    const bool notLabelOnly = !c.ticked(ctl::chkNoControl);
    const int typeData = w.miGetItemData(ctl::cboFieldType);
    // An index outside the table, such as -1, leaves the name empty, and an empty name counts as
    // an input type below.
    const QString typeName = typeData >= 0 && typeData < int(gaFieldTypes.size())
                                 ? gaFieldTypes[size_t(typeData)].sName
                                 : QString();
    const bool inputType = typeName != QLatin1String("display") && typeName != QLatin1String("display.alone");
    // A length is checked on its own only if its link to the domain is both unticked and enabled;
    // a disabled link skips the check even when unticked.
    const auto unlinked = [&c](const props::ControlId& link) { return !c.ticked(link) && c.enabled(link); };
    struct Step {
        props::ControlId control;
        int level;
        bool when;
    };
    // Read before the first step, since a message shown by a check may move the focus.
    const props::ControlId active = c.activeControl();
    // The order is the order in which the user meets refusals, with the focused control ahead of
    // the rest. The conditions are worked out once, while the table is built, so a change made by
    // one step does not alter which later steps run.
    const Step steps[] = {
        {active, 2, !active.isEmpty()},
        {ctl::txtFieldName, 1, true},
        {ctl::txtFieldName, 2, true},
        {ctl::txtDomainCode, 3, notLabelOnly},
        {ctl::txtDomainPackage, 3, notLabelOnly},
        {ctl::txtMinInpLength, 3, notLabelOnly},
        {ctl::txtMaxDispLen, 3, notLabelOnly && unlinked(ctl::chkLinkMaxDisplLenToDomain)},
        {ctl::txtMaxInpLen, 3, notLabelOnly && unlinked(ctl::chkLinkMaxInpLenToDomain)},
        {ctl::txtElement, 1, true},
        {ctl::cboLabelPosition, 3, true},
        {ctl::txtLabelCode, 2, true},
        {ctl::txtLabelHeightMO, 1, true},
        {ctl::txtLabelHeightSO, 1, true},
        {ctl::txtLabelLengthMO, 1, c.enabled(ctl::txtLabelLengthMO)},
        {ctl::txtLabelLengthSO, 1, true},
        {ctl::txtMessage, 2, true},
        {ctl::txtStartPosOfString, 1, true},
        {ctl::txtDefaultValue, 2, c.enabled(ctl::optOptionset) && c.ticked(ctl::optOptionset) && inputType},
    };
    // The first refusal ends the loop, so later controls are not checked until the next attempt.
    for (const Step& step : steps)
        if (step.when && !w.mbValidate_OnLostFocus(step.control, step.level, QString())) return false;
    return true;
}

// The two controls are checked one by one before the rule that combines the box settings with the
// label code, so that rule sees a label code that has already passed.
bool gVAL_ValidateGroupForm(frm_Properties& w) {
    const WholeWindowCheck whole(w);
    if (!w.mbValidate_OnLostFocus(ctl::txtGroupLabelCode, 2, QString())) return false;
    if (!w.mbValidate_OnLostFocus(ctl::txtGroupCols, 2, QString())) return false;
    return mVAL_CheckGroupBoxLabel(w);
}

// A group box that is shown without a check on it needs a label code. With chkCheckOnBox ticked,
// or the box not shown, an empty code passes.
bool mVAL_CheckGroupBoxLabel(frm_Properties& w) {
    const props::PropertyControls& c = w.controls();
    if (c.ticked(ctl::chkShowGroupBox) && !c.ticked(ctl::chkCheckOnBox) &&
        c.text(ctl::txtGroupLabelCode).isEmpty()) {
        gGLOB_ShowMessage(2, 30, 48);
        return false;
    }
    return true;
}
