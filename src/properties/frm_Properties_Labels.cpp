// Resolving a label code into its descriptions and sizes, finding a label by its description,
// creating a label on the server when none exists, and loading a typed table field into the window.
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "properties/mod_Validation_Checks.h"
#include "server/mod_Calvoro_Dictionary.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

// Keeps the label codes, descriptions and sizes in the window in step with the labels on the
// server. A look-up starts either from a typed code or from a description, and when a typed code
// has no label, mInsertLabel can create one from the search text once the user agrees. The
// look-ups by code tell a missing label from a failed call and raise mbLabelNotStored for the
// latter, which makes the leave handlers keep the typed text. mbGetTableFieldData fills the label
// boxes through the same look-up before it sets the field's domain.
constexpr int kOkWarning = 48;
constexpr int kYesNoWarning = 52;
constexpr int kYes = 6;

// Without the limits the cast would wrap: a typed 40000 would become -25536 instead of 32767.
int16_t clamp16(int value) {
    return int16_t(std::clamp(value, -32768, 32767));
}

// The result of one look-up. At most one of the two flags is set; with both false the server
// answered and has no such label.
struct Label {
    bool found = false;
    bool unread = false;  // the call failed (its box said so): the label may exist all the same
    QString description;
    int16_t length = 0;
    int16_t height = 0;
};

// get.label for the form's package and key language; a failed call is neither found nor missing.
Label lookUp(const QString& code, int length, int height) {
    Label label;
    label.length = clamp16(length);
    label.height = clamp16(height);
    const qint32 answer = gEXT_GetLabel(gsPackage, mVAL_PaddedLabelCode(code), gsFormKeyLanguage,
                                        label.description, label.length, label.height, 0, 1);
    // Answer 0 means found and a negative answer a failed call; a positive one leaves both flags
    // false, which callers take as missing.
    label.found = answer == 0;
    label.unread = answer < 0;
    return label;
}

// Asks whether to create a missing label with the search text as its description.
bool createAsked(const QString& code, const QString& search) {
    return gGLOB_ShowMessage(0, 9, kYesNoWarning, code, search) == kYes;
}

// Pads the text with blanks to the dictionary length of the description column. A longer text is
// not cut, since leftJustified does not truncate unless told to.
QString descriptionSearchText(const QString& search) {
    return search.leftJustified(gCALV_lDictFieldLength(QStringLiteral("qxlmd140"), QStringLiteral("desc")),
                                QLatin1Char(' '));
}

// Code and description come back trimmed, ready to be put into the controls.
struct Found {
    bool found = false;
    bool unread = false;  // the search's call failed (its box said so): a label may exist all the same
    QString description;
    QString code;
    int16_t length = 0;
    int16_t height = 0;
};

Found searchByDescription(const QString& search) {
    Found f;
    f.description = descriptionSearchText(search);
    f.length = 70;
    f.height = 0;
    int16_t found = 0;
    f.unread = !gEXT_SearchExistingLabels(gsFormKeyLanguage, gsPackage, f.description, f.code, f.length,
                                          f.height, found);
    f.found = found != 0;
    // The description went into the search padded with blanks, so both texts are trimmed before
    // they reach a box or caption.
    f.code = f.code.trimmed();
    f.description = f.description.trimmed();
    return f;
}

}  // namespace

// Answers a set of LabelLookup bits: SingleOcc for a single-occurrence label found or created,
// MultiOcc for one found by a look-up of its own. The second bit stays off when the single
// description is simply copied. With bGetSOLabel false the first half is skipped.
int32_t frm_Properties::mlGetLabelData(bool bGetSOLabel) {
    // Lowered at the start, so that afterwards it speaks of this look-up and not of an earlier
    // one.
    mbLabelNotStored = false;
    const int soLength = mVAL_lValue(text(ctl::txtLabelLengthSO));
    const int soHeight = mVAL_lValue(text(ctl::txtLabelHeightSO));
    const QString code = text(ctl::txtLabelCode);
    int32_t result = 0;
    if (bGetSOLabel) {
        const Label so = lookUp(code, soLength, soHeight);
        if (so.unread) {
            // Neither told missing nor offered for creation: the code typed stays, for the next try.
            mbLabelNotStored = true;
            return 0;
        }
        if (so.found) {
            setCaption(ctl::lblLabelDescSOText, so.description.trimmed());
            result = LabelLookup::SingleOcc;
        } else if (text(ctl::txtLabelSearchString).isEmpty()) {
            gGLOB_ShowMessage(3, 10, kOkWarning, gZGLOB_GetLabel(QStringLiteral("qxlmd308.inso")));
            return 0;
        } else {
            const QString search = text(ctl::txtLabelSearchString);
            // A refusal empties the search text. The next look-up of a code still missing then
            // reports it instead of asking again.
            if (!createAsked(code, search)) {
                setText(ctl::txtLabelSearchString, QString());
                return 0;
            }
            // mInsertLabel has already filled in the caption and sizes, so only the result bit is
            // left to set.
            if (!mInsertLabel(code, search, QStringLiteral("field"))) return 0;
            result = LabelLookup::SingleOcc;
        }
    }
    const bool oneView = gZGLOB_IsOneViewForm();
    const int moLength = mVAL_lValue(text(ctl::txtLabelLengthMO));
    const int moHeight = mVAL_lValue(text(ctl::txtLabelHeightMO));
    // A second look-up is needed only when the label may differ by size. Sizes of 20 by 1 and 12
    // by 1 ask the server again; 20 by 1 for both falls through to the copy below.
    if (!text(ctl::txtDomainPackage).isEmpty() && !oneView &&
        (moLength != soLength || moHeight != soHeight)) {
        int length = moLength;
        // Without the link a length of 0 stays 0, and another is raised to at least the calculated
        // field length: with 15 calculated, 12 asks for 15 and 20 asks for 20. With the link on,
        // the typed length is used as it is.
        if (!ticked(ctl::chkLinkLabLenToDispLen))
            length = moLength == 0 ? 0 : std::max<int>(mCalculateFieldLength(), moLength);
        const Label mo = lookUp(code, length, moHeight);
        if (mo.found) {
            setCaption(ctl::lblLabelDescMOText, mo.description.trimmed());
            result |= LabelLookup::MultiOcc;
        } else if (mo.unread) {
            setCaption(ctl::lblLabelDescMOText, QString());
        } else {
            setCaption(ctl::lblLabelDescMOText, QString());
            gGLOB_ShowMessage(3, 10, kOkWarning, gZGLOB_GetLabel(QStringLiteral("qxlmd308.inmo")));
        }
        return result;
    }
    // For a one-view form the multi-occurrence caption and sizes are left untouched.
    if (oneView) return result;
    setCaption(ctl::lblLabelDescMOText, text(ctl::lblLabelDescSOText));
    if (ticked(ctl::chkLinkLabLenToDispLen)) {
        // A linked length is filled from the maximum display length only while it is still 0. The
        // comparison is on text, so it relies on the box holding the plain spelling of the number.
        if (text(ctl::txtLabelLengthMO) == QLatin1String("0"))
            setText(ctl::txtLabelLengthMO, text(ctl::txtMaxDispLen));
    } else {
        setText(ctl::txtLabelLengthMO, text(ctl::txtLabelLengthSO));
    }
    setText(ctl::txtLabelHeightMO, text(ctl::txtLabelHeightSO));
    return result;
}

// Answers 1 when the code has a label, whether found or just created, and 0 otherwise. One call
// brings the descriptions of both the frame and the tab.
int32_t frm_Properties::mlGetGroupLabelData() {
    mbLabelNotStored = false;
    const QString code = text(ctl::txtGroupLabelCode);
    QString frame, tab;
    int32_t result = 0;
    const qint32 answer = gEXT_LookUpGroupLabels(gsPackage, mVAL_PaddedLabelCode(code), frame, tab);
    if (answer == 0) {
        setCaption(ctl::lblGroupFrameDescText, frame.trimmed());
        setCaption(ctl::lblGroupTabDescText, tab.trimmed());
        result = 1;
    } else if (answer < 0) {
        // The failed call's box has said why: neither told missing nor offered for creation, and the
        // code and search text typed stay, for the next try.
        mbLabelNotStored = true;
        return 0;
    } else if (text(ctl::txtLabelSearchGroups).isEmpty()) {
        gGLOB_ShowMessage(3, 1, kOkWarning, code);
        return 0;
    } else if (createAsked(code, text(ctl::txtLabelSearchGroups))) {
        result = mInsertLabel(code, text(ctl::txtLabelSearchGroups), QStringLiteral("group")) ? 1 : 0;
    }
    // Reached after a hit, a refusal or an attempt to create the label. If the insert itself
    // failed, mInsertLabel has raised the flag and the text stays.
    if (!mbLabelNotStored) setText(ctl::txtLabelSearchGroups, QString());
    return result;
}

int32_t frm_Properties::mlGetPictLabelData() {
    mbLabelNotStored = false;
    const QString code = text(ctl::txtLabelCodePict);
    // An unchanged code ends here before the server is asked, so an answer of 0 does not by itself
    // mean that the label is missing.
    if (code == msPrevPictLabelCode) return 0;
    int32_t result = 0;
    const Label label =
        lookUp(code, mVAL_lValue(text(ctl::txtLabelLenPict)), mVAL_lValue(text(ctl::txtLabelHghtPict)));
    if (label.found) {
        setCaption(ctl::lblLabelDescTextPict, label.description.trimmed());
        result = 1;
    } else if (label.unread) {
        // The failed call's box has said why: the code and search text typed stay, for the next try.
        mbLabelNotStored = true;
        return 0;
    } else if (text(ctl::txtLabelSearchPict).isEmpty()) {
        gGLOB_ShowMessage(3, 1, kOkWarning, code);
        // With the remembered code back in the box, the next look-up finds it unchanged and ends
        // early instead of repeating the message.
        setText(ctl::txtLabelCodePict, msPrevPictLabelCode);
        return 0;
    } else if (createAsked(code, text(ctl::txtLabelSearchPict))) {
        result = mInsertLabel(code, text(ctl::txtLabelSearchPict), QStringLiteral("picture")) ? 1 : 0;
    }
    if (!mbLabelNotStored) setText(ctl::txtLabelSearchPict, QString());
    return result;
}

// Inserts the label, commits it, and changes the window only when both have succeeded. The owner,
// "field", "group" or "picture", chooses the captions and boxes to fill; with another owner the
// label is stored and nothing on screen changes.
bool frm_Properties::mInsertLabel(const QString& sCLab, const QString& sDesc, const QString& sLabelOwner) {
    QString originPackage, originVersion, originRelease, originCustomization;
    // The label is stored under the package, version, release and customization this call hands
    // back, which need not be those of the form.
    gEXT_GetOrigVrc(gsPackage, gsVersion, gsRelease, gsCustomization, originPackage, originVersion,
                    originRelease, originCustomization);
    int16_t height = 0;
    int16_t length = 0;
    // The size is worked out from the description; the same numbers go into the stored label and,
    // for a field or picture, into the size boxes.
    gEXT_CompLabelDims(sDesc, height, length);
    const QString searchKey = gEXT_CompSeak(sDesc);
    if (!gEXT_InsertTable140(gsFormKeyLanguage, originPackage, sCLab, height, length, originVersion,
                             originRelease, originCustomization, sDesc, searchKey)) {
        // The call's box told why; what the user typed stays for the next try.
        mbLabelNotStored = true;
        gGLOB_WriteLog(QStringLiteral("New label not inserted"));
        return false;
    }
    // A label whose commit failed is not kept: the look-up reports it as not found.
    if (gHULM_CommitBatch() != 0) {
        // The flag is not raised here, so the group and picture look-ups empty the search text
        // after a failed commit, whereas they keep it after a failed insert.
        gGLOB_WriteLog(QStringLiteral("New label not inserted"));
        return false;
    }
    gGLOB_WriteLog(QStringLiteral("New label inserted"));
    if (sLabelOwner == QLatin1String("field")) {
        setCaption(ctl::lblLabelDescSOText, sDesc);
        setText(ctl::txtLabelLengthSO, QString::number(length));
        setText(ctl::txtLabelHeightSO, QString::number(height));
    } else if (sLabelOwner == QLatin1String("group")) {
        setCaption(ctl::lblGroupFrameDescText, sDesc);
        setCaption(ctl::lblGroupTabDescText, sDesc);
    } else if (sLabelOwner == QLatin1String("picture")) {
        setCaption(ctl::lblLabelDescTextPict, sDesc);
        setText(ctl::txtLabelLenPict, QString::number(length));
        setText(ctl::txtLabelHghtPict, QString::number(height));
    }
    return true;
}

void frm_Properties::mGetLabelDataWithDesc(const QString& sLabelSearchString) {
    // Raised before the first return, so leaving the search button does not wipe the text of a
    // search without a result.
    mbFieldLabelByDesc = true;
    const int soLength = mVAL_lValue(text(ctl::txtLabelLengthSO));
    const int soHeight = mVAL_lValue(text(ctl::txtLabelHeightSO));
    const Found label = searchByDescription(sLabelSearchString);
    if (label.unread) return;  // the search text typed stays, for the next try
    if (!label.found) {
        gGLOB_ShowMessage(2, 26, kOkWarning, sLabelSearchString);
        // The search text stays in its box. If the user now types a code that does not exist,
        // mlGetLabelData offers to create it with that text as its description.
        setFocus(ctl::txtLabelCode);
        return;
    }
    setText(ctl::txtLabelSearchString, QString());
    setText(ctl::txtLabelCode, label.code);
    setText(ctl::txtLabelLengthSO, QString::number(label.length));
    setText(ctl::txtLabelHeightSO, QString::number(label.height));
    setCaption(ctl::lblLabelDescSOText, label.description);
    const int moValue = mVAL_lValue(text(ctl::txtLabelLengthMO));
    // Unlike in mlGetLabelData, a length of 0 is raised too when the link is off: with 15
    // calculated, 0 becomes 15.
    const int moLength =
        ticked(ctl::chkLinkLabLenToDispLen) ? moValue : std::max<int>(mCalculateFieldLength(), moValue);
    const bool oneView = gZGLOB_IsOneViewForm();
    if (!text(ctl::txtDomainPackage).isEmpty() && !oneView &&
        (moLength != soLength || mVAL_lValue(text(ctl::txtLabelHeightMO)) != soHeight)) {
        const Label mo = lookUp(label.code, moLength, mVAL_lValue(text(ctl::txtLabelHeightMO)));
        if (mo.found) {
            setCaption(ctl::lblLabelDescMOText, mo.description.trimmed());
        } else {
            setCaption(ctl::lblLabelDescMOText, QString());
            gGLOB_ShowMessage(3, 10, kOkWarning, gZGLOB_GetLabel(QStringLiteral("qxlmd308.inmo")));
        }
        return;
    }
    if (oneView) return;
    setCaption(ctl::lblLabelDescMOText, text(ctl::lblLabelDescSOText));
    // With the link on, the multi-occurrence length keeps its value; the height below follows the
    // single-occurrence one in both cases.
    if (!ticked(ctl::chkLinkLabLenToDispLen)) setText(ctl::txtLabelLengthMO, text(ctl::txtLabelLengthSO));
    setText(ctl::txtLabelHeightMO, text(ctl::txtLabelHeightSO));
}

void frm_Properties::mGetGroupLabelWithDesc(const QString& sLabelSearchString) {
    mbGroupLabelByDesc = true;
    const Found label = searchByDescription(sLabelSearchString);
    if (label.unread) return;  // the search text typed stays, for the next try
    if (!label.found) {
        gGLOB_ShowMessage(2, 26, kOkWarning, sLabelSearchString);
        setFocus(ctl::txtGroupLabelCode);
        return;
    }
    setText(ctl::txtLabelSearchGroups, QString());
    setText(ctl::txtGroupLabelCode, label.code);
    // The search gives a single description, so frame and tab are fetched by the code just found.
    // The search text is already empty, so a code not found there leads to a message and not to an
    // offer to create it.
    mlGetGroupLabelData();
}

void frm_Properties::mGetPictLabelWithDesc(const QString& sLabelSearchString) {
    mbPictLabelByDesc = true;
    const Found label = searchByDescription(sLabelSearchString);
    if (label.unread) return;  // the search text typed stays, for the next try
    if (!label.found) {
        gGLOB_ShowMessage(2, 26, kOkWarning, sLabelSearchString);
        setFocus(ctl::txtLabelCodePict);
        return;
    }
    setText(ctl::txtLabelSearchPict, QString());
    setText(ctl::txtLabelCodePict, label.code);
    // Description and sizes come straight from the search result, so no second look-up by code is
    // made here.
    setCaption(ctl::lblLabelDescTextPict, label.description);
    setText(ctl::txtLabelHghtPict, QString::number(label.height));
    setText(ctl::txtLabelLenPict, QString::number(label.length));
}

void frm_Properties::mResetLabelProps() {
    setText(ctl::txtLabelCode, QString());
    setText(ctl::txtLabelLengthSO, QStringLiteral("0"));
    setText(ctl::txtLabelHeightSO, QStringLiteral("1"));
    setText(ctl::txtLabelLengthMO, QStringLiteral("0"));
    setText(ctl::txtLabelHeightMO, QStringLiteral("1"));
    // An empty list has no entry 0 to choose, so it gets -1, which stands for no choice.
    c_.setListIndex(ctl::cboLabelPosition, c_.itemCount(ctl::cboLabelPosition) > 0 ? 0 : -1);
    setCaption(ctl::lblLabelDescSOText, QString());
    setCaption(ctl::lblLabelDescMOText, QString());
}

void frm_Properties::mResetGroupLabelProps() {
    // The group label code is not touched, whereas the field and picture resets empty theirs.
    setCaption(ctl::lblGroupFrameDescText, QString());
    setCaption(ctl::lblGroupTabDescText, QString());
}

void frm_Properties::mResetPictLabelProps() {
    setText(ctl::txtLabelCodePict, QString());
    setCaption(ctl::lblLabelDescTextPict, QString());
    setText(ctl::txtLabelLenPict, QStringLiteral("0"));
    setText(ctl::txtLabelHghtPict, QStringLiteral("1"));
    c_.setListIndex(ctl::cboLabelPosPict, c_.itemCount(ctl::cboLabelPosPict) > 0 ? 0 : -1);
}

bool frm_Properties::mbGetTableFieldData(const QString& psFieldName) {
    // The name is cut by position: "qxlmd422.fdnm" gives package "qx", module "lmd", table "422"
    // and field "fdnm". Character 8, the separator, is skipped, and the field is padded with
    // blanks to its dictionary length.
    const QString package = psFieldName.mid(0, 2);
    const QString module = psFieldName.mid(2, 3);
    const QString table = psFieldName.mid(5, 3);
    const QString field = psFieldName.mid(9).leftJustified(
        gCALV_lDictFieldLength(QStringLiteral("qxlmd422"), QStringLiteral("fdnm")), QLatin1Char(' '));
    QString version, release, customization;
    // Runs first because the version, release and customization it finds are needed to ask for the
    // field itself.
    if (!gEXT_GetTableVrc(package, module, table, 0, version, release, customization)) {
        mbCurrentIsTableField = false;
        return false;
    }
    QString domainPackage, domainCode, labelCode, refPackage, initial;
    qint32 mandatory = 0, elements = 0, c = 0, d = 0;
    if (!gEXT_GetTablefieldInfo(package, module, table, field, domainPackage, domainCode, mandatory,
                                labelCode, refPackage, elements, c, d, initial, version, release,
                                customization)) {
        mbCurrentIsTableField = false;
        return false;
    }
    // Leaves before the window or its remembered table state has been changed.
    if (c == 2 || d == 1) return false;
    miTableNrOfElements = clamp16(elements);
    // The field counts as a reference field when its reference package holds more than blanks;
    // msNewNodeType follows from this.
    mbTableRefField = mbCurrentTableRef = !refPackage.trimmed().isEmpty();
    msTableDefault = initial.trimmed();
    mbTableMandatoryField = mbCurrentTableMandatory = mandatory == 1;
    mbCurrentIsTableField = true;
    msNewNodeType = mbTableRefField ? QStringLiteral("reffield") : QStringLiteral("tablefield");
    tick(ctl::chkMandatoryInput, mbTableMandatoryField);
    // A field that is mandatory in the table cannot be made optional here, so the box is ticked
    // and locked.
    setEnabled(ctl::chkMandatoryInput, !mbTableMandatoryField);
    // Has to come before the label is filled in, because it empties the code and puts the sizes
    // back to their starting values.
    mResetLabelProps();
    const QString label = labelCode.trimmed();
    // A field without a label code of its own is looked up under its full field name.
    setText(ctl::txtLabelCode, label.isEmpty() ? psFieldName : label);
    for (const props::ControlId& name : {ctl::txtLabelCode, ctl::txtLabelSearchString, ctl::cmdLabelSearch})
        setEnabled(name, true);
    if (!text(ctl::txtLabelCode).isEmpty()) {
        // mlGetLabelData reads the length from this box, so it must be set before the call. An
        // answer of 0, whether the label is missing, refused or could not be read, empties the
        // code again.
        setText(ctl::txtLabelLengthSO, QStringLiteral("20"));
        if (mlGetLabelData(true) == 0) setText(ctl::txtLabelCode, QString());
    }
    setText(ctl::txtDomainPackage, domainPackage.trimmed());
    setText(ctl::txtDomainCode, domainCode.trimmed());
    // The key joins the texts of both domain boxes, so they have to be filled before this call.
    gCALV_iRefreshDomainIndex(mlCurIndex, text(ctl::txtDomainPackage) + text(ctl::txtDomainCode));
    readUnreadDomains();
    // Without a table default the caption keeps its former text. For data type 7 the default is
    // shown through msGetEnumDesc, for other types as it was read.
    if (!msTableDefault.isEmpty())
        setCaption(ctl::lblTableDefaultVal,
                   shownDataType() == 7 ? msGetEnumDesc(msTableDefault) : msTableDefault);
    // Set once more at the end, so that the tick holds even if a reaction to the values filled in
    // above has changed it.
    if (mbTableMandatoryField) tick(ctl::chkMandatoryInput, true);
    return true;
}
