// The reactions of the window's inputs: the leave-control check with its skip-once flag, the leave,
// entry and key handlers of the boxes, the click rules of the check boxes and the label search
// buttons.
#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_State.h"
#include "properties/PropertiesDialog.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kDoubleQuote = 34;

bool isDigit(int key) {
    return key >= '0' && key <= '9';
}

const QStringList kNumberBoxes = {QStringLiteral("txtElement"),          QStringLiteral("txtLabelLengthSO"),
                                  QStringLiteral("txtLabelLengthMO"),    QStringLiteral("txtLabelLenPict"),
                                  QStringLiteral("txtLabelHeightSO"),    QStringLiteral("txtLabelHeightMO"),
                                  QStringLiteral("txtLabelHghtPict"),    QStringLiteral("txtMaxDispLen"),
                                  QStringLiteral("txtMaxInpLen"),        QStringLiteral("txtMinInpLength"),
                                  QStringLiteral("txtStartPosOfString"), QStringLiteral("txtGroupCols")};
const QStringList kSearchBoxes = {QStringLiteral("txtLabelSearchString"),
                                  QStringLiteral("txtLabelSearchPict"),
                                  QStringLiteral("txtLabelSearchGroups")};
const QStringList kLengthBoxes = {QStringLiteral("txtLabelLengthSO"), QStringLiteral("txtLabelLengthMO"),
                                  QStringLiteral("txtLabelLenPict")};
const QStringList kHeightBoxes = {QStringLiteral("txtLabelHeightSO"), QStringLiteral("txtLabelHeightMO"),
                                  QStringLiteral("txtLabelHghtPict")};

// Leave handlers that clear the skip-once flag and do nothing else.
const QStringList kClearOnly = {"optGroupAlignmentDef",
                                "optGroupAlignmentSpec",
                                "cboFieldType",
                                "cboFieldZoom",
                                "cboLabelPosPict",
                                "chkDefault",
                                "chkDependent",
                                "chkEchoField",
                                "chkFieldInMultiOcc",
                                "chkFieldInSingleOcc",
                                "chkMultiOcc",
                                "chkSingleOcc",
                                "chkGroupInMultiOcc",
                                "chkGroupInSingleOcc",
                                "chkImmediateBehind",
                                "chkLinkDisplFormatToDomain",
                                "chkLinkMaxDisplLenToDomain",
                                "chkLinkMaxInpLenToDomain",
                                "chkMandatoryInput",
                                "chkNoControl",
                                "chkRepeatingGroup",
                                "chkShowGroupBox",
                                "cmdCancel",
                                "cmdOk",
                                "cmdDomainZoom",
                                "cmdGroupLabelsZoom",
                                "cmdMessageZoom",
                                "cmdLabelsZoom",
                                "cmdLabelsZoomPict",
                                "cmdZoomFieldZoom",
                                "cmdZoomSessionTable",
                                "txtDefaultValue"};

// The remembered text of each label-size box.
QString* rememberedSize(const QString& box) {
    if (box == QLatin1String("txtLabelLengthSO")) return &msPrevLabelLengthSO;
    if (box == QLatin1String("txtLabelHeightSO")) return &msPrevLabelHeightSO;
    if (box == QLatin1String("txtLabelLengthMO")) return &msPrevLabelLengthMO;
    if (box == QLatin1String("txtLabelHeightMO")) return &msPrevLabelHeightMO;
    if (box == QLatin1String("txtLabelLenPict")) return &msPrevLabelLenPict;
    if (box == QLatin1String("txtLabelHghtPict")) return &msPrevLabelHghtPict;
    return nullptr;
}

// The search flag and Search button of each label search box.
struct SearchBox {
    const char* box;
    const char* button;
    bool frm_Properties::*flag;
};
constexpr SearchBox kSearches[] = {
    {"txtLabelSearchString", "cmdLabelSearch", &frm_Properties::mbFieldLabelByDesc},
    {"txtLabelSearchPict", "cmdLabelSearchPict", &frm_Properties::mbPictLabelByDesc},
    {"txtLabelSearchGroups", "cmdLabelSearchGroups", &frm_Properties::mbGroupLabelByDesc},
};

}  // namespace

bool frm_Properties::mbValidate_OnLostFocus(const QString& pcCtrl, int iLevel, const QString& sType) {
    const props::Control& now = c_[c_.activeControl()];
    // While the user is on Cancel nothing is checked, before the window is applied too. The flag of
    // a check that has just failed is obeyed by the leave checks only: before the window is applied
    // every rule runs.
    if (now.name == QLatin1String("cmdCancel")) return true;
    if (!mbWholeWindowCheck && mbSkipValidation) {
        mbSkipValidation = false;
        return true;
    }
    if (gVAL_ValidateControl(*this, pcCtrl, iLevel, sType)) return true;
    mbSkipValidation = true;
    // A control on a page that is not shown gets its page first, then the focus.
    const int page = c_.pageOf(pcCtrl);
    if (page > 0 && isFieldMode()) {
        c_.setSelectedTab(page);
        tabProperties_Click();
    }
    const props::Control& control = c_[pcCtrl];
    if (control.enabled && control.visible) {
        setFocus(pcCtrl);
    } else if (isFieldMode() && c_.visible(QStringLiteral("txtFieldName"))) {
        c_.setSelectedTab(1);
        tabProperties_Click();
        setFocus(QStringLiteral("txtFieldName"));
    }
    return false;
}

// --- reactions ------------------------------------------------------------------------------------

void frm_Properties::onReaction(const QString& name, props::Reaction reaction) {
    if (reaction == props::Reaction::Change) {
        if (name == QLatin1String("txtIcon") && text("txtIcon").size() > 16)
            setText("txtIcon", text("txtIcon").left(16));
        else if (name == QLatin1String("cboDefaultValue"))
            setText("txtDefaultValue", text("cboDefaultValue"));
        return;
    }
    static const QStringList rules = {"chkSingleOcc", "chkMultiOcc", "chkShowGroupBox", "chkFieldInMultiOcc",
                                      "chkViewField"};
    if (rules.contains(name))
        clickRule(name);
    else if (name == QLatin1String("chkDependent"))
        chkDependent_Click();
    else if (name == QLatin1String("chkNoControl"))
        chkNoControl_Click();
    else if (name == QLatin1String("cboFieldType"))
        mEnableFields(!ticked("chkNoControl"));
    else if (name == QLatin1String("cboFieldZoom"))
        cboFieldZoom_Click();
    else if (name == QLatin1String("chkDefault"))
        chkDefault_Click();
    else if (name == QLatin1String("optCheckbox"))
        optionClick(1);
    else if (name == QLatin1String("optListbox"))
        optionClick(2);
    else if (name == QLatin1String("optOptionset"))
        optionClick(3);
    else if (name == QLatin1String("chkLinkLabLenToDispLen"))
        chkLinkLabLenToDispLen_Click();
    else if (name == QLatin1String("chkLinkDisplFormatToDomain"))
        chkLinkDisplFormatToDomain_Click();
    else if (name == QLatin1String("chkLinkMaxDisplLenToDomain"))
        chkLinkMaxDisplLenToDomain_Click();
    else if (name == QLatin1String("chkLinkMaxInpLenToDomain"))
        chkLinkMaxInpLenToDomain_Click();
    else if (name == QLatin1String("chkMultiCurrency"))
        chkMultiCurrency_Click();
    else if (name == QLatin1String("cboDefaultValue"))
        cboDefaultValue_Click();
}

void frm_Properties::onButton(const QString& name) {
    if (name == QLatin1String("cmdOk")) return cmdOk_Click();
    if (name == QLatin1String("cmdCancel")) return cmdCancel_Click();
    if (name == QLatin1String("cmdHelp")) return cmdHelp_Click();
    if (name == QLatin1String("cmdPrev")) return cmdPrev_Click();
    if (name == QLatin1String("cmdNext")) return cmdNext_Click();
    if (name.startsWith(QLatin1String("cmdLabelSearch"))) return searchButtonClick(name);
    if (name == QLatin1String("cmdFieldNameZoom")) return cmdFieldNameZoom_Click();
    if (name == QLatin1String("cmdDomainZoom")) return cmdDomainZoom_Click();
    if (name == QLatin1String("cmdLabelsZoom")) return cmdLabelsZoom_Click();
    if (name == QLatin1String("cmdMessageZoom")) return cmdMessageZoom_Click();
    if (name == QLatin1String("cmdZoomFieldZoom")) return cmdZoomFieldZoom_Click();
    if (name == QLatin1String("cmdZoomSessionTable")) return cmdZoomSessionTable_Click();
    if (name == QLatin1String("cmdZoomSearchDesc")) return cmdZoomSearchDesc_Click();
    if (name == QLatin1String("cmdLabelsZoomPict")) return cmdLabelsZoomPict_Click();
    if (name == QLatin1String("cmdGroupLabelsZoom")) return cmdGroupLabelsZoom_Click();
    if (name == QLatin1String("cmdIconZoom")) return cmdIconZoom_Click();
    if (name == QLatin1String("cmdDocuText")) return cmdDocuText_Click();
    if (name == QLatin1String("imgIcon")) return imgIcon_Click();
}

// --- entry and key handlers -------------------------------------------------------------------------

void frm_Properties::onGotFocus(const QString& name) {
    for (const SearchBox& s : kSearches)
        if (name == QLatin1String(s.box)) this->*s.flag = false;
    if (QString* remembered = rememberedSize(name)) *remembered = c_.text(name);
    static const QStringList noSelection = {"txtIcon", "txtSearchDesc", "txtZoomInd"};
    if (dialog_ && c_[name].kind == props::Kind::TextBox && !noSelection.contains(name))
        dialog_->selectAll(name);
}

int frm_Properties::onKeyPress(const QString& name, int keyAscii, int selected) {
    const int allowed = keyFilter(name, keyAscii);
    // The longest text of a box limits what can be typed, never what code puts there.
    const int maxLength = c_[name].maxLength;
    if (allowed >= 32 && maxLength > 0 && c_.text(name).size() - selected >= maxLength) return 0;
    return allowed;
}

int frm_Properties::keyFilter(const QString& name, int keyAscii) {
    const QString current = c_.text(name);
    const bool editing = keyAscii == kEnter || keyAscii == kBackspace;
    if (name == QLatin1String("txtFieldName")) mbFieldNameValidated = false;
    if (name == QLatin1String("txtDispHeight"))
        return editing || (isDigit(keyAscii) && current.size() < 2) ? keyAscii : 0;
    if (kNumberBoxes.contains(name)) return editing || isDigit(keyAscii) ? keyAscii : 0;
    if (name == QLatin1String("txtIcon")) return editing || current.size() <= 16 ? keyAscii : 0;
    if (kSearchBoxes.contains(name)) return editing || current.size() != 70 ? keyAscii : 0;
    if (name == QLatin1String("txtLangUnitExpr")) return keyAscii == kDoubleQuote ? 0 : keyAscii;
    return keyAscii;
}

// --- leave handlers ---------------------------------------------------------------------------------

void frm_Properties::normaliseNumber(const QString& name) {
    c_.setText(name, QString::number(mVAL_lValue(c_.text(name))));
}

void frm_Properties::leaveWithCheck(const QString& name, const QString&, bool clearFlagFirst) {
    if (clearFlagFirst) mbSkipValidation = false;
    mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString());
}

void frm_Properties::onLostFocus(const QString& name, const QString& gained) {
    const auto goesTo = [&gained](std::initializer_list<const char*> neighbours) {
        for (const char* n : neighbours)
            if (gained == QLatin1String(n)) return true;
        return false;
    };
    if (kClearOnly.contains(name) || name == QLatin1String("tabProperties")) {
        mbSkipValidation = false;
        return;
    }
    for (const SearchBox& s : kSearches) {
        if (name == QLatin1String(s.button)) return searchButtonLostFocus(name);
        if (name != QLatin1String(s.box)) continue;
        mbSkipValidation = false;
        if (gained != QLatin1String(s.button)) c_.setText(name, QString());
        return;
    }
    if (kLengthBoxes.contains(name) || kHeightBoxes.contains(name)) {
        mbSkipValidation = false;
        normaliseNumber(name);
        const int value = mVAL_lValue(c_.text(name));
        if (kLengthBoxes.contains(name) && value > 70) c_.setText(name, QStringLiteral("70"));
        if (kHeightBoxes.contains(name) && value == 0) c_.setText(name, QStringLiteral("1"));
        if (kHeightBoxes.contains(name) && value > 3) c_.setText(name, QStringLiteral("3"));
        mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QStringLiteral("0"));
        return;
    }
    if (name == QLatin1String("txtMaxDispLen") || name == QLatin1String("txtMaxInpLen")) {
        mbSkipValidation = false;
        normaliseNumber(name);
        linkMultiOccLabelLength();
        mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString());
        return;
    }
    if (name == QLatin1String("txtElement")) {
        normaliseNumber(name);
        setElementLabels(text("txtElement"));
        mbSkipValidation = false;
        return;
    }
    if (name == QLatin1String("txtMinInpLength") || name == QLatin1String("txtStartPosOfString")) {
        mbSkipValidation = false;
        normaliseNumber(name);
        return;
    }
    if (name == QLatin1String("cboLabelPosition") || name == QLatin1String("txtFieldNamePict") ||
        name == QLatin1String("txtLangUnitExpr") || name == QLatin1String("txtInpRefExpr"))
        return leaveWithCheck(name, gained, false);
    if (name == QLatin1String("txtDisplayFormat")) {
        leaveWithCheck(name, gained, false);
        linkMultiOccLabelLength();
        return;
    }
    if (name == QLatin1String("txtDomainCode")) {
        if (!goesTo({"cmdDomainZoom", "chkNoControl", "txtDomainPackage"}))
            leaveWithCheck(name, gained, false);
        return;
    }
    if (name == QLatin1String("txtDomainPackage")) {
        if (!goesTo({"cmdDomainZoom", "chkNoControl", "txtDomainCode"})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == QLatin1String("txtFieldName")) {
        if (goesTo({"cmdFieldNameZoom"})) return;
        leaveWithCheck(name, gained, false);
        mbFieldNameValidated = true;
        return;
    }
    if (name == QLatin1String("cmdFieldNameZoom")) {
        if (gained != QLatin1String("txtFieldName") && !mbFieldNameValidated)
            onLostFocus(QStringLiteral("txtFieldName"), gained);
        return;
    }
    if (name == QLatin1String("txtFieldZoomTo")) {
        if (goesTo({"cmdZoomFieldZoom", "cboFieldZoom"})) return;
        if (mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString())) {
            const QString table = c_[QStringLiteral("cmdZoomSessionTable")].tag;
            if (!table.isEmpty()) {
                msZoomSessionTable = table;
                c_.setTag(QStringLiteral("cmdZoomSessionTable"), QString());
            }
        }
        return;
    }
    if (name == QLatin1String("txtGroupCols")) {
        if (text("txtGroupCols").isEmpty()) setText("txtGroupCols", QStringLiteral("1"));
        if (!goesTo({"cmdGroupLabelsZoom"})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == QLatin1String("txtGroupLabelCode")) {
        if (!goesTo({"cmdGroupLabelsZoom", "txtLabelSearchGroups"})) leaveWithCheck(name, gained, false);
        setText("txtLabelSearchGroups", QString());
        return;
    }
    if (name == QLatin1String("txtLabelCodePict")) {
        if (!goesTo({"cmdLabelsZoomPict", "txtLabelSearchPict"})) leaveWithCheck(name, gained, false);
        setText("txtLabelSearchPict", QString());
        return;
    }
    if (name == QLatin1String("txtLabelCode")) {
        if (!goesTo({"cmdLabelsZoom"})) leaveWithCheck(name, gained, false);
        setText("txtLabelSearchString", QString());
        return;
    }
    if (name == QLatin1String("txtZoomReturnField")) {
        if (!goesTo({"cmdZoomSessionTable", "cboFieldZoom"})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == QLatin1String("txtMessage")) {
        mbSkipValidation = false;
        if (!goesTo({"cmdMessageZoom"})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == QLatin1String("txtSearchDesc")) {
        mbSkipValidation = false;
        if (!goesTo({"cmdZoomSearchDesc"})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == QLatin1String("txtIcon")) {
        mbSkipValidation = false;
        if (goesTo({"cmdIconZoom"})) return;
        iconStep(mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString()));
        return;
    }
}

void frm_Properties::iconStep(bool passed) {
    if (!passed) {
        setText("txtIcon", QString());
        return;
    }
    loadIconPreview(text("txtIcon").trimmed());
}

// --- click rules and label search ---------------------------------------------------------------------

void frm_Properties::clickRule(const QString& name) {
    const bool on = c_.ticked(name);
    if (name == QLatin1String("chkSingleOcc")) {
        setEnabled("chkNewPage", on);
    } else if (name == QLatin1String("chkMultiOcc")) {
        setEnabled("chkRichView", on);
        setEnabled("chkNewPageMO", on);
    } else if (name == QLatin1String("chkShowGroupBox")) {
        setEnabled("chkCheckOnBox", on);
    } else if (name == QLatin1String("chkFieldInMultiOcc")) {
        setEnabled("chkGrid", on && !gZGLOB_IsOneViewForm());
    } else if (name == QLatin1String("chkViewField")) {
        const FieldDefinition* f = fieldAt(mlCurIndex);
        setEnabled("chkOccIndependent",
                   on && !gCALV_bIsMainTableField(mlCurIndex) && f && f->bFieldInMultiOcc);
    }
}

void frm_Properties::chkDependent_Click() {
    if (gZGLOB_IsOneViewForm()) return;
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    DesignTree& t = tree();
    const DesignNode node = t.selected();
    int viewType = 0;
    int parent = 0;
    gbIsViewField(t, mlCurIndex, node, ticked("chkDependent"), viewType, parent);
    if (viewType == 3) {
        tick("chkViewField", true);
        setEnabled("chkViewField", false);
        const FieldDefinition* viewField = fieldAt(parent);
        tick("chkOccIndependent", viewField && viewField->bOccIndependentViewField);
        setEnabled("chkOccIndependent", false);
        return;
    }
    tick("chkViewField", f->bIsViewField);
    const bool underField = gCALV_bIsFieldKey(t.key(t.parent(node))) || gCALV_bPreviousIsField(t, node);
    setEnabled("chkViewField", !(ticked("chkDependent") && underField));
    tick("chkOccIndependent", viewType == 1 && f->bOccIndependentViewField);
    setEnabled("chkOccIndependent", viewType == 1 && enabled("chkViewField") &&
                                        !gCALV_bIsMainTableField(mlCurIndex) && f->bFieldInMultiOcc);
}

void frm_Properties::searchButtonClick(const QString& button) {
    for (const SearchBox& s : kSearches) {
        if (button != QLatin1String(s.button)) continue;
        const QString search = c_.text(QLatin1String(s.box));
        if (search.isEmpty()) return;
        if (button == QLatin1String("cmdLabelSearch"))
            mGetLabelDataWithDesc(search);
        else if (button == QLatin1String("cmdLabelSearchPict"))
            mGetPictLabelWithDesc(search);
        else
            mGetGroupLabelWithDesc(search);
        return;
    }
}

void frm_Properties::searchButtonLostFocus(const QString& button) {
    mbSkipValidation = false;
    for (const SearchBox& s : kSearches)
        if (button == QLatin1String(s.button) && !(this->*s.flag))
            c_.setText(QLatin1String(s.box), QString());
}
