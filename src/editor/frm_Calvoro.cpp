#include "editor/frm_Calvoro.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>
#include <cmath>

#include "platform_qt/Fonts.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "editor/DesignTreeModel.h"
#include "platform/Display.h"
#include "platform/ProgramExit.h"
#include "platform_qt/QtServices.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

static void initEditorResources() { Q_INIT_RESOURCE(editor); }

int16_t giShowProp = 0;
int16_t giShowGrpProp = 0;
bool gbTreeRedraw = true;
bool gbPreviewOpen = false;
QString gsServerVersion;
int16_t giServerVersionNr = 0;
bool gbServerVersionG = false;
bool gbServerVersionV = false;
bool gbServerVersionW = false;
bool gbServerVersionX = false;
bool gbFormHelpIdsSet = false;
bool gbTabHelpIdsSet = false;
bool gbControlHelpIdsSet = false;

namespace {

frm_Calvoro* gInstance = nullptr;

// Twips as the placement stores them; the screen works in pixels.
constexpr double kTwipsPerInch = 1440.0;
const QString kWindowKey = gsProgramKey + QStringLiteral("\\Window");
const QString kStyleGuideDomains[] = {QStringLiteral("ZARNDEV"), QStringLiteral("ZARNQA"), QStringLiteral("ZARNDOC")};

double pixelsPerTwip(const QWidget& w) {
    const QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi / kTwipsPerInch;
}

bool isNumberText(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// A whole number of a placement value; a text that is no number reads as 0.
int placementNumber(const QString& text) {
    return isNumberText(text) ? int(std::lround(text.trimmed().toDouble())) : 0;
}

// Captions of the menus come from the label codes of these prefixes; separators carry none.
bool isLabelTag(const QString& tag) {
    static const QStringList prefixes{QStringLiteral("qz"), QStringLiteral("qx"), QStringLiteral("FS"),
                                      QStringLiteral("lm")};
    return prefixes.contains(tag.left(2));
}

struct ButtonSpec {
    const char* key;
    const char* image;
};
constexpr ButtonSpec kButtons[] = {
    {"mnuFSaveExit", "saveexit"}, {"mnuFSave", "save"},     {"mnuEInsertGroup", "group"},
    {"mnuEInsertField", "insert"}, {"mnuInsertPicture", "picture"}, {"mnuEDelete", "delete"},
    {"mnuEProperties", "props"},   {"mnuMUp", "up"},         {"mnuMDown", "down"},
    {"mnuMLeft", "left"},          {"mnuMRight", "right"},   {"mnuHContents", "help"},
};

// The run was asked to save and end and did not: its status says so, unless a later save in the
// window mends it. Without a display nobody could take over in the window, so the run ends here.
void unattendedSaveNotDone() {
    gGLOB_WriteLog(QStringLiteral("Unattended save not done"));
    platform::setPendingExitStatus(kExitSaveNotDone);
    if (!platform::headless()) return;
    gZINT_Quit(kExitSaveNotDone);
    throw platform::ProgramExit{kExitSaveNotDone};
}

// An unattended run was asked to store a design that it could not read whole: it ends with nothing
// written (no store, no dump), whether or not anybody could see its window.
void unattendedLoadIncomplete() {
    gGLOB_WriteLog(QStringLiteral("Unattended run ended: the design did not load whole"));
    gZINT_Quit(kExitLoadIncomplete);
    throw platform::ProgramExit{kExitLoadIncomplete};
}

}  // namespace

CalvoroWindowServices& gCVR_Services() {
    static CalvoroWindowServices services;
    return services;
}

void gCVR_ResetWindowState() {
    giShowProp = giShowGrpProp = 0;
    gbTreeRedraw = true;
    gbPropertiesLoaded = gbPreviewOpen = gbRenumberOmods = false;
    gsMainTablePackage.clear();
    gsMainTableModule.clear();
    gsMainTableNumber.clear();
    giDefinitionsRevision = 8;
    gsHelpFile.clear();
    gsServerVersion.clear();
    giServerVersionNr = 0;
    gbServerVersionG = gbServerVersionV = gbServerVersionW = gbServerVersionX = false;
    gbFormHelpIdsSet = gbTabHelpIdsSet = gbControlHelpIdsSet = false;
    glQueryObjectSet = 0;
    gPROP_ResetState();
    gCVR_Services() = CalvoroWindowServices{};
}

frm_Calvoro::frm_Calvoro(QWidget* parent) : QMainWindow(parent) {
    initEditorResources();
    gInstance = this;
    setObjectName(QStringLiteral("frm_Calvoro"));
    setWindowTitle(QStringLiteral("qzfrm.Editor"));
    model_ = new DesignTreeModel(tree_, this);
    model_->setImageProvider(&frm_Calvoro::imageOf);
    tvwGroups_ = new QTreeView(this);
    tvwGroups_->setObjectName(QStringLiteral("tvwGroups"));
    tvwGroups_->header()->hide();
    attachDesignTreeView(*tvwGroups_, *model_);
    setCentralWidget(tvwGroups_);
    mAttachTreeEvents();
    statusBar()->setObjectName(QStringLiteral("SBarEditor"));
    buildMenus();
    buildToolbar();
    resize(int(9555 * pixelsPerTwip(*this)), int(7110 * pixelsPerTwip(*this)));
    platform::setStatusBarSink([this](int panel, const QString& text) {
        if (panel == 1) statusBar()->showMessage(text);
    });
}

frm_Calvoro::~frm_Calvoro() {
    mUnloadProperties();
    mUnbindServices();
    platform::setStatusBarSink({});
    if (gInstance == this) gInstance = nullptr;
}

frm_Calvoro* frm_Calvoro::instance() { return gInstance; }

QStatusBar* frm_Calvoro::SBarEditor() const { return statusBar(); }

QIcon frm_Calvoro::imageOf(const QString& imageKey) {
    return imageKey.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/tree/") + imageKey);
}

// --- menus and toolbar --------------------------------------------------------------------------

QMenu* frm_Calvoro::addMenu(QMenu* parent, const QString& name, const QString& labelCode) {
    QMenu* menu = parent ? parent->addMenu(labelCode) : menuBar()->addMenu(labelCode);
    menu->setObjectName(name);
    QAction* action = menu->menuAction();
    action->setObjectName(name);
    items_.insert(name, action);
    menus_.insert(name, menu);
    tags_.insert(name, labelCode);
    itemOrder_.append(action);
    return menu;
}

QAction* frm_Calvoro::addItem(QMenu* parent, const QString& name, const QString& labelCode,
                              const QKeySequence& shortcut) {
    QAction* action = parent->addAction(labelCode);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    items_.insert(name, action);
    tags_.insert(name, labelCode);
    itemOrder_.append(action);
    connect(action, &QAction::triggered, this, [this, name] { onCommand(name); });
    return action;
}

void frm_Calvoro::addSeparator(QMenu* parent) { parent->addSeparator(); }

void frm_Calvoro::buildMenus() {
    QMenu* file = addMenu(nullptr, "mnuFile", "qzmnu.File");
    addItem(file, "mnuFSave", "qzmnu.FSave", QKeySequence("Ctrl+S"));
    addSeparator(file);
    addItem(file, "mnuOPreview", "qzmnu.OPreview", QKeySequence("Ctrl+F1"));
    addItem(file, "mnuOPreviewMO", "qzmnu.OPreviewMO", QKeySequence("Ctrl+F2"));
    addItem(file, "mnuOSO", "qzmnu.OSO", QKeySequence("Ctrl+F3"));
    addItem(file, "mnuOMO", "qzmnu.OMO", QKeySequence("Ctrl+F4"));
    addSeparator(file);
    addItem(file, "mnuFSaveExit", "qzmnu.FSaveExit", QKeySequence("Ctrl+Q"));
    addItem(file, "mnuFExit", "qzmnu.FExit");

    QMenu* edit = addMenu(nullptr, "mnuEdit", "qzmnu.Edit");
    connect(edit, &QMenu::aboutToShow, this, [this] { onCommand(QStringLiteral("mnuEdit")); });
    addItem(edit, "mnuECut", "qzmnu.Cut", QKeySequence("Ctrl+X"));
    addItem(edit, "mnuECopy", "qzmnu.Copy", QKeySequence("Ctrl+C"));
    addItem(edit, "mnuEPaste", "qzmnu.Paste", QKeySequence("Ctrl+V"));
    addItem(edit, "mnuEDelete", "qzmnu.EDelete", QKeySequence(Qt::Key_Delete));
    addSeparator(edit);
    QMenu* move = addMenu(edit, "mnuMove", "qzmnu.Move");
    addItem(move, "mnuMUp", "qzmnu.MUp");
    addItem(move, "mnuMDown", "qzmnu.MDown");
    addItem(move, "mnuMLeft", "qzmnu.MLeft");
    addItem(move, "mnuMRight", "qzmnu.MRight");
    addSeparator(edit);
    addItem(edit, "mnuEProperties", "qzmnu.EProps", QKeySequence("Ctrl+F5"));

    QMenu* view = addMenu(nullptr, "mnuOptions", "qzmnu.Options");
    QMenu* fieldViews = addMenu(view, "mnuVFldProps", "qzfrm.PropField");
    const char* fieldItems[][2] = {{"mnuVDefault", "qzmnu.VDefault"}, {"mnuVGeneral", "qztab.general"},
                                   {"mnuVLabel", "qztab.label"},       {"mnuVPosition", "qztab.data"},
                                   {"mnuVDisplay", "qztab.display"},   {"mnuVMiscellaneous", "qztab.misc"},
                                   {"mnuVZoom", "qztab.zoom"},         {"mnuVEnums", "qztab.appe"}};
    for (const auto& entry : fieldItems) addItem(fieldViews, entry[0], entry[1]);
    QMenu* groupViews = addMenu(view, "mnuVGrpProps", "qzfrm.PropGroup");
    addItem(groupViews, "mnuVDefGrpProps", "qzmnu.VDefault");
    addItem(groupViews, "mnuVExtGrpProps", "qzmnu.VXGrpProps");
    for (QMenu* viewMenu : {fieldViews, groupViews})
        for (QAction* action : viewMenu->actions()) {
            action->setCheckable(true);
            action->setChecked(true);
        }

    QMenu* insert = addMenu(nullptr, "mnuInsert", "qzmnu.Insert");
    addItem(insert, "mnuEInsertGroup", "qzmnu.EInsGroup", QKeySequence("Ctrl+F6"));
    addItem(insert, "mnuEInsertField", "qzmnu.EInsField", QKeySequence("Ctrl+F7"));
    addItem(insert, "mnuInsertPicture", "qzmnu.InsPicture", QKeySequence("Ctrl+F8"));
    addSeparator(insert);
    addItem(insert, "mnuOOneTableField", "qzmnu.OOneTabFld", QKeySequence("Ctrl+F9"));
    addItem(insert, "mnuOGenerateForm", "qzmnu.OAllTabFlds", QKeySequence("Ctrl+F11"));

    QMenu* tools = addMenu(nullptr, "mnuTools", "qzmnu.tools");
    addItem(tools, "mnu_Tprs", "qzmnu.scripts");
    addItem(tools, "mnu_Tscr", "qzmnu.vscript");
    addSeparator(tools);
    addItem(tools, "mnu_Tdal", "qzmnu.dal");
    addSeparator(tools);
    addItem(tools, "mnu_Tstc", "qzmnu.stdoptn");
    addItem(tools, "mnu_Tcmd", "qzmnu.fcom");
    addSeparator(tools);
    addItem(tools, "mnu_Tses", "qzmnu.TSesProps");
    addItem(tools, "mnu_Tfrm", "qzmnu.TFrmProps");
    addItem(tools, "mnu_Tind", "qzmnu.indices");
    addItem(tools, "mnu_Tvtd", "qzmnu.vtd")->setVisible(false);

    QMenu* help = addMenu(nullptr, "mnuHelp", "qzmnu.Help");
    addItem(help, "mnuHSearch", "qzmnu.HSearch");
    addItem(help, "mnuHContents", "qzmnu.HContents", QKeySequence(Qt::Key_F1));
    addItem(help, "mnuHGlossary", "qzmnu.HGlossary");
    addItem(help, "mnuHStyle", "qzmnu.Style")->setVisible(false);
    addSeparator(help);
    addItem(help, "mnuHAbout", "qzmnu.HAbout");
}

void frm_Calvoro::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar1"));
    toolbar_->setObjectName(QStringLiteral("Toolbar1"));
    toolbar_->setMovable(false);
    for (const ButtonSpec& spec : kButtons) {
        const QString key = QString::fromLatin1(spec.key);
        if (key == QLatin1String("mnuEInsertGroup") || key == QLatin1String("mnuEDelete") ||
            key == QLatin1String("mnuMUp") || key == QLatin1String("mnuHContents"))
            toolbar_->addSeparator();
        QAction* action = toolbar_->addAction(imageOf(QString::fromLatin1(spec.image)), key);
        action->setObjectName(QStringLiteral("btn_") + key);
        buttons_.insert(key, action);
        buttonOrder_.append(key);
        connect(action, &QAction::triggered, this, [this, key] {
            // In read-only mode the save-and-exit button ends the session without saving.
            const bool exitInstead = key == QLatin1String("mnuFSaveExit") && gsAccessMode == QLatin1String("r");
            onCommand(exitInstead ? QStringLiteral("mnuFExit") : key);
            if (key != QLatin1String("mnuEProperties")) tvwGroups_->setFocus();
        });
    }
}

void frm_Calvoro::onCommand(const QString& name) {
    if (name.startsWith(QLatin1String("mnuV")) && name != QLatin1String("mnuVFldProps") &&
        name != QLatin1String("mnuVGrpProps")) {
        static const QStringList fieldViews{"mnuVDefault", "mnuVGeneral", "mnuVLabel",         "mnuVPosition",
                                            "mnuVDisplay", "mnuVMiscellaneous", "mnuVZoom", "mnuVEnums"};
        const bool groupView = name == QLatin1String("mnuVDefGrpProps") || name == QLatin1String("mnuVExtGrpProps");
        const int view = groupView ? (name == QLatin1String("mnuVExtGrpProps") ? 1 : 0) : int(fieldViews.indexOf(name));
        const int current = groupView ? giShowGrpProp : giShowProp;
        platform::runGuarded([&] {
            if (view == current) {
                QApplication::beep();
                markViews();
                return;
            }
            mSetViewMode(!groupView, view);
        });
        return;
    }
    platform::runGuarded([&] { gCVR_Services().runCommand(name); });
}

// The close box runs the exit; when the exit ends the program the window goes with it, otherwise
// the answer of the close query decides.
void frm_Calvoro::closeEvent(QCloseEvent* event) {
    if (!queryUnload_) {
        event->accept();
        return;
    }
    bool refused = true;
    const bool goesOn = platform::runGuarded([&] { refused = queryUnload_(); });
    if (goesOn && refused) {
        event->ignore();
        return;
    }
    event->accept();
}

// --- layout and placement -----------------------------------------------------------------------

void frm_Calvoro::mResetControlPositions() {
    // The main window's own layout keeps the toolbar on top and the status bar at the bottom; the
    // tree takes the rest. Below the minimum the window is brought back to it first.
    const double ppt = pixelsPerTwip(*this);
    const QSize minimum(int(5000 * ppt), int(3000 * ppt));
    if (windowState() == Qt::WindowNoState && (width() < minimum.width() || height() < minimum.height()))
        resize(std::max(width(), minimum.width()), std::max(height(), minimum.height()));
    setMinimumSize(minimum);
    tvwGroups_->raise();
}

void frm_Calvoro::mReadWindowPlacement() {
    const double ppt = pixelsPerTwip(*this);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int screenW = int(std::lround(available.width() / ppt));
    const int screenH = int(std::lround(available.height() / ppt));
    auto read = [&](const char* name, const QString& def) {
        return placementNumber(gREG_GetString(HKEY_LOCAL_MACHINE, kWindowKey, QString::fromLatin1(name), def));
    };
    const int state = read("WindowState", QStringLiteral("0"));
    int height = read("WindowHeight", QStringLiteral("7110"));
    int width = read("WindowWidth", QStringLiteral("9555"));
    // A placement stored on a larger screen must not put the window out of reach.
    height = std::clamp(height, 3000, std::max(3000, screenH));
    width = std::clamp(width, 5000, std::max(5000, screenW));
    int top = read("WindowTop", QString::number((screenH - height) / 2));
    int left = read("WindowLeft", QString::number((screenW - width) / 2));
    top = std::clamp(top, 0, std::max(0, screenH - height));
    left = std::clamp(left, 0, std::max(0, screenW - width));
    setGeometry(available.x() + int(left * ppt), available.y() + int(top * ppt), int(width * ppt), int(height * ppt));
    if (state == 2) setWindowState(Qt::WindowMaximized);
    if (state == 1) setWindowState(Qt::WindowMinimized);
    miLastWindowState = (state == 1 || state == 2) ? state : 0;
}

void frm_Calvoro::mWriteWindowPlacement() {
    const double ppt = pixelsPerTwip(*this);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->availableGeometry().topLeft() : QPoint();
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    const int state = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
    auto write = [](const char* name, int value) {
        gREG_SetString(HKEY_LOCAL_MACHINE, kWindowKey, QString::fromLatin1(name), QString::number(value));
    };
    write("WindowState", state);
    write("WindowHeight", int(std::lround(g.height() / ppt)));
    write("WindowWidth", int(std::lround(g.width() / ppt)));
    write("WindowTop", int(std::lround((g.y() - origin.y()) / ppt)));
    write("WindowLeft", int(std::lround((g.x() - origin.x()) / ppt)));
}

// --- captions ------------------------------------------------------------------------------------

bool frm_Calvoro::mbHasAccelerator(const QString& sText) {
    const qsizetype amp = sText.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp < sText.size() - 1;
}

void frm_Calvoro::mInitializeLablesCVR() {
    gGLOB_WriteLog(QStringLiteral("mInitializeLablesCVR"));
    for (QAction* action : itemOrder_) {
        const QString tag = tags_.value(action->objectName());
        if (!isLabelTag(tag)) continue;
        QString caption = gCVR_Services().getLabel(tag);
        if (!mbHasAccelerator(caption)) caption.prepend(QLatin1Char('&'));
        action->setText(caption);
    }
    auto caption = [this](const char* name) { return items_.value(QString::fromLatin1(name))->text(); };
    for (const QString& key : buttonOrder_) {
        QString tip;
        if (key == QLatin1String("mnuFSaveExit"))
            tip = caption(gsAccessMode == QLatin1String("r") ? "mnuFExit" : "mnuFSaveExit");
        else if (key == QLatin1String("mnuEInsertGroup") || key == QLatin1String("mnuEInsertField") ||
                 key == QLatin1String("mnuInsertPicture"))
            tip = caption("mnuInsert") + QLatin1Char(' ') + items_.value(key)->text();
        else if (key == QLatin1String("mnuHContents"))
            tip = caption("mnuHelp");
        else
            tip = items_.value(key)->text();
        buttons_.value(key)->setToolTip(tip);
    }
    gGLOB_WriteLog(QStringLiteral("mInitializeLablesCVR Finished"));
}

void frm_Calvoro::EasterEgg() {
    static const QStringList lines{QStringLiteral("Calvoro"),
                                   QStringLiteral("Thanks to everyone who drew a form with it"),
                                   QString(),
                                   QStringLiteral("and to those who tested it"),
                                   QString(),
                                   QStringLiteral("and kept the server running")};
    for (int i = 0; i < buttonOrder_.size(); ++i)
        buttons_.value(buttonOrder_[i])->setToolTip(lines.value(i % lines.size()));
}

// --- focus and keys ------------------------------------------------------------------------------

void frm_Calvoro::Form_GotFocus() {
    // While a child window is open this window's commands are off; it hands the focus on.
    gCVR_Services().runCommand(QStringLiteral("focusChildWindow"));
}

int frm_Calvoro::Form_KeyDown(int keyCode, int shift) {
    if (gbPropertiesLoaded && !gbMessageShowing) {
        gCVR_Services().runCommand(QStringLiteral("focusProperties"));
        // The property window, when visible, takes the key; the command reports nothing back, so
        // the key is only ignored while the properties are known to be open.
        if (mbCommandsSaved) return keyCode;
    }
    if (QApplication::focusWidget() != tvwGroups_ && !tvwGroups_->hasFocus()) return keyCode;
    auto enabled = [this](const char* name) { return items_.value(QString::fromLatin1(name))->isEnabled(); };
    auto run = [this](const char* name) { onCommand(QString::fromLatin1(name)); };
    int result = keyCode;
    if (keyCode == Qt::Key_F5 && shift == 0) {
        mRefreshNodeTexts(true, true);
        mRefreshNodeTexts(false, true);
        return result;
    }
    if (shift & 1) {
        run("mnuEdit");
        if (keyCode == '6') {
            run("debugExport");
            result = 0;
        } else if (keyCode == Qt::Key_Insert && enabled("mnuEPaste")) {
            run("mnuEPaste");
            result = 0;
        } else if (keyCode == Qt::Key_Delete && enabled("mnuECut")) {
            run("mnuECut");
            result = 0;
        } else if (keyCode == Qt::Key_F10 && tree_.dropHighlight()) {
            mSetCommandState();
            menus_.value(QStringLiteral("mnuEdit"))->setDefaultAction(items_.value(QStringLiteral("mnuEProperties")));
            menus_.value(QStringLiteral("mnuEdit"))->popup(QCursor::pos());
        }
    } else if (shift & 2) {
        run("mnuEdit");
        if (keyCode == Qt::Key_Insert && enabled("mnuECopy")) {
            run("mnuECopy");
            result = 0;
        }
    } else if (shift & 4) {
        if (tree_.selected() && (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter)) {
            if (enabled("mnuEProperties")) run("mnuEProperties");
        } else if (tree_.selected() && enabled("mnuMove")) {
            static const QHash<int, const char*> moves{{Qt::Key_Up, "mnuMUp"},
                                                       {Qt::Key_Down, "mnuMDown"},
                                                       {Qt::Key_Left, "mnuMLeft"},
                                                       {Qt::Key_Right, "mnuMRight"}};
            if (const char* name = moves.value(keyCode, nullptr)) {
                if (enabled(name)) run(name);
                result = 0;
            }
        }
    }
    if (tvwGroups_->isEnabled() && !tvwGroups_->hasFocus()) tvwGroups_->setFocus();
    return result;
}

// --- start-up ------------------------------------------------------------------------------------

bool frm_Calvoro::mvFileExists(const QString& sPath) {
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    file.close();
    return true;
}

void frm_Calvoro::mChooseHelpFile() {
    QString language = gsUserLanguage;
    if (language == QLatin1String("j")) {
        gsHelpFile = gsBaseDir + QStringLiteral("/HELP/hlpcvrj0.chm");
        if (!mvFileExists(gsHelpFile)) language = QStringLiteral("2");
    }
    if (language != QLatin1String("2")) return;
    gsHelpFile = gsBaseDir + QStringLiteral("/HELP/hlpcvr20.chm");
    if (!mvFileExists(gsHelpFile)) gsHelpFile.clear();
}

bool frm_Calvoro::mbCheckInterfaceVersion() {
    gbServerVersionG = gbServerVersionV = gbServerVersionW = gbServerVersionX = false;
    bool ok = false;
    const double number = gsServerVersion.right(3).trimmed().toDouble(&ok);
    giServerVersionNr = ok ? int16_t(std::clamp<long>(std::lround(number), 0, 999)) : 0;
    const QChar first = gsServerVersion.isEmpty() ? QChar() : gsServerVersion.front();
    gbServerVersionG = first == QLatin1Char('g');
    gbServerVersionV = first == QLatin1Char('v');
    gbServerVersionW = first == QLatin1Char('w');
    gbServerVersionX = first == QLatin1Char('x');
    bool result = true;
    if (!gbServerVersionX) {
        gGLOB_WriteLog(QStringLiteral("Wrong version of Calvoro."));
        result = false;
    }
    if ((gbServerVersionG || gbServerVersionV || gbServerVersionW) && giServerVersionNr < 4) {
        gGLOB_WriteLog(QStringLiteral("Older version of Calvoro needed"));
        result = false;
    }
    if (!result) platform::dialogs().messageBox(QStringLiteral("Wrong version of Calvoro."), 0, QString());
    return result;
}

void frm_Calvoro::mInitializeCVR() {
    const QString commandLine = gZINT_CommandLine();
    const QString developerSwitch = gREG_DeveloperSwitch();
    const bool isSwitch = commandLine == developerSwitch;
    // Refused before anything is read or written: a line that names no form must not open one.
    const QString refusal = gZINT_CommandLineRefusal(commandLine, developerSwitch);
    if (!refusal.isEmpty()) {
        platform::dialogs().messageBox(refusal, 0, QString());
        throw platform::ProgramExit{kExitCommandLine};
    }
    gsBaseDir = isSwitch ? QStringLiteral("C:\\Program Files\\Zarn")
                         : QApplication::applicationDirPath() + QStringLiteral("/..");
    if (gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("LOGGING"), QStringLiteral("0")) != 0) {
        gbNewLog = true;
        gbLogging = true;
        const QStringList version = QApplication::applicationVersion().split(QLatin1Char('.'));
        gGLOB_WriteLog(QStringLiteral("Calvoro, Version: Z%1.%2.%3")
                           .arg(version.value(0, "0").toInt())
                           .arg(version.value(1, "0").toInt())
                           .arg(version.value(2, "0").toInt()));
        gbNewLog = false;
        gGLOB_WriteLog(QStringLiteral("Log File Opened on ") + QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
        if (!isSwitch) gGLOB_WriteLog(QStringLiteral("Command Line arguments: ") + commandLine);
    } else {
        gbLogging = false;
    }
    giShowProp = int16_t(gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("SHOWPROP"), "0"));
    giShowGrpProp = int16_t(gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("SHOWGRPPROP"), "0"));
    gbRenumberOmods = gbPropertiesLoaded = gbPreviewOpen = gbMessageShowing = false;
    gsFormKeyLanguage = QStringLiteral("2");
    gbTreeRedraw = true;
    platform::dialogs().setMousePointer(11);
    gGLOB_InitGlobalArrays();
    goZarnObject.reset();
    if (!gZINT_Connect()) throw platform::ProgramExit{kExitServerUnavailable};
    platform::dialogs().setMousePointer(11);
    const bool devVersion = gCVR_Services().isDevVersion();
    const QString mode = gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("Mode"), QStringLiteral("0"));
    if (devVersion && mode == gREG_WriteModeValue()) gsAccessMode = QStringLiteral("w");
}

void frm_Calvoro::Form_Load() {
    mBindServices();
    startingUp_ = true;
    setTopLevelEnabled(false, true);
    tvwGroups_->setEnabled(false);
    startTicks_ = platform::tickCount();
    if (!goFonts) goFonts = std::make_unique<Fonts>();
    goFonts->SetDefaultFontOnControls(*this);
    goFonts->SetDefaultFont(*tvwGroups_);
    goFonts->SetDefaultFont(*statusBar());
    goFonts->SetDefaultFont(*toolbar_);
    mInitializeCVR();
    gGLOB_WriteLog(QStringLiteral("Loading form frm_Calvoro"));
    mReadWindowPlacement();
    gGLOB_WriteLog(QStringLiteral("Values read from registry"));
    platform::dialogs().setMousePointer(11);
    CalvoroWindowServices& services = gCVR_Services();
    services.initDllExtInt(giLengthFactor, gsServerVersion);
    if (!mbCheckInterfaceVersion()) {
        gZINT_QuitAndUnload(kExitServerVersion);
        // A quit that failed has shown its error; a server of another version is no use all the same.
        throw platform::ProgramExit{kExitServerVersion};
    }
    glQueryObjectSet = services.openObjectSet(QStringLiteral("qxlmd301"));
    gGLOB_WriteLog(QStringLiteral("Object set opened"));
    gbModified = false;
    services.initTableLayouts();
    services.loadFormHeader();
    gbFormHelpIdsSet = gbTabHelpIdsSet = gbControlHelpIdsSet = false;
    if (!gsTableName.isEmpty()) {
        gsMainTablePackage = gsTableName.mid(0, 2);
        gsMainTableModule = gsTableName.mid(2, 3);
        gsMainTableNumber = gsTableName.mid(5, 3);
    } else {
        items_.value("mnuOOneTableField")->setEnabled(false);
    }
    if (isOneViewForm()) {
        items_.value("mnuOOneTableField")->setEnabled(false);
        items_.value("mnuOMO")->setEnabled(false);
    }
    QString caption = services.getLabel(QStringLiteral("qzfrm.Editor"));
    setWindowTitle(caption);
    mInitializeLablesCVR();
    if (gsAccessMode != QLatin1String("i")) show();
    services.fillEnums();
    giDefinitionsRevision = 8;
    services.loadDesignDefinitions();
    if (giDefinitionsRevision > 8) {
        gGLOB_WriteLog(QStringLiteral("Newer version of Calvoro needed"));
        gGLOB_ShowMessage(2, 35, 48);
        gZINT_Quit(kExitFormRefused);
        throw platform::ProgramExit{kExitFormRefused};
    }
    services.fillEnumSets();
    services.syncFieldsWithDomains();
    if (giDefinitionsRevision < 8) {
        services.upgradeGroups();
        services.upgradeFields();
    }
    msNewFieldName = QStringLiteral("label.only");
    caption += QStringLiteral(" - ") + gsFormDescription;
    // A design that did not load whole is shown read-only with the reason, and never stored.
    if (gbDefinitionsIncomplete) {
        caption += QStringLiteral(" [") + gsDefinitionsIncompleteReason + QLatin1Char(']');
        if (gsAccessMode != QLatin1String("a") && gsAccessMode != QLatin1String("i"))
            gsAccessMode = QStringLiteral("r");
        else
            unattendedLoadIncomplete();
    }
    setWindowTitle(caption);
    platform::dialogs().setMousePointer(0);
    if (gsAccessMode == QLatin1String("a") || gsAccessMode == QLatin1String("i")) {
        mFillTree();
        services.runCommand(QStringLiteral("mnuFSaveExit"));
        // The save left changes: the run goes on as an editing session, shown so that the
        // developer can see what is left.
        unattendedSaveNotDone();
        if (!isVisible()) show();
    }
    services.fillFieldLabels(false);
    gGLOB_ShowMessage(4, 5, -1, QStringLiteral("95%"));
    platform::dialogs().setMousePointer(11);
    services.fillGroupLabels();
    gbTreeRedraw = false;
    tree_.setVisible(false);
    mFillTree();
    gbTreeRedraw = true;
    tree_.setVisible(true);
    mRefreshNodeTexts(true, true);
    mRefreshNodeTexts(false, false);
    const QString domain = qEnvironmentVariable("USERDOMAIN");
    items_.value("mnuHStyle")->setVisible(std::find(std::begin(kStyleGuideDomains), std::end(kStyleGuideDomains),
                                                    domain) != std::end(kStyleGuideDomains));
    mSetFormDataCommands();
    if (services.formTypeChecked()) items_.value("mnu_Tfrm")->setVisible(false);
    setTopLevelEnabled(true, true);
    tvwGroups_->setEnabled(true);
    setItemAndButton(QStringLiteral("mnuInsertPicture"), false);
    tvwGroups_->setFocus();
    mResetControlPositions();
    const bool unattendedOrReadOnly = gsAccessMode == QLatin1String("a") || gsAccessMode == QLatin1String("r") ||
                                      gsAccessMode == QLatin1String("i");
    if (!unattendedOrReadOnly && giDefinitionsRevision <= 3 && gGLOB_ShowMessage(0, 10, 52) == 7)
        gsAccessMode = QStringLiteral("r");
    if (gsAccessMode == QLatin1String("r")) {
        mSetReadOnlyCommands();
        mInitializeLablesCVR();
        caption += QLatin1Char(' ') + services.getLabel(QStringLiteral("qzfrm.readonly"));
        setWindowTitle(caption);
    }
    mChooseHelpFile();
    gGLOB_ShowMessage(4, 1, -1);
    platform::dialogs().setMousePointer(0);
    startingUp_ = false;
    const double seconds = double(platform::tickCount() - startTicks_) / 1000.0;
    gGLOB_WriteLog(QStringLiteral("Load Time: ") + QString::number(seconds, 'f', 3));
}
