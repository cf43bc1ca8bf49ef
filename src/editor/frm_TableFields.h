#pragma once
// The table-field picker: a modeless window that lists the fields of the form's main table as a
// tree. A field that refers to another table opens in place into the fields of that table, to any
// depth. Add inserts the selected field at the design tree's drop highlight and moves the selection
// on to the next field of the list; a field can also be dragged onto the design tree. Every listed
// field is one entry of gaTableFields, whose node key is "t_" and the entry's index.
//
// The window is loaded once per run, by the first command that needs the fields; its load lists the
// main table and hides it again. Afterwards it is only shown and hidden: every close hides it, and it
// ends with the main window. A listing that failed lists nothing, and the table-field command lists the
// main table again.
#include <QString>
#include <QWidget>
#include <cstdint>

#include "core/DesignTree.h"

class DesignTreeModel;
class QPushButton;
class QTreeView;
class frm_Calvoro;
struct FetchResult;

// The picker has been loaded in this run (its load listed the main table).
extern bool gbTableFieldsLoaded;

// A table code that may stand in a query: exactly eight letters, digits or blanks (package,
// module, table number). Anything else is never put into a query text.
bool gCVR_bIsQueryTableCode(const QString& code);

// Asks the server for the version, release and customization of the main table's definition when
// neither a listing nor an earlier call has filled them.
void gCVR_FillMainTableVrc();

// The mime type of a table field dragged from the picker: the node key as UTF-8.
inline constexpr const char* kTableFieldMime = "application/x-calvoro-table-field";

class frm_TableFields : public QWidget {
    Q_OBJECT
  public:
    explicit frm_TableFields(frm_Calvoro& mainWindow);
    ~frm_TableFields() override;

    // The window's load: captions, place, the listing of the main table; hides the window at its end.
    void Form_Load();
    // Lists the main table's fields as top-level nodes and fetches their labels.
    void mLoadTableFields();
    // Lists the fields of a table, appending entries from lIndex on; lIndex ends behind the last one.
    // bRefTable false: top-level nodes; true: under the node of the reference field lRefIndex. A listing
    // whose query failed, or ended without an answer, lists none of the table's fields (false): a box
    // names the call and what the server said.
    bool mLoadTableFieldsFields(const QString& sTableName, bool bRefTable, int32_t lRefIndex,
                                int32_t& lIndex);
    // The label of the first form field with this label code and a text, appended to the node's text.
    bool mGetLabel(const QString& sLabelCode, QString& sLabelDescSO, int16_t& iLabelLength,
                   int16_t& iLabelHeight, DesignNode oNode);
    // The main table changed since the listing (form generation asked for another one), or its listing
    // failed: everything listed goes and the main table is listed.
    void mRelistWhenTableChanged();
    const QString& listedTable() const { return msListedTable; }

    // --- the window's events --------------------------------------------------------------------
    void cmdApply_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void tvwFields_DblClick();
    void tvwFields_NodeClick(DesignNode node);
    void mSelectParentFormField(DesignNode pParentNode);
    void tvwFields_MouseDown(DesignNode node);
    // True when the move started a drag of the selected field.
    bool tvwFields_MouseMove(Qt::MouseButtons buttons, DesignNode node);
    // A drop on the picker: one from its own tree does nothing, any other is refused with a message.
    void tvwFields_DragDrop(bool fromOwnTree);
    // The window's key preview: true when the key was taken.
    bool Form_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers);

    DesignTree& tree() { return tree_; }
    QTreeView* tvwFields() const { return tvwFields_; }
    QPushButton* cmdApply() const { return cmdApply_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QPushButton* cmdHelp() const { return cmdHelp_; }
    // The entry index of a picker node key ("t_" and a number); 0 when it names no listed entry.
    static int32_t entryOfKey(const QString& key);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void mTranslateCaptions();
    void mAddTableFieldEntries(int32_t& lIndex, const QString& buffer, int32_t rows, bool bRefTable,
                               int32_t lRefIndex, const QString& table);
    // The entries from first on, and their nodes, go; lIndex goes back to first.
    void mDropEntries(int32_t first, int32_t& lIndex);
    void mTellListingFailed(const FetchResult& result, const QString& table, int32_t lRefIndex);
    // The references among the entries first to end whose domain is a multi-line text, which opens into
    // no table, become plain fields.
    void mListMultiLineReferencesAsFields(int32_t first, int32_t end);
    void advanceSelection(DesignNode node);
    void startDrag();
    void placeControls();

    frm_Calvoro& main_;
    DesignTree tree_;
    DesignTreeModel* model_ = nullptr;
    QTreeView* tvwFields_ = nullptr;
    QPushButton* cmdApply_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdHelp_ = nullptr;
    // Hands the controls' events to the handlers; goes first when the window goes, so that no event
    // of a control being destroyed reaches a handler of a window that is gone.
    QObject* controlEvents_ = nullptr;
    int16_t miRecordLength = 0;
    QString msCombinedFields;
    int32_t mlCombinedFieldCount = 0;
    QString msListedTable;
};

// The picker of the run; null until it is loaded.
frm_TableFields* gTableFields();
// Loads the picker when it is not loaded yet (its load lists the main table) and sets
// gbTableFieldsLoaded; the picker stays hidden.
frm_TableFields& gCVR_LoadTableFields(frm_Calvoro& mainWindow);
// Back to a fresh run (tests): the picker goes, the entries and the flags are cleared.
void gCVR_ResetTableFields();
