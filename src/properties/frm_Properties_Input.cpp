// The reactions of the window's inputs: the leave-control check with its skip-once flag, the leave,
// entry and key handlers of the boxes, the click rules of the check boxes and the label search
// buttons.
#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global_State.h"
#include "properties/PropertiesDialog.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_ZarnGlobal_FormHeader.h"

namespace {

// Routes the window's focus, key, change and click events, which arrive with a control's id, to
// the rule for that control. Entering a box remembers or resets state, keys are filtered while
// typing, and leaving tidies the text and runs the check through mbValidate_OnLostFocus. A failed
// check sets mbSkipValidation, and the next leave check uses it up without validating, so one
// mistake does not raise a chain of messages. mbLabelNotStored and the flags in kSearches decide
// whether a typed search text survives a leave. Click rules mostly switch the enabled state of
// dependent controls.
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kDoubleQuote = 34;

bool isDigit(int key) {
    return key >= '0' && key <= '9';
}

// keyFilter lets digits, Enter and Backspace into these boxes. txtDispHeight is not listed because
// its own rule, with a limit of two characters, is tested before this list.
const QStringList kNumberBoxes = {ctl::txtElement,       ctl::txtLabelLengthSO,    ctl::txtLabelLengthMO,
                                  ctl::txtLabelLenPict,  ctl::txtLabelHeightSO,    ctl::txtLabelHeightMO,
                                  ctl::txtLabelHghtPict, ctl::txtMaxDispLen,       ctl::txtMaxInpLen,
                                  ctl::txtMinInpLength,  ctl::txtStartPosOfString, ctl::txtGroupCols};
const QStringList kSearchBoxes = {ctl::txtLabelSearchString, ctl::txtLabelSearchPict,
                                  ctl::txtLabelSearchGroups};
// These two lists choose the limits applied on leaving: a length is cut to 70, a height is held
// between 1 and 3.
const QStringList kLengthBoxes = {ctl::txtLabelLengthSO, ctl::txtLabelLengthMO, ctl::txtLabelLenPict};
const QStringList kHeightBoxes = {ctl::txtLabelHeightSO, ctl::txtLabelHeightMO, ctl::txtLabelHghtPict};

// Leave handlers that clear the skip-once flag and do nothing else.
const QStringList kClearOnly = {ctl::optGroupAlignmentDef,
                                ctl::optGroupAlignmentSpec,
                                ctl::cboFieldType,
                                ctl::cboFieldZoom,
                                ctl::cboLabelPosPict,
                                ctl::chkDefault,
                                ctl::chkDependent,
                                ctl::chkEchoField,
                                ctl::chkFieldInMultiOcc,
                                ctl::chkFieldInSingleOcc,
                                ctl::chkMultiOcc,
                                ctl::chkSingleOcc,
                                ctl::chkGroupInMultiOcc,
                                ctl::chkGroupInSingleOcc,
                                ctl::chkImmediateBehind,
                                ctl::chkLinkDisplFormatToDomain,
                                ctl::chkLinkMaxDisplLenToDomain,
                                ctl::chkLinkMaxInpLenToDomain,
                                ctl::chkMandatoryInput,
                                ctl::chkNoControl,
                                ctl::chkRepeatingGroup,
                                ctl::chkShowGroupBox,
                                ctl::cmdCancel,
                                ctl::cmdOk,
                                ctl::cmdDomainZoom,
                                ctl::cmdGroupLabelsZoom,
                                ctl::cmdMessageZoom,
                                ctl::cmdLabelsZoom,
                                ctl::cmdLabelsZoomPict,
                                ctl::cmdZoomFieldZoom,
                                ctl::cmdZoomSessionTable,
                                ctl::txtDefaultValue};

// The remembered text of each label-size box.
QString* rememberedSize(const props::ControlId& box) {
    if (box == ctl::txtLabelLengthSO) return &msPrevLabelLengthSO;
    if (box == ctl::txtLabelHeightSO) return &msPrevLabelHeightSO;
    if (box == ctl::txtLabelLengthMO) return &msPrevLabelLengthMO;
    if (box == ctl::txtLabelHeightMO) return &msPrevLabelHeightMO;
    if (box == ctl::txtLabelLenPict) return &msPrevLabelLenPict;
    if (box == ctl::txtLabelHghtPict) return &msPrevLabelHghtPict;
    // Null tells onGotFocus that the box has no remembered size, so nothing is stored for it.
    return nullptr;
}

// The search flag and Search button of each label search box.
struct SearchBox {
    props::ControlId box;
    props::ControlId button;
    // A pointer to member, because the table is shared while the flag belongs to a window; it is
    // read and written as this->*s.flag.
    bool frm_Properties::*flag;
};
// A flag goes down when its box is entered, goes up when a search by description starts, and is
// read when the button loses the focus.
const SearchBox kSearches[] = {
    {ctl::txtLabelSearchString, ctl::cmdLabelSearch, &frm_Properties::mbFieldLabelByDesc},
    {ctl::txtLabelSearchPict, ctl::cmdLabelSearchPict, &frm_Properties::mbPictLabelByDesc},
    {ctl::txtLabelSearchGroups, ctl::cmdLabelSearchGroups, &frm_Properties::mbGroupLabelByDesc},
};

}  // namespace

// True means that the focus may move on, not that the value was found valid: it is also the answer
// while Cancel is active and when the skip-once flag is used up. After a failure the method sets
// that flag, tries to bring the control into reach and answers false.
bool frm_Properties::mbValidate_OnLostFocus(const props::ControlId& pcCtrl, int iLevel,
                                            const QString& sType) {
    const props::Control& now = c_[c_.activeControl()];
    // While the user is on Cancel nothing is checked, before the window is applied too. The flag of
    // a check that has just failed is obeyed by the leave checks only: before the window is applied
    // every rule runs.
    if (now.name == ctl::cmdCancel) return true;
    // During a whole-window check the flag is neither obeyed nor cleared, so one left by an
    // earlier leave can still be pending afterwards.
    if (!mbWholeWindowCheck && mbSkipValidation) {
        mbSkipValidation = false;
        return true;
    }
    if (gVAL_ValidateControl(*this, pcCtrl, iLevel, sType)) return true;
    // Set before the focus is moved below, because that move can make another control run its own
    // leave check, which must then be let through once.
    mbSkipValidation = true;
    // A control on a page that is not shown gets its page first, then the focus.
    const int page = c_.pageOf(pcCtrl);
    // The page is switched before the control's state is read, since whether it is visible can
    // depend on the page shown.
    if (page > 0 && isFieldMode()) {
        c_.setSelectedTab(page);
        tabProperties_Click();
    }
    const props::Control& control = c_[pcCtrl];
    // A disabled or hidden control cannot take the focus. Field mode then falls back to the field
    // name on page 1; in the other modes the focus is left where it is. The answer is false in
    // each case.
    if (control.enabled && control.visible) {
        setFocus(pcCtrl);
    } else if (isFieldMode() && c_.visible(ctl::txtFieldName)) {
        c_.setSelectedTab(1);
        tabProperties_Click();
        setFocus(ctl::txtFieldName);
    }
    return false;
}

// --- reactions ------------------------------------------------------------------------------------

void frm_Properties::onReaction(const props::ControlId& name, props::Reaction reaction) {
    // Shortening the icon text can raise Change again, but the second run finds 16 characters and
    // does nothing, so a text of 20 characters is cut once and the chain ends.
    if (reaction == props::Reaction::Change) {
        if (name == ctl::txtIcon && text(ctl::txtIcon).size() > 16)
            setText(ctl::txtIcon, text(ctl::txtIcon).left(16));
        else if (name == ctl::cboDefaultValue)
            setText(ctl::txtDefaultValue, text(ctl::cboDefaultValue));
        // A change stops here and does not reach the click rules, which is how cboDefaultValue can
        // have one rule for a change and another for a click.
        return;
    }
    // These check boxes share clickRule; a name that neither this list nor the chain below knows
    // is ignored without a message.
    static const QStringList rules = {ctl::chkSingleOcc, ctl::chkMultiOcc, ctl::chkShowGroupBox,
                                      ctl::chkFieldInMultiOcc, ctl::chkViewField};
    if (rules.contains(name))
        clickRule(name);
    else if (name == ctl::chkDependent)
        chkDependent_Click();
    else if (name == ctl::chkNoControl)
        chkNoControl_Click();
    else if (name == ctl::cboFieldType)
        mEnableFields(!ticked(ctl::chkNoControl));
    else if (name == ctl::cboFieldZoom)
        cboFieldZoom_Click();
    else if (name == ctl::chkDefault)
        chkDefault_Click();
    else if (name == ctl::optCheckbox)
        optionClick(1);
    else if (name == ctl::optListbox)
        optionClick(2);
    else if (name == ctl::optOptionset)
        optionClick(3);
    else if (name == ctl::chkLinkLabLenToDispLen)
        chkLinkLabLenToDispLen_Click();
    else if (name == ctl::chkLinkDisplFormatToDomain)
        chkLinkDisplFormatToDomain_Click();
    else if (name == ctl::chkLinkMaxDisplLenToDomain)
        chkLinkMaxDisplLenToDomain_Click();
    else if (name == ctl::chkLinkMaxInpLenToDomain)
        chkLinkMaxInpLenToDomain_Click();
    else if (name == ctl::chkMultiCurrency)
        chkMultiCurrency_Click();
    else if (name == ctl::cboDefaultValue)
        cboDefaultValue_Click();
}

void frm_Properties::onButton(const props::ControlId& name) {
    if (name == ctl::cmdOk) return cmdOk_Click();
    if (name == ctl::cmdCancel) return cmdCancel_Click();
    if (name == ctl::cmdHelp) return cmdHelp_Click();
    if (name == ctl::cmdPrev) return cmdPrev_Click();
    if (name == ctl::cmdNext) return cmdNext_Click();
    // One test on the start of the name serves the search buttons. Another button whose name began
    // the same way would also land in searchButtonClick, which does nothing for a name without a
    // row in kSearches.
    if (name.name().startsWith(ctl::cmdLabelSearch.name())) return searchButtonClick(name);
    if (name == ctl::cmdFieldNameZoom) return cmdFieldNameZoom_Click();
    if (name == ctl::cmdDomainZoom) return cmdDomainZoom_Click();
    if (name == ctl::cmdLabelsZoom) return cmdLabelsZoom_Click();
    if (name == ctl::cmdMessageZoom) return cmdMessageZoom_Click();
    if (name == ctl::cmdZoomFieldZoom) return cmdZoomFieldZoom_Click();
    if (name == ctl::cmdZoomSessionTable) return cmdZoomSessionTable_Click();
    if (name == ctl::cmdZoomSearchDesc) return cmdZoomSearchDesc_Click();
    if (name == ctl::cmdLabelsZoomPict) return cmdLabelsZoomPict_Click();
    if (name == ctl::cmdGroupLabelsZoom) return cmdGroupLabelsZoom_Click();
    if (name == ctl::cmdIconZoom) return cmdIconZoom_Click();
    if (name == ctl::cmdDocuText) return cmdDocuText_Click();
    if (name == ctl::imgIcon) return imgIcon_Click();
}

// --- entry and key handlers -------------------------------------------------------------------------

void frm_Properties::onGotFocus(const props::ControlId& name) {
    // Entering a search box starts a new attempt, so the mark of an earlier search must not keep
    // the text when the button is left.
    for (const SearchBox& s : kSearches)
        if (name == s.box) this->*s.flag = false;
    // The text is taken as it stands on entry, before the leave handler rewrites it as a number
    // within its limits.
    if (QString* remembered = rememberedSize(name)) *remembered = c_.text(name);
    static const QStringList noSelection = {ctl::txtIcon, ctl::txtSearchDesc, ctl::txtZoomInd};
    if (dialog_ && c_[name].kind == props::Kind::TextBox && !noSelection.contains(name))
        dialog_->selectAll(name);
}

// Answers the key to pass on, or 0 to swallow it. The filter for the box's content runs first, so
// the length rule judges a key that the filter has already accepted.
int frm_Properties::onKeyPress(const props::ControlId& name, int keyAscii, int selected) {
    const int allowed = keyFilter(name, keyAscii);
    // The longest text of a box limits what can be typed, never what code puts there.
    const int maxLength = c_[name].maxLength;
    // Codes below 32, such as Backspace and Enter, pass even in a full box. Selected characters
    // are about to be replaced and so do not count: with a limit of 10 and 10 characters typed, 3
    // selected give 7 and the key passes, while none selected give 10 and it is swallowed.
    if (allowed >= 32 && maxLength > 0 && c_.text(name).size() - selected >= maxLength) return 0;
    return allowed;
}

int frm_Properties::keyFilter(const props::ControlId& name, int keyAscii) {
    const QString current = c_.text(name);
    const bool editing = keyAscii == kEnter || keyAscii == kBackspace;
    // A key in the field name box makes the earlier check stale, so leaving by way of the zoom
    // button has to check again.
    if (name == ctl::txtFieldName) mbFieldNameValidated = false;
    // The conditional operator binds more weakly than ||, so the whole test on its left chooses
    // between the key and 0. With two characters in the box a further digit is swallowed, while
    // Enter and Backspace pass.
    if (name == ctl::txtDispHeight)
        return editing || (isDigit(keyAscii) && current.size() < 2) ? keyAscii : 0;
    if (kNumberBoxes.contains(name)) return editing || isDigit(keyAscii) ? keyAscii : 0;
    // A box holding 16 characters still takes a key; the Change reaction in onReaction then cuts
    // the 17 back to 16.
    if (name == ctl::txtIcon) return editing || current.size() <= 16 ? keyAscii : 0;
    if (kSearchBoxes.contains(name)) return editing || current.size() != 70 ? keyAscii : 0;
    if (name == ctl::txtLangUnitExpr) return keyAscii == kDoubleQuote ? 0 : keyAscii;
    return keyAscii;
}

// --- leave handlers ---------------------------------------------------------------------------------

void frm_Properties::normaliseNumber(const props::ControlId& name) {
    // Gives each number a single spelling. Later code compares such boxes as text, for instance
    // with "0" in mlGetLabelData, where "00" would not match.
    c_.setText(name, QString::number(mVAL_lValue(c_.text(name))));
}

void frm_Properties::leaveWithCheck(const props::ControlId& name, const props::ControlId&,
                                    bool clearFlagFirst) {
    // With the flag cleared first the check runs even straight after a failed one; otherwise a
    // pending flag uses up this leave and nothing is validated.
    if (clearFlagFirst) mbSkipValidation = false;
    // The answer can be dropped, because a failed check has already set the flag and dealt with
    // the focus.
    mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString());
}

// The control taking the focus is given as gained. The first matching branch decides and returns;
// a control without a branch changes nothing, and a pending skip-once flag stays pending.
void frm_Properties::onLostFocus(const props::ControlId& name, const props::ControlId& gained) {
    // True when the focus goes to a control that belongs to the same entry, such as its zoom
    // button. The user is then not done with the entry, so the callers leave out the check.
    const auto goesTo = [&gained](std::initializer_list<props::ControlId> neighbours) {
        for (const props::ControlId& n : neighbours)
            if (gained == n) return true;
        return false;
    };
    if (kClearOnly.contains(name) || name == ctl::tabProperties) {
        mbSkipValidation = false;
        return;
    }
    for (const SearchBox& s : kSearches) {
        // Leaving the button has its own rule, because the text may have to stay after a search.
        if (name == s.button) return searchButtonLostFocus(name);
        if (name != s.box) continue;
        mbSkipValidation = false;
        // A description typed for a label the server refused to store stays for the next try.
        if (gained != s.button && !mbLabelNotStored) c_.setText(name, QString());
        return;
    }
    if (kLengthBoxes.contains(name) || kHeightBoxes.contains(name)) {
        mbSkipValidation = false;
        normaliseNumber(name);
        // The value is read once before the limits, so the three tests do not influence one
        // another. A length of 85 becomes 70 and a length of 0 stays; a height of 0 becomes 1 and
        // a height of 5 becomes 3.
        const int value = mVAL_lValue(c_.text(name));
        if (kLengthBoxes.contains(name) && value > 70) c_.setText(name, QStringLiteral("70"));
        if (kHeightBoxes.contains(name) && value == 0) c_.setText(name, QStringLiteral("1"));
        if (kHeightBoxes.contains(name) && value > 3) c_.setText(name, QStringLiteral("3"));
        mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QStringLiteral("0"));
        return;
    }
    if (name == ctl::txtMaxDispLen || name == ctl::txtMaxInpLen) {
        mbSkipValidation = false;
        normaliseNumber(name);
        // Runs before the check and whatever its result, unlike for txtDisplayFormat, where the
        // check has to let the value through first.
        linkMultiOccLabelLength();
        mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString());
        return;
    }
    if (name == ctl::txtElement) {
        // The number is rewritten first, so setElementLabels gets the tidied text. No rule is
        // checked for this box.
        normaliseNumber(name);
        setElementLabels(text(ctl::txtElement));
        mbSkipValidation = false;
        return;
    }
    if (name == ctl::txtMinInpLength || name == ctl::txtStartPosOfString) {
        mbSkipValidation = false;
        normaliseNumber(name);
        return;
    }
    // The flag is left alone for these boxes: if the check before has failed, this is the leave
    // that uses it up.
    if (name == ctl::cboLabelPosition || name == ctl::txtFieldNamePict || name == ctl::txtLangUnitExpr ||
        name == ctl::txtInpRefExpr)
        return leaveWithCheck(name, gained, false);
    if (name == ctl::txtDisplayFormat) {
        // A label length is worked out only from a format the check let through: one it kept in its box
        // (invalid, or not measured because zarn.format failed) gives none, and is not asked for again.
        if (mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString())) linkMultiOccLabelLength();
        return;
    }
    // Package and code are one entry in two boxes. Moving between them, to the zoom button or to
    // chkNoControl runs no check; moving anywhere else does.
    if (name == ctl::txtDomainCode) {
        if (!goesTo({ctl::cmdDomainZoom, ctl::chkNoControl, ctl::txtDomainPackage}))
            leaveWithCheck(name, gained, false);
        return;
    }
    if (name == ctl::txtDomainPackage) {
        if (!goesTo({ctl::cmdDomainZoom, ctl::chkNoControl, ctl::txtDomainCode}))
            leaveWithCheck(name, gained, false);
        return;
    }
    if (name == ctl::txtFieldName) {
        // Going to the zoom button skips both the check and the mark below, which lets the
        // button's own leave handler make up for them.
        if (goesTo({ctl::cmdFieldNameZoom})) return;
        leaveWithCheck(name, gained, false);
        // Set whatever the check answered; the next key typed in the box takes it back.
        mbFieldNameValidated = true;
        return;
    }
    if (name == ctl::cmdFieldNameZoom) {
        // Runs the box's leave handler late, with the real destination, when the user moves on
        // from the button and the name has not been checked since its last key. The inner call
        // cannot come back here, because the focus is not going to the button.
        if (gained != ctl::txtFieldName && !mbFieldNameValidated) onLostFocus(ctl::txtFieldName, gained);
        return;
    }
    if (name == ctl::txtFieldZoomTo) {
        if (goesTo({ctl::cmdZoomFieldZoom, ctl::cboFieldZoom})) return;
        // A table name waiting in the button's tag is taken over once the check lets the value
        // through. The tag is then emptied, so a later leave does not apply the same table again.
        if (mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString())) {
            const QString table = c_[ctl::cmdZoomSessionTable].tag;
            if (!table.isEmpty()) {
                msZoomSessionTable = table;
                c_.setTag(ctl::cmdZoomSessionTable, QString());
            }
        }
        return;
    }
    if (name == ctl::txtGroupCols) {
        // Done before the destination is looked at, so the box does not stay empty even when the
        // check is left out.
        if (text(ctl::txtGroupCols).isEmpty()) setText(ctl::txtGroupCols, QStringLiteral("1"));
        if (!goesTo({ctl::cmdGroupLabelsZoom})) leaveWithCheck(name, gained, false);
        return;
    }
    // Leaving a label code box again after the server refused to store its new label is the user's next
    // try: the skip-once flag a refused check leaves behind must not swallow it.
    if (name == ctl::txtGroupLabelCode) {
        // mbLabelNotStored is read twice: its value before the check decides whether the skip-once
        // flag is cleared, its value after the check whether the search text is emptied.
        if (!goesTo({ctl::cmdGroupLabelsZoom, ctl::txtLabelSearchGroups}))
            leaveWithCheck(name, gained, mbLabelNotStored);
        if (!mbLabelNotStored) setText(ctl::txtLabelSearchGroups, QString());
        return;
    }
    if (name == ctl::txtLabelCodePict) {
        // Same pattern as for the group label: the zoom button and the search box belong to the
        // entry, so moving there runs no check.
        if (!goesTo({ctl::cmdLabelsZoomPict, ctl::txtLabelSearchPict}))
            leaveWithCheck(name, gained, mbLabelNotStored);
        if (!mbLabelNotStored) setText(ctl::txtLabelSearchPict, QString());
        return;
    }
    if (name == ctl::txtLabelCode) {
        // Here only the zoom button counts as part of the entry, so moving to the search box does
        // run the check.
        if (!goesTo({ctl::cmdLabelsZoom})) leaveWithCheck(name, gained, mbLabelNotStored);
        if (!mbLabelNotStored) setText(ctl::txtLabelSearchString, QString());
        return;
    }
    if (name == ctl::txtZoomReturnField) {
        if (!goesTo({ctl::cmdZoomSessionTable, ctl::cboFieldZoom})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == ctl::txtMessage) {
        // Cleared for every destination, so a failure elsewhere cannot swallow the check of this
        // box.
        mbSkipValidation = false;
        if (!goesTo({ctl::cmdMessageZoom})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == ctl::txtSearchDesc) {
        mbSkipValidation = false;
        if (!goesTo({ctl::cmdZoomSearchDesc})) leaveWithCheck(name, gained, false);
        return;
    }
    if (name == ctl::txtIcon) {
        mbSkipValidation = false;
        if (goesTo({ctl::cmdIconZoom})) return;
        // The zoom button has been ruled out above, so the answer of the check alone decides
        // between loading the preview and emptying the box.
        iconStep(mbValidate_OnLostFocus(name, ValidationLevel::OwnRule, QString()));
        return;
    }
}

void frm_Properties::iconStep(bool passed) {
    if (!passed) {
        // The return below keeps the preview loader from being called for a refused name.
        setText(ctl::txtIcon, QString());
        return;
    }
    loadIconPreview(text(ctl::txtIcon).trimmed());
}

// --- click rules and label search ---------------------------------------------------------------------

void frm_Properties::clickRule(const props::ControlId& name) {
    // The rules change enabled states alone. The ticks of the dependent boxes are left as they
    // are, so they are still there when the box is ticked again.
    const bool on = c_.ticked(name);
    if (name == ctl::chkSingleOcc) {
        setEnabled(ctl::chkNewPage, on);
    } else if (name == ctl::chkMultiOcc) {
        setEnabled(ctl::chkRichView, on);
        setEnabled(ctl::chkNewPageMO, on);
    } else if (name == ctl::chkShowGroupBox) {
        setEnabled(ctl::chkCheckOnBox, on);
    } else if (name == ctl::chkFieldInMultiOcc) {
        setEnabled(ctl::chkGrid, on && !gZGLOB_IsOneViewForm());
    } else if (name == ctl::chkViewField) {
        // The record may be missing, so it is tested before its member is read. The
        // multi-occurrence condition comes from the record, not from the tick now shown in
        // chkFieldInMultiOcc.
        const FieldDefinition* f = fieldAt(mlCurIndex);
        setEnabled(ctl::chkOccIndependent,
                   on && !gCALV_bIsMainTableField(mlCurIndex) && f && f->bFieldInMultiOcc);
    }
}

void frm_Properties::chkDependent_Click() {
    if (gZGLOB_IsOneViewForm()) return;
    const FieldDefinition* f = fieldAt(mlCurIndex);
    if (!f) return;
    DesignTree& t = tree();
    const DesignNode node = shownNode();
    int viewType = 0;
    int parent = 0;
    // Fills viewType and parent, judging by the tick as it now stands in the window; the branches
    // below depend on both.
    gbIsViewField(t, mlCurIndex, node, ticked(ctl::chkDependent), viewType, parent);
    if (viewType == 3) {
        // Setting this tick can raise the box's own reaction, in which clickRule sets the enabled
        // state of chkOccIndependent. The lock on that box therefore has to come last.
        tick(ctl::chkViewField, true);
        setEnabled(ctl::chkViewField, false);
        // For this view type the value is taken from the field at parent and not from the current
        // one; without such a field the box is unticked.
        const FieldDefinition* viewField = fieldAt(parent);
        tick(ctl::chkOccIndependent, viewField && viewField->bOccIndependentViewField);
        setEnabled(ctl::chkOccIndependent, false);
        return;
    }
    tick(ctl::chkViewField, f->bIsViewField);
    // True when the node's parent in the tree is a field or the node before it is one. Together
    // with a ticked chkDependent this locks the view field box.
    const bool underField = gCALV_bIsFieldKey(t.key(t.parent(node))) || gCALV_bPreviousIsField(t, node);
    setEnabled(ctl::chkViewField, !(ticked(ctl::chkDependent) && underField));
    tick(ctl::chkOccIndependent, viewType == 1 && f->bOccIndependentViewField);
    // Reads back the state given to chkViewField just above, so the two calls cannot change
    // places.
    setEnabled(ctl::chkOccIndependent, viewType == 1 && enabled(ctl::chkViewField) &&
                                           !gCALV_bIsMainTableField(mlCurIndex) && f->bFieldInMultiOcc);
}

void frm_Properties::searchButtonClick(const QString& button) {
    for (const SearchBox& s : kSearches) {
        if (button != s.button) continue;
        const QString search = c_.text(s.box);
        // An empty box ends the click before a search method can raise its flag, and the server is
        // not asked.
        if (search.isEmpty()) return;
        if (button == ctl::cmdLabelSearch)
            mGetLabelDataWithDesc(search);
        else if (button == ctl::cmdLabelSearchPict)
            mGetPictLabelWithDesc(search);
        else
            mGetGroupLabelWithDesc(search);
        return;
    }
}

void frm_Properties::searchButtonLostFocus(const QString& button) {
    mbSkipValidation = false;
    // A raised flag means that a search was started. One that found a label has emptied the box
    // itself, so the text kept here belongs to a search that failed or found nothing and can still
    // serve as a new label's description.
    for (const SearchBox& s : kSearches)
        if (button == s.button && !(this->*s.flag)) c_.setText(s.box, QString());
}
