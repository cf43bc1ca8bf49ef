#pragma once
// The property window: the tabbed editor of the properties of the form, a group, a picture or a
// field. One modeless window, loaded at its first use and hidden, not destroyed, when it closes.
// Its logic works on the control-state model (PropertyControls); the widgets of PropertiesDialog
// follow that model, so the same code runs with and without a screen.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/DesignTree.h"
#include "core/mod_Global.h"
#include "properties/PropertyControls.h"

class QWidget;
class PropertiesDialog;
struct PropertyBindings;
namespace props {
enum class Mode : uint8_t;
}

// What the window needs of the main window. The main window passes itself when it opens the
// property window; nothing here has a default.
class PropertyWindowHost {
  public:
    virtual ~PropertyWindowHost() = default;
    virtual DesignTree& designTree() = 0;
    // The node texts of the main window (msFieldProps, msGroupProps).
    virtual QString fieldNodeText(int fieldIndex, const QString& nodeKey) = 0;
    virtual QString groupNodeText(int groupIndex) = 0;
    // mToggleEnablingCVR: the main window's commands off while the window is open, back on after.
    virtual void toggleEnabling() = 0;
    virtual void focusTree() = 0;
    // The tree is drawn (gbTreeRedraw): false while it is filled hidden.
    virtual bool treeRedraw() const = 0;
    // The window the property window stands over; nullptr without a screen.
    virtual QWidget* ownerWindow() = 0;
    // Makes sure gaTableFields holds the main table's fields (the table-field picker's load); false
    // when they cannot be had.
    virtual bool loadTableFields() = 0;
    // The server offers the rich view (an interface version "x" of number 2 or more).
    virtual bool richViewAvailable() const = 0;
};

// The four modes, as the window's Tag holds them.
inline const QString kTagForm = QStringLiteral("Form &Properties");
inline const QString kTagGroup = QStringLiteral("Group &Properties");
inline const QString kTagPicture = QStringLiteral("Picture &Properties");
inline const QString kTagField = QStringLiteral("Field &Properties");

// The bits of a check's level.
namespace ValidationLevel {
constexpr int NotEmpty = 1;
constexpr int OwnRule = 2;
}  // namespace ValidationLevel

// The results of a field label look-up.
namespace LabelLookup {
constexpr int SingleOcc = 1;
constexpr int MultiOcc = 2;
}  // namespace LabelLookup

class frm_Properties {
  public:
    // Without a screen the window keeps its state in the model only; with one, the widgets of a
    // PropertiesDialog follow it.
    frm_Properties(PropertyWindowHost& host, bool withWidgets);
    ~frm_Properties();
    frm_Properties(const frm_Properties&) = delete;
    frm_Properties& operator=(const frm_Properties&) = delete;

    props::PropertyControls& controls() { return c_; }
    const props::PropertyControls& controls() const { return c_; }
    PropertiesDialog* dialog() const { return dialog_.get(); }
    PropertyWindowHost& host() { return host_; }

    // --- window (controller) ------------------------------------------------------------------
    const QString& Tag() const { return tag_; }
    bool isShown() const { return shown_; }
    int windowHeight() const { return height_; }  // twips
    int windowWidth() const { return width_; }
    const QString& caption() const { return caption_; }
    void Form_Load();
    void mLoad(bool AlreadyVisible);
    void mResize();
    void mRestoreSize();
    void mFillFieldZoom();
    void mSetModeFromNode();
    void mHideAllFrames();
    void mEnableTabFrame(int page, bool enabled);
    void mFillCombos();
    void mFillFieldType();
    void mFillLabelPosition();
    void mFillDataAlignment();
    void mTranslateCaptions();
    int32_t mlGetAlignmentGroupId();
    // The close box (unload mode 0) cancels and keeps the window; true when the unload may go on.
    bool Form_QueryUnload(int unloadMode);
    void Form_Unload();

    // --- navigation, keys, tabs and buttons ---------------------------------------------------
    DesignNode oFindFollowField(DesignNode CurrNode, DesignNode StartNode, bool& Found, bool& CurrFound,
                                const QString& NodeType);
    DesignNode oFindPreviousField(DesignNode CurrNode, DesignNode StartNode, bool& Found,
                                  const QString& NodeType);
    void cmdNext_Click();
    void cmdPrev_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    // Key codes are Qt's; shift is 1 Shift, 2 Ctrl, 4 Alt. A consumed key comes back as 0.
    void Form_KeyDown(int& KeyCode, int& Shift);
    void Form_KeyPress(int& KeyAscii);
    void tabProperties_Click();
    void tabProperties_LostFocus();

    // --- record to controls ---------------------------------------------------------------------
    bool mbShowProperties();
    int16_t miGetItemData(const props::ControlId& list) const;
    QString msGetIconFile(const QString& sIconName);
    QString msGetEnumDesc(const QString& sConstName) const;
    int16_t miGetEnumIndex(const QString& sConstName) const;
    int16_t miGetEnumIndexByDesc(const QString& sDesc) const;

    // --- controls to record -----------------------------------------------------------------------
    bool mbSaveProperties();

    // --- input handlers and the leave-control check ----------------------------------------------
    bool mbValidate_OnLostFocus(const props::ControlId& pcCtrl, int iLevel, const QString& sType);
    // The reactions of the controls, as the model raises them.
    void onReaction(const props::ControlId& name, props::Reaction reaction);
    void onLostFocus(const props::ControlId& name, const props::ControlId& gained);
    void onGotFocus(const props::ControlId& name);
    // A typed character for the focused box: the character to let through, 0 to discard it.
    // selected: how many characters of the box are selected (typing replaces them).
    int onKeyPress(const props::ControlId& name, int keyAscii, int selected = 0);
    // A command button pressed by the user.
    void onButton(const props::ControlId& name);
    // The user chose a tab.
    void onTabChosen(int tab);

    // --- field rules by domain, domain defaults, lengths ---------------------------------------
    void mSetDomainData();
    void mEnableFields(bool bDomainPresent);
    void mCheckOldField();
    void mResetDomainProps();
    void mSetLabelAlignEnum();
    int32_t mlControlType() const;
    void gSetDomainDefaults();
    void gSetControlDefaults();
    QString msSetEnum(const props::ControlId& rcCtrl, int32_t lValue);
    void mFillYesValue(int lIndex);
    void mFillDefaultValue(int lIndex);
    void mFillLinkedValue(int lIndex);
    // Reads the domains and enumeration constants that stand unread. A showing asks once: after such a
    // read failed, which its call's box has told, it asks no more until the window shows a node anew, and
    // the save asks again.
    void readUnreadDomains();
    // The field's length from the window's lengths and format and its domain's data type. A field whose
    // domain gives no values keeps its own, and so does one whose format's length the server could not
    // give (told in a box, once per showing).
    int16_t mCalculateFieldLength();
    bool msGetRefTable(QString& sPack, QString& sMod, QString& sTableNr);

    // --- label look-ups and table fields ----------------------------------------------------------
    int32_t mlGetLabelData(bool bGetSOLabel);
    int32_t mlGetGroupLabelData();
    int32_t mlGetPictLabelData();
    // True when the label was created on the server.
    bool mInsertLabel(const QString& sCLab, const QString& sDesc, const QString& sLabelOwner);
    void mGetLabelDataWithDesc(const QString& sLabelSearchString);
    void mGetGroupLabelWithDesc(const QString& sLabelSearchString);
    void mGetPictLabelWithDesc(const QString& sLabelSearchString);
    void mResetLabelProps();
    void mResetGroupLabelProps();
    void mResetPictLabelProps();
    bool mbGetTableFieldData(const QString& psFieldName);

    // --- zooms ------------------------------------------------------------------------------------
    int mFillRecBuf(const QString& sTableName, const QString& sTableField, int lStartPos, QString& sBuf,
                    const QString& sField1, const QString& sField2, bool bNoZeroChars);
    void mSetKeyInBuf(const QString& sTableName, QString& sBuf, bool bZoomFieldName);
    void cmdFieldNameZoom_Click();
    void cmdDomainZoom_Click();
    void cmdLabelsZoom_Click();
    void cmdMessageZoom_Click();
    void cmdZoomFieldZoom_Click();
    void cmdZoomSessionTable_Click();
    void cmdZoomSearchDesc_Click();
    void cmdLabelsZoomPict_Click();
    void cmdGroupLabelsZoom_Click();
    void cmdIconZoom_Click();
    void imgIcon_Click();
    void cmdDocuText_Click();

    // --- state (instance variables) ----------------------------------------------------------------
    int32_t mlCurIndex = 0;
    QString msNodeType;
    QString msNewNodeType;
    int miCurrentTab = 0;
    int16_t miLastDomainIndex = 0;
    bool mbSkipValidation = false;
    // The whole-window checks before the window is applied run: the skip flag does not hold for them.
    bool mbWholeWindowCheck = false;
    bool mbTabStripShown = false;
    int32_t mlLastTabFieldIndex = -1;
    bool mbCurrentIsTableField = false;
    bool mbCurrentTableRef = false;
    bool mbCurrentTableMandatory = false;
    bool mbFieldNameValidated = false;
    bool mbFieldLabelByDesc = false;
    bool mbPictLabelByDesc = false;
    bool mbGroupLabelByDesc = false;
    // The server refused to store the new label the user asked for, or its look-up of the label failed
    // (the call's box said why): the code and the description typed for it stay in their boxes, for the
    // user to mend the cause and leave the code box again or press OK.
    bool mbLabelNotStored = false;
    // The server failed to measure the display format whose length the linked maximum display length
    // takes, and no measure has given it since: the box still shows the length from before. What the user
    // set stays as set; the save works the length out once the server answers.
    bool mbDisplayLengthUnmeasured = false;
    int miControlTypeState = 0;
    bool mbLabelPosReduced = false;
    int16_t miTableNrOfElements = 0;
    bool mbTableRefField = false;
    bool mbTableMandatoryField = false;
    QString msTableDefault;
    // The record's table default as shown: Cancel puts it back with the domain index.
    QString msShownTableDefault;

    // How often the window let pending events run (tests).
    int eventsProcessed() const { return eventsProcessed_; }

  private:
    // The binding tables' own steps use the helpers below.
    friend struct PropertyBindings;

    // --- helpers ----------------------------------------------------------------------------------
    DesignTree& tree() { return host_.designTree(); }
    // The node the window shows: the tree's selection when it opened or stepped to it. What the
    // window writes back goes to this node, whatever the tree selects meanwhile.
    DesignNode shownNode() { return tree().find(shownKey_); }
    bool isFieldMode() const { return tag_ == kTagField; }
    FieldDefinition* shownField();
    // The shown field's domain when it gives values; none for no domain and for one that gives none
    // (unread, unknown to the server, unusable), from which the window takes nothing.
    const DomainDefinition* shownDomain();
    int16_t shownDataType();
    QString text(const props::ControlId& name) const { return c_.text(name); }
    bool ticked(const props::ControlId& name) const { return c_.ticked(name); }
    bool enabled(const props::ControlId& name) const { return c_.enabled(name); }
    void setText(const props::ControlId& name, const QString& t) { c_.setText(name, t); }
    void setValue(const props::ControlId& name, int v) { c_.setValue(name, v); }
    void tick(const props::ControlId& name, bool on) { c_.setValue(name, on ? 1 : 0); }
    void setEnabled(const props::ControlId& name, bool on) { c_.setEnabled(name, on); }
    void setVisible(const props::ControlId& name, bool on) { c_.setVisible(name, on); }
    void setCaption(const props::ControlId& name, const QString& t) { c_.setCaption(name, t); }
    void setFocus(const props::ControlId& name);
    void doEvents();
    void setPointer(int pointer);
    void showWindow();
    void hideWindow();
    void setWindowCaption(const QString& caption);
    void setWindowHeight(int twips);
    void centreWindow();

    // Parts of the window's steps, in their own files.
    void showForm();
    void showGroup();
    void showPicture();
    void showField();
    void showFieldEnumeration(int16_t dataType);
    void showFieldDefault(int16_t dataType);
    void showFieldDomain();
    void showFieldMultiOccLabel();
    void showFieldTable302();
    void showFieldDocumentation();
    void showFieldViewField();
    void loadIconPreview(const QString& iconName);
    // The mode's rows of the binding table (frm_Properties_Bindings.h): the show runs them in their
    // order; the copy-back takes every value from the controls, then assigns and logs them in theirs.
    template <class Record>
    void showRows(const Record& record, props::Mode mode);
    template <class Record>
    void copyBack(Record& record, props::Mode mode);
    void saveForm();
    bool saveGroup();
    void savePicture();
    bool saveField();
    // The field, as the window saves it, links its maximum display length to a format of its own whose
    // length the server failed to give.
    bool displayLengthAwaitsFormat(const FieldDefinition& f);
    std::optional<qint64> chosenItemData(const props::ControlId& list) const;
    void retextFieldNodes();
    void readOnlyLock();
    void stepTo(bool forward);
    void zoomOfActiveControl();
    void linkMultiOccLabelLength();
    void iconStep(bool passed);
    void setElementLabels(const QString& element);
    void clickRule(const props::ControlId& name);
    void chkDependent_Click();
    void chkNoControl_Click();
    void chkDefault_Click();
    void chkMultiCurrency_Click();
    void chkLinkDisplFormatToDomain_Click();
    void chkLinkMaxDisplLenToDomain_Click();
    void chkLinkMaxInpLenToDomain_Click();
    void chkLinkLabLenToDispLen_Click();
    void cboFieldZoom_Click();
    void cboDefaultValue_Click();
    void optionClick(int state);
    void searchButtonClick(const QString& button);
    void searchButtonLostFocus(const QString& button);
    int keyFilter(const props::ControlId& name, int keyAscii);
    void leaveWithCheck(const props::ControlId& name, const props::ControlId& gained, bool clearFlagFirst);
    void normaliseNumber(const props::ControlId& name);
    bool runZoomSession(const QString& session, const QString& table, const QString& key, QString& record,
                        const QString& fields);

    PropertyWindowHost& host_;
    props::PropertyControls c_;
    QString shownKey_;
    std::unique_ptr<PropertiesDialog> dialog_;
    QString tag_;
    QString caption_;
    int height_ = 8205;
    int width_ = 8160;
    bool shown_ = false;
    bool loaded_ = false;       // Form_Load has run
    bool initialised_ = false;  // captions translated and lists filled
    bool richViewHidden_ = false;
    // The last zarn.format that failed for the field's length, not asked again while the window shows the
    // same node: the field keeps its own length, and the save asks again.
    struct FormatLengthAsk {
        int type = 0;
        QString format;
        int maxDisp = 0;
        int maxInp = 0;
        bool operator==(const FormatLengthAsk&) const = default;
    };
    std::optional<FormatLengthAsk> formatLengthFailed_;
    // A read of the domains or their constants failed while the window shows its node.
    bool domainReadFailed_ = false;
    void tellFormatLengthUnknown(const QString& format, const QString& whatStays);
    int eventsProcessed_ = 0;
    int keyDepth_ = 0;
};

// Whether a field is a view field: iViewType 1 own flag, 2 listed by the server (answers false),
// 3 dependent on a view field (lParent names it). dependentFromDialog replaces the record's flag.
bool gbIsViewField(const DesignTree& tree, int lIndex, DesignNode nField,
                   std::optional<bool> dependentFromDialog, int& iViewType, int& lParent);
// The server's list of view fields, fetched at the first ask of a run.
extern QString gsViewFieldList;  // 32 slots of 18 characters
extern qint32 giNrOfViewFields;

// Set when the window has loaded (Form_Load); the main window hands it the focus only then.
extern bool gbPropertiesLoaded;

// Back to a fresh run (tests): the view-field list and the remembered values of the checks.
void gPROP_ResetState();
