/*
 * Runs the picker window that lists a table's fields as a tree, from which fields are added to the
 * form by button or by drag. Rows fetched from the server become entries in the global
 * gaTableFields, numbered from 1, and each visible entry has a tree node whose key "t_" plus
 * number leads back to it. Double-clicking a reference appends the fields of the table it refers
 * to as child nodes. Event filters route mouse, key and drag events to the handlers and let the
 * picker follow the main window. One instance exists at a time, and it is hidden rather than
 * destroyed when closed.
 */
#include "editor/frm_TableFields.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include "core/FixedText.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_ModelessErrors.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "platform_qt/Fonts.h"
#include "properties/mod_Help_Windows.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnGlobal_Texts.h"

// Set only after Form_Load has returned, so it is still false while the first listing runs.
bool gbTableFieldsLoaded = false;

namespace {

const QString kFieldList = QStringLiteral("qxlmd422fields");
const QString kFieldTable = QStringLiteral("qxlmd422");
// decodeRow reads its values by position in this list, so a change of order or number here must be
// made there too.
const char* const kFieldColumns[] = {"fdno", "fdnm", "acti", "dept", "clab", "pacd", "cdom",
                                     "rfpa", "rfmo", "rffn", "rffd", "mand", "iniv", "comb"};
constexpr int kMultiLineText = 10;
// The window as designed, in twips: its client area and its buttons.
constexpr int kDesignedWidth = 5475;
constexpr int kDesignedHeight = 4170;
constexpr int kButtonWidth = 1140;
constexpr int kButtonHeight = 360;

// The QPointer turns null by itself when the picker is destroyed, for instance together with its
// parent, the main window.
QPointer<frm_TableFields>& instance() {
    static QPointer<frm_TableFields> picker;
    return picker;
}

// Converts at a fixed 15 twips per pixel and rounds up: the designed width of 5475 gives 365
// pixels, and 31 twips give 3.
int toPixels(int twips) {
    return (twips + kTwipsPerPixel - 1) / kTwipsPerPixel;
}
int toTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Only ASCII letters, digits and the blank pass. Quotes, braces, commas and accented letters do
// not, so an accepted value cannot end or extend the condition it is placed in.
bool isQueryCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u' ';
}

// Version, release and customization go into the query beside the table code: the same characters
// and the version's period, within their widths.
bool isQueryVrc(const QString& value, qsizetype width) {
    if (!fixedtext::fitsWidth(value.size(), width)) return false;
    for (const QChar c : value)
        if (!isQueryCharacter(c) && c != QLatin1Char('.')) return false;
    return true;
}

// One row of the picker's query, in the column order of the layout.
struct FieldRow {
    QString fdnm;
    int acti = 0;
    int dept = 0;
    QString clab, pacd, cdom, rfpa, rfmo, rffn, rffd;
    bool mand = false;
    QString iniv;
    bool comb = false;
};

// Blank or non-numeric text counts as 0, so a flag column without a number reads as false and a
// depth as no array.
int numberOf(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Takes one record apart from pos on. The column reader moves pos, so every column has to be read
// in order, even fdno, which is used for sorting and not kept in the row.
FieldRow decodeRow(const QString& buffer, int32_t& pos) {
    QStringList v;
    for (const char* column : kFieldColumns)
        v << gZGLOB_GetColumnValueAt(kFieldList, QLatin1String(column), buffer, pos);
    FieldRow row;
    row.fdnm = v[1];
    row.acti = numberOf(v[2]);
    // The depth ends up in a 16-bit member, so it is held to 0 to 32767: -3 becomes 0 and 40000
    // becomes 32767.
    row.dept = std::clamp(numberOf(v[3]), 0, int(std::numeric_limits<int16_t>::max()));
    row.clab = v[4];
    row.pacd = v[5];
    row.cdom = v[6];
    row.rfpa = v[7];
    row.rfmo = v[8];
    row.rffn = v[9];
    row.rffd = v[10];
    row.mand = numberOf(v[11]) == 1;
    row.iniv = v[12];
    row.comb = numberOf(v[13]) == 1;
    return row;
}

// The reverse of frm_TableFields::entryOfKey; both must agree on the "t_" prefix.
QString nodeKeyOf(int32_t index) {
    return QStringLiteral("t_") + QString::number(index);
}

QString imageOf(const TableFieldDefinition& t) {
    // The image depends on sRefTable alone, so that member has to be final before this is called.
    return t.sRefTable.isEmpty() ? QStringLiteral("tablefield") : QStringLiteral("reffield");
}

// Grows the entries so that index fits, keeping what they hold.
void ensureEntry(int32_t index, int32_t extra) {
    if (index < int32_t(gaTableFields.size())) return;
    gaTableFields.resize(size_t(index) + size_t(extra));
}

// Hands the view's mouse, key and drag events of the picker's tree to the window's handlers.
class PickerEventFilter : public QObject {
  public:
    PickerEventFilter(frm_TableFields& window, QTreeView& view)
        : QObject(&window), window_(window), view_(view), viewport_(view.viewport()) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Starts as false, so an event whose handling does not finish goes on to Qt as usual.
        bool handled = false;
        platform::runGuarded([&] { handled = dispatch(watched, event); });
        return handled;
    }

  private:
    bool dispatch(QObject* watched, QEvent* event) {
        // Keys are handled before the viewport test because the filter also sits on the tree and
        // the three buttons, and Escape has to work from each of them.
        if (event->type() == QEvent::KeyPress) {
            const auto* e = static_cast<QKeyEvent*>(event);
            return window_.Form_KeyDown(e->key(), e->modifiers());
        }
        if (watched != viewport_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                const DesignNode node = designNodeAt(view_, e->position().toPoint());
                // The handler selects the node before Qt sees the press. With a node under the
                // mouse the event then goes on to the view, which needs it to report the click
                // later.
                window_.tvwFields_MouseDown(node);
                // A press beside the nodes keeps the selection the handler chose.
                return !node;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                return window_.tvwFields_MouseMove(e->buttons(),
                                                   designNodeAt(view_, e->position().toPoint()));
            }
            case QEvent::MouseButtonDblClick: {
                // A node without children is expanded by the picker; Qt would only toggle one with.
                const DesignNode selected = window_.tree().selected();
                if (selected && window_.tree().childCount(selected) > 0) return false;
                window_.tvwFields_DblClick();
                return true;
            }
            case QEvent::DragEnter:
            case QEvent::DragMove:
                // Every drag is accepted, including foreign ones, because only then does the drop
                // arrive and tvwFields_DragDrop can answer it with a message.
                static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
                return true;
            case QEvent::Drop: {
                auto* e = static_cast<QDropEvent*>(event);
                // The format alone is not enough: the drag must also have started in this tree or
                // its viewport.
                const bool own = e->mimeData()->hasFormat(QLatin1String(kTableFieldMime)) &&
                                 (e->source() == &view_ || e->source() == viewport_);
                window_.tvwFields_DragDrop(own);
                e->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }

    frm_TableFields& window_;
    QTreeView& view_;
    const QWidget* viewport_;
};

// The picker follows the main window: hidden while it is minimised (and wanted back then), and, in
// the normal state, visible exactly when it is wanted.
class MainWindowWatcher : public QObject {
  public:
    // Being a child of the picker, the watcher goes away with it, and Qt then drops the filter
    // from the main window.
    MainWindowWatcher(frm_TableFields& picker, QWidget& mainWindow) : QObject(&picker), picker_(picker) {
        mainWindow.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize)
            platform::runGuarded([&] { follow(*static_cast<QWidget*>(watched)); });
        return false;
    }

  private:
    void follow(const QWidget& mainWindow) {
        const Qt::WindowStates state = mainWindow.windowState();
        if (state & Qt::WindowMinimized) {
            if (picker_.isVisible()) {
                // Set only if the picker was visible, so one that was already hidden does not
                // become wanted through minimising.
                gbShowTableFields = true;
                picker_.hide();
            }
        } else if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
            picker_.setVisible(gbShowTableFields);
        }
    }

    frm_TableFields& picker_;
};

}  // namespace

bool gCVR_bIsQueryTableCode(const QString& code) {
    // A table code is 2 characters of package, 3 of module and 3 of number. Single parts may hold
    // blanks, but eight blanks name no table.
    if (code.size() != 8) return false;
    for (const QChar c : code)
        if (!isQueryCharacter(c)) return false;
    return !code.trimmed().isEmpty();
}

// Turns "t_12" into 12, and returns 0 for another prefix, a non-number or a number beyond the
// listed entries. Entry 0 is a placeholder that listings never fill, so 0 can stand for no entry.
int32_t frm_TableFields::entryOfKey(const QString& key) {
    if (!key.startsWith(QLatin1String("t_"))) return 0;
    bool ok = false;
    const int32_t index = key.mid(2).toInt(&ok);
    return ok && index >= 1 && index <= giNrOfTableFields && index < int32_t(gaTableFields.size()) ? index
                                                                                                   : 0;
}

frm_TableFields::frm_TableFields(frm_Calvoro& mainWindow) : QWidget(&mainWindow), main_(mainWindow) {
    setObjectName(QStringLiteral("frm_TableFields"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("qzfrm.TableFlds"));
    model_ = new DesignTreeModel(tree_, this);
    model_->setImageProvider(&frm_Calvoro::imageOf);
    tvwFields_ = new QTreeView(this);
    tvwFields_->setObjectName(QStringLiteral("tvwFields"));
    tvwFields_->header()->hide();
    attachDesignTreeView(*tvwFields_, *model_);
    // The view's own dragging is off because startDrag builds the drag itself with the node key as
    // its data.
    tvwFields_->setDragEnabled(false);
    tvwFields_->setAcceptDrops(true);
    tvwFields_->viewport()->setAcceptDrops(true);
    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    cmdApply_ = button("cmdApply", "qzcmd.Add");
    cmdCancel_ = button("cmdCancel", "qzcmd.Close");
    cmdHelp_ = button("cmdHelp", "qzmnu.Help");
    connect(cmdApply_, &QPushButton::clicked, this,
            [this] { platform::runGuarded([this] { cmdApply_Click(); }); });
    connect(cmdCancel_, &QPushButton::clicked, this,
            [this] { platform::runGuarded([this] { cmdCancel_Click(); }); });
    connect(cmdHelp_, &QPushButton::clicked, this,
            [this] { platform::runGuarded([this] { cmdHelp_Click(); }); });
    // Qt sends clicked after the press, so tvwFields_MouseDown has already selected the node when
    // this handler runs.
    connect(tvwFields_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        platform::runGuarded([&] { tvwFields_NodeClick(model_->nodeOf(index)); });
    });
    auto* filter = new PickerEventFilter(*this, *tvwFields_);
    controlEvents_ = filter;
    // Mouse and drag events of a scrolling view reach its viewport, while key presses go to the
    // widget with the focus; hence the filter on both and on the buttons.
    tvwFields_->viewport()->installEventFilter(filter);
    for (QWidget* control : {static_cast<QWidget*>(tvwFields_), static_cast<QWidget*>(cmdApply_),
                             static_cast<QWidget*>(cmdCancel_), static_cast<QWidget*>(cmdHelp_)})
        control->installEventFilter(filter);
    resize(toPixels(kDesignedWidth), toPixels(kDesignedHeight));
    new MainWindowWatcher(*this, mainWindow);
    instance() = this;
}

frm_TableFields::~frm_TableFields() {
    // The base class destroys the child widgets only after this body. The filter goes first so
    // that their last events do not reach a window that is partly destroyed.
    delete controlEvents_;
    if (instance() == this) instance() = nullptr;
}

// --- loading ------------------------------------------------------------------------------------

void frm_TableFields::Form_Load() {
    if (goFonts) goFonts->SetDefaultFontOnControls(*this);
    gGLOB_ShowMessage(4, 6, -1);
    platform::dialogs().setMousePointer(platform::PointerHourglass);
    setWindowTitle(gZGLOB_GetLabel(QStringLiteral("qzfrm.TableFlds")));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const QSize outer = frameGeometry().size();
        // Half the free space goes on each side: an outer width of 365 on a screen 1920 wide gives
        // an offset of 777. The screen's own origin is added because it need not be 0.
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
    mTranslateCaptions();
    mLoadTableFields();
    platform::dialogs().setMousePointer(platform::PointerDefault);
    gGLOB_ShowMessage(4, 1, -1);
    hide();
}

void frm_TableFields::mTranslateCaptions() {
    for (QPushButton* b : {cmdApply_, cmdCancel_, cmdHelp_}) {
        const QString caption = b->text();
        // Only texts that still look like label codes are looked up, so a caption already
        // translated stays as it is.
        if (caption.startsWith(QLatin1String("qx")) || caption.startsWith(QLatin1String("qz")))
            b->setText(gZGLOB_GetLabel(caption));
    }
}

void frm_TableFields::mLoadTableFields() {
    // A length that is missing or not a number becomes 0, and mLoadTableFieldsFields then sends no
    // query.
    miRecordLength = int16_t(std::clamp(numberOf(gZGLOB_GetText(kFieldList, 2)), 0, 32767));
    int32_t lIndex = 1;
    // A listing that failed lists no table: the table-field command lists it again.
    const bool whole = mLoadTableFieldsFields(gsTableName, false, 0, lIndex);
    msListedTable = whole ? gsTableName : QString();
    // lIndex comes back as the next free number, so after twelve entries it is 13 and the count is
    // 12.
    giNrOfTableFields = int16_t(lIndex - 1);
    gCALV_FillTableFieldLabels(-1);
}

void gCVR_FillMainTableVrc() {
    if (!gsMainTableVersion.isEmpty()) return;
    // The look-up writes into local buffers, blanked to the widths 4, 2 and 4, so that a failure
    // leaves the globals empty and a later call tries again.
    QString version = fixedtext::blanks(4);
    QString release = fixedtext::blanks(2);
    QString customization = fixedtext::blanks(4);
    if (!gEXT_GetTableVrc(gsMainTablePackage, gsMainTableModule, gsMainTableNumber, 0, version, release,
                          customization))
        return;
    gsMainTableVersion = version;
    gsMainTableRelease = release;
    gsMainTableCustomization = customization;
}

// Rebuilds the list when the form's table is no longer the one listed. Old nodes and entries have
// to go first because numbering restarts at 1 and the node keys are used again.
void frm_TableFields::mRelistWhenTableChanged() {
    if (msListedTable == gsTableName) return;
    tree_.clear();
    // Entry 0 stays as the placeholder, so that the first field can be entry 1.
    gaTableFields.assign(1, TableFieldDefinition{});
    giNrOfTableFields = 0;
    gsMainTableVersion.clear();
    gsMainTableRelease.clear();
    gsMainTableCustomization.clear();
    mLoadTableFields();
}

// Lists the fields of one table from entry lIndex on and leaves lIndex at the next free number.
// With bRefTable the fields go under the node of entry lRefIndex. The result is false only when a
// query was started and did not complete; then no entry of this listing remains.
bool frm_TableFields::mLoadTableFieldsFields(const QString& sTableName, bool bRefTable, int32_t lRefIndex,
                                             int32_t& lIndex) {
    // Stays true when the table code or the record length rules out a query, so such a table
    // counts as listed.
    bool whole = true;
    msCombinedFields.clear();
    mlCombinedFieldCount = 0;
    const TableFieldDefinition* reference = bRefTable ? tableFieldAt(lRefIndex) : nullptr;
    // For a combined reference the component fields are fetched first; mAddTableFieldEntries
    // leaves them out of the children.
    if (reference && reference->bCombined)
        mlCombinedFieldCount = gEXT_GetCombinedFields(
            reference->sRefTable + QLatin1Char('.') + reference->sRefField, msCombinedFields);
    // A code that could change the query's meaning is never sent: such a table lists nothing.
    if (gCVR_bIsQueryTableCode(sTableName) && miRecordLength > 0) {
        // The code splits by position: "qxlmd422" gives "qx", "lmd" and "422".
        const QString package = sTableName.mid(0, 2);
        const QString module = sTableName.mid(2, 3);
        const QString number = sTableName.mid(5, 3);
        QString version = fixedtext::blanks(4);
        QString release = fixedtext::blanks(2);
        QString customization = fixedtext::blanks(4);
        gEXT_GetTableVrc(package, module, number, 0, version, release, customization);
        if (isQueryVrc(version, 4) && isQueryVrc(release, 2) && isQueryVrc(customization, 4)) {
            QStringList fields;
            for (const char* column : kFieldColumns)
                fields << kFieldTable + QLatin1Char('.') + QLatin1String(column);
            const QString where =
                kFieldTable + QStringLiteral("._index2 = {") +
                gHULM_QueryValues({package, module, number, version, release, customization}) +
                QStringLiteral("}");
            bool firstBlock = true;
            bool firstBlockAdded = false;
            // Remembers where this listing starts, so that a fetch that breaks off after some
            // blocks can be taken back as a whole.
            const int32_t first = lIndex;
            // Rows arrive in blocks sorted by field number, and lIndex carries on from one block
            // to the next.
            const FetchResult result = gHULM_FetchAll(
                miRecordLength, fields.join(QStringLiteral(", ")), kFieldTable, where,
                kFieldTable + QStringLiteral(".fdno"), [&](const QString& records, int32_t count) {
                    const int32_t before = lIndex;
                    mAddTableFieldEntries(lIndex, records, count, bRefTable, lRefIndex, sTableName);
                    if (firstBlock) firstBlockAdded = lIndex != before;
                    firstBlock = false;
                    return true;
                });
            // Only the main table's values are kept here, and this happens before the result is
            // judged, so they remain even if the rows are dropped below.
            if (result.queryId > 0 && !bRefTable) {
                gsMainTableVersion = version;
                gsMainTableRelease = release;
                gsMainTableCustomization = customization;
            }
            whole = result.end == FetchEnd::Complete;
            if (!whole) {
                // The partial entries are removed before the message box opens, so the tree shows
                // none of them while the box is up.
                mDropEntries(first, lIndex);
                mTellListingFailed(result, sTableName, lRefIndex);
            } else {
                mListMultiLineReferencesAsFields(first, lIndex);
                // Judged by the first block: when it added no entry, the reference gets the image
                // of a plain field.
                if (bRefTable && !firstBlockAdded)
                    tree_.setImage(tree_.find(nodeKeyOf(lRefIndex)), QStringLiteral("tablefield"));
            }
        }
    }
    // Grows the list by 500 when fewer than 400 entries are free behind the count. With 600
    // entries the limit is 599 - 400 = 199, so a count of 200 enlarges it to 1100. The count used
    // is the one from before this listing, because the callers update it afterwards.
    if (giNrOfTableFields > int32_t(gaTableFields.size()) - 1 - 400)
        gaTableFields.resize(gaTableFields.size() + 500);
    return whole;
}

// Takes back the entries from first up to but not including lIndex. With first 41 and lIndex 49,
// entries 41 to 48 lose their nodes and are reset, and 41 is the next free number again.
void frm_TableFields::mDropEntries(int32_t first, int32_t& lIndex) {
    for (int32_t i = first; i < lIndex; ++i) {
        TableFieldDefinition& t = gaTableFields[size_t(i)];
        if (!t.sNodeKey.isEmpty()) tree_.remove(tree_.find(t.sNodeKey));
        t = TableFieldDefinition{};
    }
    lIndex = first;
}

void frm_TableFields::mTellListingFailed(const FetchResult& result, const QString& table, int32_t lRefIndex) {
    // Names the server call and its answer if the result holds one, otherwise just the table that
    // was being read.
    const QString failed = result.call.isEmpty()
                               ? QStringLiteral("reading ") + kFieldTable + QStringLiteral(" failed")
                               : QStringLiteral("the server failed ") + result.call + QStringLiteral(" (") +
                                     result.said + QLatin1Char(')');
    // A listing of the main table comes with lRefIndex 0; its text names no reference and advises
    // another way to try again.
    const TableFieldDefinition* reference = lRefIndex > 0 ? tableFieldAt(lRefIndex) : nullptr;
    const QString what = reference ? QStringLiteral("The fields of table %1, which %2.%3 refers to,")
                                         .arg(table, reference->sTableName, reference->sFieldName.trimmed())
                                   : QStringLiteral("The fields of table %1").arg(table);
    const QString next =
        reference ? QStringLiteral("double-click the reference again once the server answers.")
                  : QStringLiteral("ask for the table fields again (Ctrl+F9) once the server answers.");
    const QString box = what + QStringLiteral(" could not be listed: ") + failed +
                        QStringLiteral(".\r\nNone of them is listed, rather than only some; ") + next;
    gGLOB_WriteLog(box);
    platform::dialogs().messageBox(box, platform::BoxStyle::Exclamation, QStringLiteral("Calvoro"));
}

void frm_TableFields::mListMultiLineReferencesAsFields(int32_t first, int32_t end) {
    // Combined fields are left out because mAddTableFieldEntries gives them no domain to judge by.
    const auto refers = [](const TableFieldDefinition& t) { return !t.sRefTable.isEmpty() && !t.bCombined; };
    const auto unread = [&refers](const TableFieldDefinition& t) {
        const DomainDefinition* domain = t.nDomainIndex > 0 ? domainAt(t.nDomainIndex) : nullptr;
        return refers(t) && domain && domain->lDataType == 0;
    };
    // The data type is the one the look-up of domains decided; a reference whose domain no field of the
    // form has read yet has it read, with every domain not read yet, in one call. A read that fails has
    // told its box and leaves the domain unread, which gives no values: the reference stays one.
    if (std::any_of(gaTableFields.begin() + first, gaTableFields.begin() + end, unread))
        (void)gCALV_FillDomains();
    for (int32_t i = first; i < end; ++i) {
        TableFieldDefinition& t = gaTableFields[size_t(i)];
        if (!refers(t)) continue;
        const DomainDefinition* domain = domainGivingValuesAt(t.nDomainIndex);
        if (!domain || domain->lDataType != kMultiLineText) continue;
        // Without a reference table the entry is no longer expanded by a double-click. This has to
        // come before imageOf, which then returns the plain image.
        t.sRefTable.clear();
        if (!t.sNodeKey.isEmpty()) tree_.setImage(tree_.find(t.sNodeKey), imageOf(t));
    }
}

void frm_TableFields::mAddTableFieldEntries(int32_t& lIndex, const QString& buffer, int32_t rows,
                                            bool bRefTable, int32_t lRefIndex, const QString& table) {
    // Positions in the buffer count from 1, and pos runs on through all rows of the block.
    int32_t pos = 1;
    for (int32_t r = 0; r < rows; ++r) {
        // Decoding comes before any row is skipped, because it is what moves pos to the next
        // record.
        const FieldRow row = decodeRow(buffer, pos);
        if (bRefTable) {
            // Fetched anew for each row, since adding the previous row may have grown and moved
            // the entries.
            const TableFieldDefinition* reference = tableFieldAt(lRefIndex);
            if (!reference) return;
            int32_t slot = 0;
            const bool component =
                gCALV_bFindInSlotList(reference->sRefTable + QLatin1Char('.') + row.fdnm.trimmed(),
                                      msCombinedFields, mlCombinedFieldCount, slot);
            // Left out under a reference are the field it points to, rows whose acti is 2 and the
            // components of a combined reference.
            if (row.fdnm == reference->sRefField || row.acti == 2 || component) continue;
        }
        // A field without a label code gets table and field name as its code, such as
        // "qxlmd422.fdnm" for a field fdnm of that table.
        const QString labelCode =
            row.clab.trimmed().isEmpty() ? table + QLatin1Char('.') + row.fdnm : row.clab;
        // Depth 0 is a plain field with one entry. Depth 3 gives three entries, shown with the
        // suffixes (1), (2) and (3).
        const int elements = std::max(row.dept, 1);
        // Entry numbers are 16-bit: a listing that would pass the limit ends there.
        if (lIndex + elements > std::numeric_limits<int16_t>::max()) {
            // The array is refused as a whole, not cut: at lIndex 32760 a field of depth 8 would
            // reach 32768, so none of its elements is added.
            gGLOB_WriteLog(QStringLiteral("Table field list full at ") + table + QLatin1Char('.') + row.fdnm);
            return;
        }
        if (lIndex + row.dept > int32_t(gaTableFields.size()) - 1) ensureEntry(lIndex + row.dept, 100);
        // A reference of a multi-line text is listed as a plain field once the listing is whole
        // (mListMultiLineReferencesAsFields).
        QString refTable;
        const bool refers = !(row.rfpa + row.rfmo + row.rffn).isEmpty();
        // The parts are fitted to 2, 3 and 3 characters, which makes the eight-character code that
        // a later expansion splits again.
        if (refers)
            refTable =
                fixedtext::fit(row.rfpa, 2) + fixedtext::fit(row.rfmo, 3) + fixedtext::fit(row.rffn, 3);
        for (int j = 1; j <= elements; ++j) {
            ensureEntry(lIndex, 100);
            // The reference is taken only after ensureEntry, which may have moved the entries.
            TableFieldDefinition& t = gaTableFields[size_t(lIndex)];
            // Clears what an earlier use of this number left behind, because several members below
            // are set only in some cases.
            t = TableFieldDefinition{};
            QString suffix;
            if (row.dept != 0) {
                t.iElement = int16_t(j);
                suffix = QLatin1Char('(') + QString::number(j) + QLatin1Char(')');
            } else {
                t.iElement = 1;
            }
            t.iNrOfElements = int16_t(row.dept);
            t.sTableName = table;
            t.sFieldName = row.fdnm;
            t.sDomainPackage = row.pacd;
            t.sDomainCode = row.cdom;
            t.sRefPackage = row.rfpa;
            t.sRefModule = row.rfmo;
            t.sRefTableNumber = row.rffn;
            t.sRefField = row.rffd;
            t.sInitialValue = row.iniv;
            t.bMandatory = row.mand;
            t.bCombined = row.comb;
            if (!row.comb) t.nDomainIndex = gCALV_lFindOrAddDomain(row.pacd + row.cdom);
            t.sRefTable = refTable;
            t.sLabelCode = labelCode;
            const QString key = nodeKeyOf(lIndex);
            const QString text = table + QLatin1Char('.') + row.fdnm + suffix + QStringLiteral(" - ");
            TreeAddResult added;
            if (bRefTable) {
                t.nParentIndex = int16_t(lRefIndex);
                // The parent is looked up by key. If its node is gone, the entry is still filled
                // but gets no node.
                const DesignNode parent = tree_.find(nodeKeyOf(lRefIndex));
                if (parent) {
                    added = tree_.add(parent, TreeRelation::Child, key, text, imageOf(t));
                    tree_.setExpanded(parent, true);
                }
            } else if (!(t.bCombined && t.sRefTable.isEmpty())) {
                // A combined field of the main table without a reference gets an entry but no
                // node, so entry numbers can have gaps in the tree.
                added = tree_.add({}, TreeRelation::Last, key, text, imageOf(t));
            }
            // An empty key marks an entry without a node; mDropEntries and the image changes test
            // for it before they touch the tree.
            t.sNodeKey = added.ok() && added.node ? key : QString();
            if (!t.sNodeKey.isEmpty())
                mGetLabel(t.sLabelCode, t.sLabelDescSO, t.iLabelLengthSO, t.iLabelHeightSO, added.node);
            ++lIndex;
        }
    }
}

// Borrows the label from a form field with the same label code that already has a text, and
// appends it to the node. Without a match the node text still ends in " - " and the outputs stay
// unchanged. The callers run gCALV_FillTableFieldLabels once the listing is done.
bool frm_TableFields::mGetLabel(const QString& sLabelCode, QString& sLabelDescSO, int16_t& iLabelLength,
                                int16_t& iLabelHeight, DesignNode oNode) {
    const int32_t last = std::min<int32_t>(giNrOfFields, int32_t(gaFields.size()) - 1);
    for (int32_t f = 1; f <= last; ++f) {
        const FieldDefinition& field = gaFields[size_t(f)];
        if (field.sLabelCode != sLabelCode || field.sLabelDescSO.isEmpty()) continue;
        sLabelDescSO = field.sLabelDescSO;
        iLabelLength = field.iLabelLengthSO;
        iLabelHeight = field.iLabelHeightSO;
        tree_.setText(oNode, tree_.text(oNode) + field.sLabelDescSO);
        return true;
    }
    return false;
}

// --- the reference expansion ------------------------------------------------------------------

void frm_TableFields::tvwFields_DblClick() {
    const DesignNode node = tree_.selected();
    if (!node) return;
    // Becomes true only if a reference was listed completely, so the message at the end concerns
    // tables that gave no child, not failed reads or plain fields.
    bool tried = false;
    if (tree_.childCount(node) == 0) {
        const int32_t r = entryOfKey(tree_.key(node));
        const TableFieldDefinition* entry = r > 0 ? tableFieldAt(r) : nullptr;
        if (entry && !entry->sRefTable.isEmpty()) {
            tried = true;
            platform::dialogs().setMousePointer(platform::PointerHourglass);
            miRecordLength = int16_t(std::clamp(numberOf(gZGLOB_GetText(kFieldList, 2)), 0, 32767));
            // Children are appended behind all existing entries, so the numbers and node keys
            // already given out stay valid.
            int32_t lIndex = giNrOfTableFields + 1;
            // Copied because the listing may move the entries, which would leave the entry pointer
            // dangling.
            const QString table = entry->sRefTable;
            // A listing that failed has told why: it is no table without fields.
            tried = mLoadTableFieldsFields(table, true, r, lIndex);
            giNrOfTableFields = int16_t(lIndex - 1);
            gCALV_FillTableFieldLabels(-1);
            platform::dialogs().setMousePointer(platform::PointerDefault);
        }
    }
    if (tried && tree_.contains(node) && tree_.childCount(node) == 0)
        gGLOB_ShowMessage(3, 16, 48, tree_.text(node).trimmed());
}

// --- Add -----------------------------------------------------------------------------------------

void frm_TableFields::cmdApply_Click() {
    if (tree_.isEmpty()) return;
    const DesignNode node = tree_.selected();
    if (!node) return;
    const QString key = tree_.key(node);
    const int32_t n = entryOfKey(key);
    const TableFieldDefinition* entry = n > 0 ? tableFieldAt(n) : nullptr;
    if (entry && entry->bCombined) {
        gGLOB_ShowMessage(2, 13, 48);
    } else {
        mMoveTableField(main_, key);
        DesignTree& design = main_.tree();
        design.setSelected(design.dropHighlight());
        // Selected again so that the picker continues from the field just added, whatever the move
        // left selected.
        tree_.setSelected(node);
        advanceSelection(node);
        const DesignNode now = tree_.selected();
        // When the step arrives at a top-level node, the design selection may still be on a child
        // of the previous reference's form field. It then goes up to that form field, provided the
        // two match.
        if (!tree_.parent(now)) {
            const DesignNode previous = tree_.previous(now);
            const DesignNode formField = design.parent(design.selected());
            if (previous && formField && gCALV_bIsFieldKey(design.key(formField)) &&
                gCALV_bTableFieldIsField(tree_.key(previous), design.key(formField))) {
                design.setSelected(formField);
                design.setDropHighlight(formField);
            }
        } else {
            // Selecting a node in code sends no click signal, so the click handler is called
            // directly to select the matching parent field in the design.
            tvwFields_NodeClick(now);
        }
    }
    tree_.setDropHighlight(tree_.selected());
    if (tvwFields_->isVisible()) tvwFields_->setFocus();
}

// The next node of the list: the first child, the next sibling, or the next sibling of the nearest
// ancestor that has one; at the end of the list the selection stays on its top-level node.
void frm_TableFields::advanceSelection(DesignNode node) {
    if (tree_.childCount(node) > 0) {
        tree_.setSelected(tree_.firstChild(node));
        return;
    }
    if (const DesignNode next = tree_.next(node)) {
        tree_.setSelected(next);
        return;
    }
    DesignNode current = node;
    // Climbs until an ancestor has a next sibling. From the last child of the last top-level
    // reference none is found, and current ends as that reference.
    while (const DesignNode parent = tree_.parent(current)) {
        if (const DesignNode next = tree_.next(parent)) {
            tree_.setSelected(next);
            return;
        }
        current = parent;
    }
    tree_.setSelected(current);
}

void frm_TableFields::tvwFields_NodeClick(DesignNode node) {
    // The node has already been selected by the mouse press or by cmdApply_Click, so the highlight
    // follows the selection.
    tree_.setDropHighlight(tree_.selected());
    const DesignNode parent = tree_.parent(node);
    if (!parent) return;
    const TableFieldDefinition* entry = tableFieldAt(entryOfKey(tree_.key(parent)));
    if (entry && !entry->bCombined) mSelectParentFormField(parent);
}

// Selects the form field that matches the given picker node, preferring one in the group where the
// design selection is now. Each match is selected on the way and the search ends at one directly
// under that group; otherwise the last match in display order stays selected.
void frm_TableFields::mSelectParentFormField(DesignNode pParentNode) {
    DesignTree& design = main_.tree();
    DesignNode group = design.selected();
    while (group && gCALV_bIsFieldKey(design.key(group))) group = design.parent(group);
    // Read before the loop, because the loop changes the design selection from which the group was
    // found.
    const QString groupKey = design.key(group);
    const QString parentKey = tree_.key(pParentNode);
    for (const DesignNode node : design.nodesInDisplayOrder()) {
        const QString key = design.key(node);
        if (!gCALV_bIsFieldKey(key) || !gCALV_bTableFieldIsField(parentKey, key)) continue;
        design.setSelected(node);
        design.setDropHighlight(node);
        if (design.key(design.parent(node)) == groupKey) return;
    }
}

// --- mouse, drag and keys -------------------------------------------------------------------------

void frm_TableFields::tvwFields_MouseDown(DesignNode node) {
    if (tree_.isEmpty()) return;
    if (node) {
        tree_.setSelected(node);
        return;
    }
    if (const DesignNode highlight = tree_.dropHighlight()) {
        tree_.setSelected(highlight);
        return;
    }
    const DesignNode first = tree_.root(tree_.firstTopNode());
    tree_.setSelected(first);
    tree_.setDropHighlight(first);
}

bool frm_TableFields::tvwFields_MouseMove(Qt::MouseButtons buttons, DesignNode node) {
    // Only the left button alone starts a drag; with a second button held the move goes on to the
    // view.
    if (buttons != Qt::LeftButton || !node) return false;
    const DesignNode selected = tree_.selected();
    if (!selected) return false;
    const TableFieldDefinition* entry = tableFieldAt(entryOfKey(tree_.key(selected)));
    // The same refusal as in cmdApply_Click, so a combined field cannot be added by dragging
    // either. The event counts as handled, so the view does nothing with it.
    if (entry && entry->bCombined) {
        gGLOB_ShowMessage(2, 13, 48);
        return true;
    }
    startDrag();
    return true;
}

void frm_TableFields::startDrag() {
    const DesignNode selected = tree_.selected();
    auto* drag = new QDrag(tvwFields_);
    auto* data = new QMimeData;
    // The drag carries only the node key, such as "t_12", not the field's data.
    data->setData(QLatin1String(kTableFieldMime), tree_.key(selected).toUtf8());
    drag->setMimeData(data);
    drag->setPixmap(frm_Calvoro::imageOf(tree_.image(selected)).pixmap(16, 16));
    // exec returns when the drag has ended. Qt then disposes of the QDrag, which owns the mime
    // data, so nothing is deleted here.
    drag->exec(Qt::CopyAction);
}

void frm_TableFields::tvwFields_DragDrop(bool fromOwnTree) {
    // A drop of the tree's own node is accepted without effect; only a foreign one gets a message.
    if (!fromOwnTree) gGLOB_ShowMessage(2, 14, 48);
}

// Returns true for a key it used, which keeps the key from the control with the focus. Alt+Right
// expands a reference like a double-click, but only while the tree has the focus.
bool frm_TableFields::Form_KeyDown(int keyCode, Qt::KeyboardModifiers modifiers) {
    if (keyCode == Qt::Key_Escape) {
        cmdCancel_Click();
        return true;
    }
    if (keyCode == Qt::Key_Right && modifiers == Qt::AltModifier && tvwFields_->hasFocus()) {
        tvwFields_DblClick();
        return true;
    }
    return false;
}

// --- close, help, size ----------------------------------------------------------------------------

void frm_TableFields::cmdCancel_Click() {
    // The wish to be shown is withdrawn along with hiding; otherwise MainWindowWatcher would show
    // the picker again at the main window's next resize.
    gbShowTableFields = false;
    hide();
}

void frm_TableFields::closeEvent(QCloseEvent* event) {
    // The picker is never unloaded before the program ends: every close only hides it.
    event->ignore();
    hide();
}

void frm_TableFields::cmdHelp_Click() {
    // The id has to be set before it is read back for the topic.
    gHELP_SetFormHelpId(this);
    gHELP_ShowTopic(gHELP_HelpContextId(this));
}

void frm_TableFields::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

// The controls keep the margins of the designed window; below the width its three buttons need,
// or the height of a button and the tree's least height, the window does not shrink.
void frm_TableFields::placeControls() {
    // The sum is 3870 twips, or 258 pixels. The least height of 360 + 880 = 1240 twips rounds up
    // to 83 pixels.
    const int minWidth = 30 + kButtonWidth + 120 + kButtonWidth + 150 + kButtonWidth + 150;
    const int minHeight = kButtonHeight + 880;
    setMinimumSize(toPixels(minWidth), toPixels(minHeight));
    // The layout never works with less than the minimum, so no width or height below turns
    // negative while the window is still smaller.
    const int w = std::max(toTwips(width()), minWidth);
    const int h = std::max(toTwips(height()), minHeight);
    constexpr int kMargin = 75;
    // The places are worked out from the bottom and the right. At the designed 5475 x 4170 the
    // buttons start 3735 down, the tree is 3630 high, and Help, Close and Add stand at 4260, 3000
    // and 1740.
    const int buttonTop = h - kButtonHeight - kMargin;
    tvwFields_->setGeometry(toPixels(30), toPixels(30), toPixels(w - 30 - kMargin),
                            toPixels(buttonTop - kMargin - 30));
    const int helpLeft = w - kButtonWidth - kMargin;
    const int cancelLeft = helpLeft - kButtonWidth - 120;
    const int applyLeft = cancelLeft - kButtonWidth - 120;
    for (const auto& [button, left] :
         {std::pair{cmdHelp_, helpLeft}, std::pair{cmdCancel_, cancelLeft}, std::pair{cmdApply_, applyLeft}})
        button->setGeometry(toPixels(left), toPixels(buttonTop), toPixels(kButtonWidth),
                            toPixels(kButtonHeight));
}

// --- the single instance --------------------------------------------------------------------------

frm_TableFields* gTableFields() {
    return instance();
}

// Returns the existing picker or builds and loads one. The constructor registers the instance, so
// gTableFields and a nested call during Form_Load already find this one.
frm_TableFields& gCVR_LoadTableFields(frm_Calvoro& mainWindow) {
    if (frm_TableFields* picker = instance()) return *picker;
    auto* picker = new frm_TableFields(mainWindow);
    picker->Form_Load();
    gbTableFieldsLoaded = true;
    return *picker;
}

// Brings the picker's globals back to their state before loading. The window goes first because
// its node keys refer to the entries; deleting a null pointer, when there is no picker, does
// nothing.
void gCVR_ResetTableFields() {
    delete instance().data();
    gbTableFieldsLoaded = false;
    gbShowTableFields = false;
    gaTableFields.assign(1, TableFieldDefinition{});
    giNrOfTableFields = 0;
}
