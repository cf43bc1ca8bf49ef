#pragma once
// The main window: the design tree of the form with its menus, toolbar and status bar, the
// start-up of the program and the rules that decide which commands may run.
#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/DesignTree.h"
#include "editor/frm_Calvoro_CommandTable.h"
#include "platform/Hooks.h"
#include "properties/frm_Properties.h"  // gbIsViewField, gbPropertiesLoaded

class QAction;
class QCloseEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeView;
class DesignTreeModel;

// Window-wide state of the run that the start-up, the node texts and the other windows share.
extern int16_t giShowProp;     // field view of the node texts (0 .. 7)
extern int16_t giShowGrpProp;  // group view of the node texts (0 or 1)
extern bool gbTreeRedraw;      // false while the tree is filled hidden
extern bool gbPreviewOpen;
#include "core/mod_Calvoro_FieldOrder.h"  // gbRenumberOmods
extern QString gsMainTablePackage;
extern QString gsMainTableModule;
extern QString gsMainTableNumber;
#include "core/mod_Help.h"                  // gsHelpFile
#include "storage/mod_DesignDefinitions.h"  // giDefinitionsRevision
extern QString gsServerVersion;
extern int16_t giServerVersionNr;
extern bool gbServerVersionG;
extern bool gbServerVersionV;
extern bool gbServerVersionW;
extern bool gbServerVersionX;
extern bool gbFormHelpIdsSet;
extern bool gbTabHelpIdsSet;
extern bool gbControlHelpIdsSet;
#include "server/mod_HULM.h"  // glQueryObjectSet

// The services of other units that the window calls. Each starts unbound: the window's start-up
// binds every one of them (mBindServices), tests bind fakes, and a call of one that nothing bound
// is reported as an internal error and answers an empty value.
struct CalvoroWindowServices {
    template <class Signature>
    using Hook = platform::Hook<Signature>;
    Hook<QString(const QString& code)> getLabel{"CalvoroWindowServices::getLabel"};
    Hook<QString()> scriptModule{"CalvoroWindowServices::scriptModule"};
    Hook<bool()> formTypeChecked{"CalvoroWindowServices::formTypeChecked"};
    // No main table, or a form type with one view only.
    Hook<bool()> isOneViewForm{"CalvoroWindowServices::isOneViewForm"};
    // New record of kind "group", "field" or "picture"; the key is filled in; -1 when none is free.
    Hook<int(const QString& kind, QString& key)> newRecord{"CalvoroWindowServices::newRecord"};
    // Group frame and tab texts of a label code: false when the server gave none.
    Hook<bool(const QString& labelCode, QString& frame, QString& tab)> groupLabels{
        "CalvoroWindowServices::groupLabels"};
    // Descriptions from the server's enumerations (field type, zoom kind, label position, data
    // alignment) and the name of a field type.
    Hook<QString(const QString& enumeration, int value)> enumDescription{
        "CalvoroWindowServices::enumDescription"};
    Hook<QString(int fieldType)> fieldTypeName{"CalvoroWindowServices::fieldTypeName"};
    Hook<QString(int domainIndex)> domainDisplayText{"CalvoroWindowServices::domainDisplayText"};
    Hook<bool(int fieldIndex)> isMainTableField{"CalvoroWindowServices::isMainTableField"};
    // Batched label, domain and enumeration fetches before a re-texting.
    Hook<void(bool multiOcc)> fillFieldLabels{"CalvoroWindowServices::fillFieldLabels"};
    Hook<void()> fillGroupLabels{"CalvoroWindowServices::fillGroupLabels"};
    Hook<void()> fillDomains{"CalvoroWindowServices::fillDomains"};
    Hook<void()> fillEnumSets{"CalvoroWindowServices::fillEnumSets"};
    Hook<void()> rebuildPointers{"CalvoroWindowServices::rebuildPointers"};

    // The names of the hooks that are not bound.
    QStringList unboundHooks() const;
};
CalvoroWindowServices& gCVR_Services();
// Every hook of the window's services and of the lower layers' records that the start-up binds,
// by name, that is not bound now. The table-field window's close is left out: that window binds it
// while it is open.
QStringList gCVR_UnboundHooks();

class DesignPlacement;

class frm_Calvoro : public QMainWindow {
    Q_OBJECT
  public:
    explicit frm_Calvoro(QWidget* parent = nullptr);
    ~frm_Calvoro() override;
    static frm_Calvoro* instance();

    // --- start-up -----------------------------------------------------------------------------
    void Form_Load();
    // Ties the hooks of the other units to the real services and to this window; Form_Load runs it
    // first, and a second call leaves earlier bindings and their replacements alone (tests bind, then
    // replace a service by a fake). The destructor undoes it, so nothing is left pointing at the window.
    void mBindServices();
    void mUnbindServices();
    void mInitializeCVR();
    bool mbCheckInterfaceVersion();
    void mChooseHelpFile();
    static bool mvFileExists(const QString& sPath);

    // --- shell -------------------------------------------------------------------------------
    void mResetControlPositions();
    void mInitializeLablesCVR();
    static bool mbHasAccelerator(const QString& sText);
    void mReadWindowPlacement();
    void mWriteWindowPlacement();
    // The window's key handler, with Qt's key codes and the modifier bits 1 Shift, 2 Ctrl, 4 Alt:
    // returns the key code left for the tree (0 when taken). The window's key filter calls it with
    // every key pressed in the window before the focused control sees it.
    int Form_KeyDown(int keyCode, int shift);
    // The window became active: while a child window is open, it takes the focus.
    void Form_GotFocus();
    void EasterEgg();
    int miLastWindowState = 0;

    // --- commands ------------------------------------------------------------------------------
    // How the user started a command. It runs only when it may at that moment: built, its item or
    // button on, the menus above it on.
    enum class CommandWay { Menu, Toolbar, Shortcut, Key };
    // Runs the command of the table row with this name; false when it did not run.
    bool mbRunCommand(Command command, CommandWay way);
    bool mbCommandMayRun(Command command, CommandWay way);
    // The row of a command as this window holds it; its handler may be replaced, after which
    // mApplyCommandStates shows the change.
    CalvoroCommand& command(Command command);
    // Gives every item and button the state that the rules left, switched off when not built.
    void mApplyCommandStates();
    // The state the enabling rules gave the item or button, before a command that is not built
    // yet is switched off.
    bool mbItemOnByRules(Command command) const;
    bool mbButtonOnByRules(Command command) const;
    // Sets what the rules say of an item (a menu or a menu item), or of an item and its button.
    void mSetItemEnabled(Command command, bool enabled);
    void mSetItemAndButtonEnabled(Command command, bool enabled);
    // The caption of an item as looked up, accelerator marker included.
    QString caption(Command command) const;

    void mnuEdit_Click();
    // What opening the Edit menu runs (the table's handler of mnuEdit): Cut, Copy and Paste follow
    // the selection and the clipboard.
    void mEditMenuOpening();
    void mnuEInsertGroup_Click();
    void mnuEInsertField_Click();
    void mnuInsertPicture_Click();
    void mViewItem_Click(bool fieldView, int view);
    void mnuHContents_Click();
    void mnuHSearch_Click();
    void mnuHGlossary_Click();
    void mnuHStyle_Click();

    // --- command enabling ----------------------------------------------------------------------
    void mSetCommandState();
    // The node and its neighbours as the selection rules of the command table read them.
    SelectedNode selectedNode(DesignNode node) const;
    void mSetReadOnlyCommands();
    void mToggleEnablingCVR();
    void mSetFormDataCommands();

    // --- the property window ---------------------------------------------------------------------
    // The properties command: the main window's commands off, the property window on the selected node.
    void mShowProperties();
    // The property window, made at its first use.
    frm_Properties& properties();
    bool propertiesLoaded() const { return properties_ != nullptr; }
    void mFocusProperties();
    void mUnloadProperties();

    // --- building the tree ---------------------------------------------------------------------
    DesignNode moInsertGroupNode(int& g);
    void mInsertFieldNode(int& f);
    void mInsertPictureNode(int& f);
    void mFillTree();
    void mRemoveActualOccFields();
    void mPasteGroups(int lCurGroupIndex);
    void mPasteFields(int lCurFieldIndex);
    void SetFocusToNode(QString& sKey);
    QString msNewFieldName = QStringLiteral("label.only");

    // --- editing the tree: delete, move, drag and drop, the clipboard --------------------------
    void mDeleteSelectedNode();
    // Release the records of the node and of every node below it, asking about their form
    // commands; the caller removes the node.
    void mDeleteFieldNode(const QString& key);
    void mDeleteGroupNode(const QString& key);
    void mResetAlignmentReferences(const QString& key);
    void mMoveUp();
    void mMoveDown();
    void mMoveLeft();
    void mMoveRight();
    void mMoveNodeUp();
    void mMoveNodeDown();
    void mMoveToDropHighlight();
    // Whether a field may follow the node as its next sibling.
    bool mbNodeChainOk(DesignNode node) const;
    void mScrollInView();
    bool mbIsAncestor(const QString& ancestorKey, const QString& nodeKey) const;
    // The level a group node has in the tree: the root's children are at level 1.
    int miTreeLevel(DesignNode node) const;

    // The tree's events, as the event filter of tvwGroups hands them over (positions in twips).
    // TableFields: a field dragged from the table-field picker.
    enum class DragSource { DesignTree, TableFields, Other };
    void tvwGroups_MouseDown(Qt::MouseButton button, DesignNode node);
    // True when the move started a drag of the selection.
    bool tvwGroups_MouseMove(Qt::MouseButtons buttons, DesignNode node);
    void tvwGroups_MouseUp(Qt::MouseButton button);
    void tvwGroups_Expand(DesignNode node);
    void tvwGroups_Collapse(DesignNode node);
    void tvwGroups_GotFocus();
    void tvwGroups_DragOver(DragSource source, DesignNode node, int yTwips, int heightTwips);
    void tvwGroups_DragDrop(DragSource source);
    void mSetGroupDropTarget(DesignNode node);
    void mSetFieldDropTarget(DesignNode node);
    void mDropTreeNode(const QString& targetKey);
    bool mbResetAlignmentOnDrop = false;

    // The Edit and Move commands and the debug view; each decides when it runs whether it may.
    void mnuECopy_Click();
    void mnuECut_Click();
    void mnuEPaste_Click();
    void mnuEDelete_Click();
    void mnuMUp_Click();
    void mnuMDown_Click();
    void mnuMLeft_Click();
    void mnuMRight_Click();
    void mDebugView();
    // Whether the clipboard commands may run now: a node other than the root for Copy, not in
    // read-only mode for Cut and Paste, and a text that can be pasted for Paste.
    bool mbCopyAllowed() const;
    bool mbCutAllowed() const;
    bool mbPasteAllowed() const;

    // --- node texts ------------------------------------------------------------------------------
    QString msFieldProps(int nFldi, const QString& oKey);
    QString msGroupProps(int nGrpi);
    QString msDefaultFieldName(int lFldi) const;
    void mSetViewMode(bool fieldView, int view);
    void mRefreshNodeTexts(bool fields, bool retext);
    bool bIsGroupInDetailsRecursive(int nGrpi) const;
    bool bIsGroupInOverviewRecursive(int nGrpi) const;
    bool gbFieldIsPresent(int lIndex, DesignNode nField, bool bSingleOcc) const;

    // --- access for the other windows and for tests --------------------------------------------
    DesignTree& tree() { return tree_; }
    QTreeView* tvwGroups() const { return tvwGroups_; }
    QStatusBar* SBarEditor() const;
    QString statusText() const;  // the first panel of the status bar
    QToolBar* Toolbar1() const { return toolbar_; }
    QAction* item(Command command) const;
    QAction* button(Command command) const;
    QMenu* menu(Command command) const;
    const std::vector<CommandId>& buttonKeys() const { return buttonOrder_; }
    bool commandsSaved() const { return mbCommandsSaved; }
    // The icon of an image key of the tree and the toolbar.
    static QIcon imageOf(const QString& imageKey);

  private:
    struct CommandEntry {
        CalvoroCommand command;
        QAction* item = nullptr;    // the menu item, or the action of a menu
        QMenu* menu = nullptr;      // for a menu
        QAction* button = nullptr;  // the toolbar button
        QString caption{};          // as looked up, accelerator marker included
        bool itemOn = true;         // as the enabling rules left them
        bool buttonOn = true;
    };
    void buildMenus();
    void buildToolbar();
    CommandEntry& entry(CommandId id) { return commands_[size_t(id)]; }
    const CommandEntry& entry(CommandId id) const { return commands_[size_t(id)]; }
    bool isBuilt(const CommandEntry& e) const;
    void applyState(CommandEntry& e);
    void showCaption(CommandEntry& e);
    bool menusAboveOn(const CommandEntry& e) const;
    bool runShortcut(const QKeyEvent& event, bool& matched);
    const CommandEntry* treeKeyEntry(const QKeySequence& pressed) const;
    void setButton(CommandId id, bool enabled);
    void setTopLevelEnabled(bool enabled, bool withTools);
    void nodeClickedInView(DesignNode node);
    void installKeyFilter();
    void insertFieldOrPicture(bool picture);
    void selectAndHighlight(DesignNode node);
    // bLimitLevels: the limits that guard the developer's moves (the tree build no longer moves
    // nodes: it adds each where the link walk placed it).
    void moveRight(bool bLimitLevels);
    void mAttachTreeEvents();
    void startDrag();
    DesignNode nodeOfKey(const QString& key) const { return tree_.find(key); }
    DesignNode insertFieldLike(int& f, bool picture);
    void applyNewFieldDefaults(int f, bool picture);
    QString fieldImage(int f, bool picture, bool fresh) const;
    // The node of a stored record where the link walk placed it, beside or under relative.
    DesignNode addPlacedGroupNode(int g, DesignNode relative, TreeRelation relation);
    DesignNode addPlacedFieldNode(int f, DesignNode relative, TreeRelation relation);
    // Carries out a placement of the link walk node by node, from its first top node (made already
    // as top, or made here when top is none) on.
    void carryOutPlacement(const DesignPlacement& placement, DesignNode top);
    // The nodes of a pasted field and its follow-ups, in one batch of the model.
    void pasteFieldNodes(int lCurFieldIndex, DesignNode remembered);
    // The nodes below a deleted node, children first; the field records to release are gathered.
    void deleteFieldNodes(const QString& key, std::vector<int32_t>& released);
    void deleteGroupNodes(const QString& key, std::vector<int32_t>& released);
    void fillTreeNodes();
    // A field's text for its node, found already (none for a text without the parts that depend on
    // the tree).
    QString fieldProps(int f, DesignNode node);
    QString fieldTexts(int f, DesignNode node);
    QString groupAllTexts(int g);
    void markViews();
    static bool isOneViewForm();

    class PropertiesHost;
    DesignTree tree_;
    std::unique_ptr<PropertyWindowHost> propertiesHost_;
    std::unique_ptr<frm_Properties> properties_;
    DesignTreeModel* model_ = nullptr;
    QTreeView* tvwGroups_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::vector<CommandEntry> commands_;  // the command table's rows, in the order of their ids
    std::vector<CommandId> buttonOrder_;
    QObject* keyFilter_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    bool mbCommandsSaved = false;
    std::vector<bool> maSavedCommandStates;  // the thirteen kept states, in table order
    qint64 startTicks_ = 0;
    bool servicesBound_ = false;
    // The start-up's fill leaves the field nodes' texts to the refresh that follows it.
    bool textsLater_ = false;
    // Whether a close of the window is refused; unbound, every close is let through.
    std::function<bool()> queryUnload_;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
};

void gCVR_ResetWindowState();

// The start-up has returned and left the window open on a run that nobody sees (platform::headless).
// The start-up ends every unattended run itself, and no other run starts without a display, so a run
// that gets here meets a fault of the editor's. The server session is quit, and the run ends with the
// status of a failure that did not stop it (platform::pendingExitStatus); without one, a line on
// standard error names the access mode and says that the form was not saved, and the status is
// kExitInternalError. Returns the status.
int gCVR_EndRunThatNobodySees();

// The base folder of a run not started the developer's way: the folder above the program's, unless one
// was named. The test programs name a temporary one of their own, since the folder above theirs is the
// demo's, whose logs a test run must not rotate away.
QString gCVR_ProgramBaseDir();
void gCVR_SetProgramBaseDir(const QString& folder);  // empty: the folder above the program's again

// The logon domains whose users see the style-guide help item, and the style-guide help file: machine
// settings of the program key ("StyleGuideDomains", names separated by ";", and "StyleGuideHelpFile").
QStringList styleGuideDomains();
QString styleGuideHelpFile();
