// The property window's shell: its load, the opening for the selected node with the choice of the
// mode and the enabling rules of each mode, the read-only lock and the form mode's size.
#include "properties/frm_Properties.h"

#include "core/mod_Calvoro_FieldOrder.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "properties/PropertiesDialog.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties_Layout.h"
#include "properties/mod_Help_Windows.h"
#include "properties/mod_Validation.h"
#include "properties/mod_Validation_Placement.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Texts.h"

using props::Kind;

// True from Form_Load until the destructor ends; it tells that the window object exists, not that
// it is visible.
bool gbPropertiesLoaded = false;

namespace {

// The window's captions are the labels of the menu items that open it; a title bar shows no
// accelerators, so their markers go ("&&" stays one "&").
QString titleWithoutAccelerators(const QString& caption) {
    QString title;
    title.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // A doubled marker adds one "&" and skips the second; a single one, even at the end,
            // adds nothing. "&Save && close" becomes "Save & close".
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) title += caption[++i];
            continue;
        }
        title += caption[i];
    }
    return title;
}

const QString kRootKey = QStringLiteral("g_0");

// Captions that hold a label code: replaced by the label's text when the window loads.
bool isCaptionCode(const QString& caption) {
    // Only the first two characters count, and case matters: "do" matches while "Do" does not. A
    // translated text could itself begin with one of these pairs, which is why the captions should
    // be translated only once.
    static const QStringList prefixes{QStringLiteral("qx"), QStringLiteral("qz"), QStringLiteral("FF"),
                                      QStringLiteral("do"), QStringLiteral("te")};
    return prefixes.contains(caption.left(2));
}

bool hasCaption(Kind kind) {
    return kind == Kind::Label || kind == Kind::CheckBox || kind == Kind::Frame || kind == Kind::Option ||
           kind == Kind::Button;
}

// The kinds the read-only lock switches off.
bool isInput(Kind kind) {
    return kind == Kind::CheckBox || kind == Kind::TextBox || kind == Kind::Option || kind == Kind::Button ||
           kind == Kind::ZoomButton || kind == Kind::List || kind == Kind::Combo;
}

}  // namespace

// The order matters: the table comes first because the dialog and Form_Load work from it, and the
// dialog is made before Form_Load, which sets its font and title bar size. Without widgets the
// same logic runs on the model alone, and the dialog calls are skipped.
frm_Properties::frm_Properties(PropertyWindowHost& host, bool withWidgets) : host_(host) {
    c_.define(props::gPROP_Layout());
    c_.onReaction = [this](const props::ControlId& name, props::Reaction reaction) {
        onReaction(name, reaction);
    };
    c_.onLostFocus = [this](const props::ControlId& lost, const props::ControlId& gained) {
        onLostFocus(lost, gained);
    };
    c_.onGotFocus = [this](const props::ControlId& gained) { onGotFocus(gained); };
    if (withWidgets) dialog_ = std::make_unique<PropertiesDialog>(*this, host.ownerWindow());
    Form_Load();
}

frm_Properties::~frm_Properties() {
    Form_Unload();
    // The callbacks are cut before the dialog is destroyed, so a focus or value change while the
    // widgets go cannot reach the handlers of a half-destroyed window.
    c_.onReaction = nullptr;
    c_.onLostFocus = nullptr;
    c_.onGotFocus = nullptr;
    c_.onFocusMoved = nullptr;
    c_.onChanged = nullptr;
    dialog_.reset();
    gbPropertiesLoaded = false;
}

// --- helpers -------------------------------------------------------------------------------------

FieldDefinition* frm_Properties::shownField() {
    if (tag_ != kTagField && tag_ != kTagPicture) return nullptr;
    return fieldAt(mlCurIndex);
}

// Null when the current index has no field; shownDataType then answers 0.
const DomainDefinition* frm_Properties::shownDomain() {
    const FieldDefinition* f = fieldAt(mlCurIndex);
    return f ? domainGivingValuesAt(f->nDomainIndex) : nullptr;
}

int16_t frm_Properties::shownDataType() {
    const DomainDefinition* d = shownDomain();
    return d ? d->lDataType : 0;
}

void frm_Properties::setFocus(const props::ControlId& name) {
    c_.moveFocus(name);
}

void frm_Properties::doEvents() {
    ++eventsProcessed_;
    if (dialog_) dialog_->processEvents();
}

void frm_Properties::setPointer(int pointer) {
    platform::dialogs().setMousePointer(pointer);
}

void frm_Properties::showWindow() {
    shown_ = true;
    if (dialog_) dialog_->showModeless();
}

void frm_Properties::hideWindow() {
    shown_ = false;
    // The focus is placed, not moved, so closing the window does not run the leave check of the
    // box that had it. The next opening starts with no active control.
    c_.placeFocus(props::ControlId(QString()));
    if (dialog_) dialog_->hide();
}

// caption_ keeps the label with its accelerator markers; only the title bar gets the stripped
// text.
void frm_Properties::setWindowCaption(const QString& caption) {
    caption_ = caption;
    if (dialog_) dialog_->setWindowTitle(titleWithoutAccelerators(caption));
}

void frm_Properties::setWindowHeight(int twips) {
    height_ = twips;
    if (dialog_) dialog_->applyWindowSize();
}

void frm_Properties::centreWindow() {
    if (dialog_) dialog_->centre();
}

// --- load ------------------------------------------------------------------------------------------

void frm_Properties::Form_Load() {
    if (loaded_) return;
    loaded_ = true;
    if (dialog_) dialog_->applyDefaultFont();
    gbPropertiesLoaded = true;
    setPointer(platform::PointerHourglass);
    // Without a filled tree that may redraw, the window stays hidden and initialised_ stays false;
    // mLoad then does the translation, filling and sizing at the first opening.
    if (!host_.designTree().isEmpty() && host_.treeRedraw()) {
        mTranslateCaptions();
        mFillCombos();
        setWindowHeight(c_[ctl::tabProperties].height + 1000);
        centreWindow();
        initialised_ = true;
    } else {
        hideWindow();
    }
    if (dialog_) gHELP_AttachPropertyWindow(dialog_.get());
    setPointer(platform::PointerDefault);
}

void frm_Properties::Form_Unload() {
    if (dialog_) gHELP_DetachPropertyWindow();
}

// Mode 0 is turned into a Cancel and the unload is refused, so the window object lives on. Every
// other mode lets the unload go ahead.
bool frm_Properties::Form_QueryUnload(int unloadMode) {
    if (unloadMode != 0) return true;
    cmdCancel_Click();
    return false;
}

void frm_Properties::mTranslateCaptions() {
    // Changing captions during this loop is possible because setCaption alters a control in place
    // and never resizes the table.
    for (const props::Control& c : c_.all()) {
        if (!hasCaption(c.kind) || !isCaptionCode(c.text)) continue;
        c_.setCaption(c.name, gZGLOB_GetLabel(c.text));
    }
    const props::Control& tabs = c_[ctl::tabProperties];
    // The items and the selection are copied first because clearItems empties the live control
    // that tabs refers to. The selection can be restored only after the items are back, since
    // setSelectedTab ignores a tab that has no item; the + 1 turns the stored index into a tab
    // number.
    QList<props::ListItem> items = tabs.items;
    const int selected = tabs.listIndex;
    c_.clearItems(tabs.name);
    for (const props::ListItem& item : items) c_.addItem(tabs.name, gZGLOB_GetLabel(item.text), item.data);
    c_.setSelectedTab(selected + 1);
}

void frm_Properties::mFillCombos() {
    mFillFieldType();
    mFillFieldZoom();
    mFillLabelPosition();
    mFillDataAlignment();
}

namespace {

// Values without a description are left out, so a row's position need not match its place in the
// table; the value itself travels as the item's data. Several lists filled in one call get the
// same rows in the same order.
void fillFrom(props::PropertyControls& c, const std::vector<EnumValue>& values,
              std::initializer_list<props::ControlId> lists) {
    for (const EnumValue& v : values) {
        if (v.sDescription.isEmpty()) continue;
        for (const props::ControlId& list : lists) c.addItem(list, v.sDescription, v.lValue);
    }
}

}  // namespace

void frm_Properties::mFillFieldType() {
    fillFrom(c_, gaFieldTypes, {ctl::cboFieldType});
}

void frm_Properties::mFillFieldZoom() {
    fillFrom(c_, gaZoomTypes, {ctl::cboFieldZoom});
}

void frm_Properties::mFillLabelPosition() {
    fillFrom(c_, gaLabelPositions, {ctl::cboLabelPosition, ctl::cboLabelPosPict});
}

void frm_Properties::mFillDataAlignment() {
    const props::ControlId list = ctl::cboDataAli;
    c_.clearItems(list);
    // The data alignments lie at their value minus one: these are the values 2 and 3.
    for (size_t i : {size_t(1), size_t(2)})
        if (i < gaAdjustments.size())
            c_.addItem(list, gaAdjustments[i].sDescription, gaAdjustments[i].lValue);
}

// --- opening -----------------------------------------------------------------------------------------

void frm_Properties::mLoad(bool AlreadyVisible) {
    setPointer(platform::PointerHourglass);
    if (!initialised_) {
        // The window was made before the tree was filled: its captions and lists come now.
        mTranslateCaptions();
        mFillCombos();
        setWindowHeight(c_[ctl::tabProperties].height + 1000);
        centreWindow();
        initialised_ = true;
    }
    // richViewHidden_ remembers the outcome, so while it is set the box stays hidden on later
    // openings even if the host then offers the view.
    if (!host_.richViewAvailable() || richViewHidden_) {
        setVisible(ctl::chkRichView, false);
        richViewHidden_ = true;
    }
    formatLengthFailed_.reset();
    domainReadFailed_ = false;
    mbDisplayLengthUnmeasured = false;
    readUnreadDomains();
    const DesignNode node = tree().selected();
    const QString key = tree().key(node);
    // shownKey_ and mlCurIndex fix which node the window works on; shownField, shownDomain and
    // mlGetAlignmentGroupId read them rather than asking the tree for its selection.
    shownKey_ = key;
    mlCurIndex = gCALV_lIndexOfKey(key);
    // A label refused for the node shown before belongs to that node: what was typed for it is no
    // longer kept for a next try.
    mbLabelNotStored = false;
    msNodeType = msNewNodeType = tree().image(node);
    if (gCALV_bIsFieldKey(key)) {
        if (FieldDefinition* f = fieldAt(mlCurIndex)) {
            // The table data is filled on demand, and before the three flags are copied, because
            // mSetModeFromNode uses them to enable the search description. For a node that is not
            // a field the flags keep their earlier values.
            if (!f->bTableFieldChecked) (void)gCALV_FillTableFieldData();
            mbCurrentTableRef = f->bTableRef;
            mbCurrentIsTableField = f->bIsTableField;
            mbCurrentTableMandatory = f->bTableMandatory;
        }
    }
    if (!AlreadyVisible) mHideAllFrames();
    mSetModeFromNode();
    mbShowProperties();
    // Each mode's frame goes to the same corner of the window and keeps its own size.
    const auto placeFrame = [this](const props::ControlId& frame) {
        const props::Control& f = c_[frame];
        c_.setGeometry(f.name, props::kModeFrameLeft, props::kModeFrameTop, f.width, f.height);
        c_.setVisible(f.name, true);
    };
    if (tag_ == kTagField) {
        setWindowCaption(gZGLOB_GetLabel(QStringLiteral("qzfrm.PropField")));
        placeFrame(ctl::tabProperties);
        // The first tab is chosen only while the strip is not yet marked as shown; otherwise the
        // tab chosen last stays selected for the next field.
        if (!mbTabStripShown) {
            miCurrentTab = 1;
            c_.setSelectedTab(1);
            c_.setVisible(ctl::fraProperties(1), true);
            mbTabStripShown = true;
        }
        // setSelectedTab raises no reaction, so the tab logic has to be run by hand here, also
        // when the tab did not change.
        tabProperties_Click();
    } else if (tag_ == kTagForm) {
        mResize();
        setWindowCaption(gZGLOB_GetLabel(QStringLiteral("qzfrm.PropForm")));
        placeFrame(ctl::fraForm);
    } else if (tag_ == kTagGroup) {
        setWindowCaption(gZGLOB_GetLabel(QStringLiteral("qzfrm.PropGroup")));
        placeFrame(ctl::fraGroups);
    } else if (tag_ == kTagPicture) {
        setWindowCaption(gZGLOB_GetLabel(QStringLiteral("qzfrm.PropPict")));
        placeFrame(ctl::fraPictures);
    }
    // The lock comes after mSetModeFromNode, whose rules enable inputs again; run earlier, it
    // would be undone.
    if (gsAccessMode == QLatin1String("r")) readOnlyLock();
    showWindow();
    doEvents();
    setFocus(ctl::cmdOk);
    setPointer(platform::PointerDefault);
}

void frm_Properties::readOnlyLock() {
    // What changes nothing (the label look-ups) stays usable.
    for (const props::Control& c : c_.all())
        if (isInput(c.kind) && c.container.name().startsWith(QLatin1String("fra")))
            c_.setEnabled(c.name, c.usableReadOnly);
}

void frm_Properties::mHideAllFrames() {
    for (const props::ControlId& frame : {ctl::tabProperties, ctl::fraGroups, ctl::fraForm, ctl::fraPictures})
        setVisible(frame, false);
    for (int n = 1; n <= 7; ++n) c_.setVisible(ctl::fraProperties(n), false);
}

void frm_Properties::mEnableTabFrame(int page, bool enabled) {
    c_.setEnabled(ctl::fraProperties(page), enabled);
}

// Derives the mode from the node's key and applies that mode's enabling rules. "g_0" is the form,
// any other "g_" key a group, "p_" a picture and "f_" a field; a key with another prefix leaves
// tag_ as it was. The rules set many states afresh because the controls still carry those of the
// node shown before.
void frm_Properties::mSetModeFromNode() {
    DesignTree& t = tree();
    const DesignNode node = shownNode();
    const QString key = t.key(node);
    const QString prefix = key.left(2);
    if (prefix == QLatin1String("g_"))
        tag_ = key == kRootKey ? kTagForm : kTagGroup;
    else if (prefix == QLatin1String("p_"))
        tag_ = kTagPicture;
    else if (prefix == QLatin1String("f_"))
        tag_ = kTagField;
    if (dialog_) dialog_->setProperty(kTagProperty, tag_);
    const bool oneView = gZGLOB_IsOneViewForm();
    if (tag_ != kTagForm) {
        // Both buttons are enabled first and switched off again when the search in their direction
        // finds nothing. The searches get the node's key prefix, and found starts as false for
        // each of them.
        setEnabled(ctl::cmdPrev, true);
        setEnabled(ctl::cmdNext, true);
        const DesignNode root = t.find(kRootKey);
        bool found = false;
        bool currFound = false;
        if (!oFindFollowField(node, root, found, currFound, prefix)) setEnabled(ctl::cmdNext, false);
        found = false;
        if (!oFindPreviousField(node, root, found, prefix)) setEnabled(ctl::cmdPrev, false);
    }
    const DesignNode parent = t.parent(node);
    const QString parentKey = t.key(parent);
    if (tag_ == kTagForm) {
        setEnabled(ctl::cmdPrev, false);
        setEnabled(ctl::cmdNext, false);
        setEnabled(ctl::chkSingleOcc, !oneView);
        setEnabled(ctl::chkMultiOcc, !oneView);
    } else if (tag_ == kTagGroup) {
        for (const props::ControlId& name :
             {ctl::txtGroupLabelCode, ctl::cmdGroupLabelsZoom, ctl::chkShowGroupBox, ctl::txtGroupCols})
            setEnabled(name, true);
        QString text;
        int16_t code = 0;
        setEnabled(ctl::chkRepeatingGroup, gVAL_CheckRepeatingGroup(t, node, text, code));
        // The alignment options need at least one field directly below the group; fields inside
        // nested groups do not count.
        bool fieldChild = false;
        for (int i = 0; i < t.childCount(node) && !fieldChild; ++i)
            fieldChild = gCALV_bIsFieldKey(t.key(t.child(node, i)));
        for (const props::ControlId& option :
             {ctl::optGroupAlignmentDef, ctl::optGroupAlignmentEqu, ctl::optGroupAlignmentSpec})
            setEnabled(option, fieldChild);
        setEnabled(ctl::chkGroupInSingleOcc, !oneView);
        setEnabled(ctl::chkGroupInMultiOcc, !oneView);
        const GroupDefinition* parentGroup = groupAt(gCALV_lIndexOfKey(parentKey));
        // Needs a parent group more than one column wide; where the parent key gives no group, the
        // box is disabled.
        setEnabled(ctl::chkGrpBeside, parentGroup && parentGroup->iGroupWidth > 1);
    } else if (tag_ == kTagPicture) {
        setEnabled(ctl::chkSingleOccPict, !oneView);
        setEnabled(ctl::chkMultiOccPict, !oneView);
        setEnabled(ctl::chkImmediateBehindPict, t.childCount(node) > 0);
    } else if (tag_ == kTagField) {
        if (oneView)
            for (const props::ControlId& name :
                 {ctl::chkLinkLabLenToDispLen, ctl::txtLabelLengthMO, ctl::txtLabelHeightMO,
                  ctl::chkFieldInMultiOcc, ctl::chkFieldInSingleOcc, ctl::cmdFieldNameZoom})
                setEnabled(name, false);
        const props::ControlId linked = ctl::cboLinkedValue;
        // The list is emptied for every field, so values of the previous field's parent cannot
        // remain. It is filled again only below a field whose lControl is 3.
        c_.clearItems(linked);
        setEnabled(ctl::cboLinkedValue, false);
        const FieldDefinition* parentField =
            gCALV_bIsFieldKey(parentKey) ? fieldAt(gCALV_lIndexOfKey(parentKey)) : nullptr;
        const FieldDefinition* field = fieldAt(mlCurIndex);
        if (parentField && parentField->lControl == 3) {
            setEnabled(ctl::cboLinkedValue, true);
            // The items have to be there before the text is set, because setText looks for its
            // match among them.
            mFillLinkedValue(parentField->nDomainIndex);
            c_.setText(linked, msSetEnum(linked, field ? field->iLinkedConst : 0));
        }
        // Available when the field lies below another field or comes right after one.
        setEnabled(ctl::chkDependent, gCALV_bIsFieldKey(parentKey) || gCALV_bPreviousIsField(t, node));
        setEnabled(ctl::chkAutoEnable, t.childCount(node) > 0 && field && field->lControl == 3);
        setVisible(ctl::cboDefaultValue, false);
        c_.setTabStop(ctl::txtDefaultValue, true);
        setEnabled(ctl::txtSearchDesc, mbCurrentIsTableField && mbCurrentTableRef);
        setEnabled(ctl::cmdZoomSearchDesc, mbCurrentIsTableField && mbCurrentTableRef);
        bool command = false;
        // The search starts at entry 1 and ends at the first command tied to this field. Such a
        // command allows the option even when the node has no children.
        for (size_t i = 1; i < gaSpecificCommands.size() && !command; ++i)
            command =
                gaSpecificCommands[i].lFieldId == mlCurIndex && gaSpecificCommands[i].nSpecificCommandId >= 0;
        setEnabled(ctl::chkImmediateBehind, t.childCount(node) > 0 || command);
        // All pages are hidden before the selected one is shown, so that pages never lie over each
        // other; miCurrentTab is then brought in line with the strip.
        for (int n = 1; n <= 7; ++n) c_.setVisible(ctl::fraProperties(n), false);
        const int tab = c_.selectedTab();
        c_.setVisible(ctl::fraProperties(tab), true);
        mEnableTabFrame(tab, true);
        miCurrentTab = tab;
    }
}

// Fits the window to the form frame and moves the three buttons by the difference from the tab
// strip's height. With a form of 6000 twips and a strip of 5000, the window becomes 7000 high and
// the buttons move down by 1000; a shorter form moves them up.
void frm_Properties::mResize() {
    const int d = c_[ctl::fraForm].height - c_[ctl::tabProperties].height;
    setWindowHeight(c_[ctl::fraForm].height + 1000);
    for (const props::ControlId& button : {ctl::cmdOk, ctl::cmdCancel, ctl::cmdHelp})
        c_.setTop(button, c_[button].top + d);
}

void frm_Properties::mRestoreSize() {
    const int formHeight = c_[ctl::fraForm].height;
    // The window height tells whether the form size is in force. Without this test a repeated call
    // would shift the buttons by d again.
    if (height_ != formHeight + 1000) return;
    const int d = formHeight - c_[ctl::tabProperties].height;
    setWindowHeight(c_[ctl::tabProperties].height + 1000);
    for (const props::ControlId& button : {ctl::cmdOk, ctl::cmdCancel, ctl::cmdHelp})
        c_.setTop(button, c_[button].top - d);
}

// Packs the chosen alignment into the sign of the group's index: for index 5, Def gives -5, Spec
// gives 5, and otherwise the result is 0. For index 0 the three cases cannot be told apart.
int32_t frm_Properties::mlGetAlignmentGroupId() {
    const int32_t n = gCALV_lIndexOfKey(shownKey_);
    if (ticked(ctl::optGroupAlignmentDef)) return -n;
    if (ticked(ctl::optGroupAlignmentSpec)) return n;
    return 0;
}
