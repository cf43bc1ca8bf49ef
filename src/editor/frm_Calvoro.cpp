#include "editor/frm_Calvoro.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/FixedText.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Registry.h"
#include "editor/DesignTreeModel.h"
#include "editor/frm_ModelessErrors.h"
#include "platform/Display.h"
#include "platform/ProgramExit.h"
#include "platform/SafeFile.h"
#include "platform/Services.h"
#include "platform_qt/Fonts.h"
#include "platform_qt/QtServices.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"

static void initEditorResources() {
    Q_INIT_RESOURCE(editor);
}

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

// The placement is stored in twips; the screen works in pixels.
const QString kWindowKey = gsProgramKey + QStringLiteral("\\Window");

double pixelsPerTwip(const QWidget& w) {
    return 1.0 / twipsPerPixel(w);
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

int gCVR_EndRunThatNobodySees() {
    // The quit ends the program by throwing; here the run is ending already.
    try {
        gZINT_Quit();
    } catch (const platform::ProgramExit&) {
    }
    if (const int pending = platform::pendingExitStatus(); pending != 0) return pending;
    std::fprintf(stderr, "%s\n",
                 qUtf8Printable(QStringLiteral("calvoro: ended by an unexpected fault: the start-up left the "
                                               "editor's window open (access mode \"%1\") with no display to "
                                               "show it on, so nobody could use it; the form was not saved")
                                    .arg(gsAccessMode)));
    std::fflush(stderr);
    return kExitInternalError;
}

namespace {

QString& namedProgramBaseDir() {
    static QString folder;
    return folder;
}

}  // namespace

QString gCVR_ProgramBaseDir() {
    const QString& named = namedProgramBaseDir();
    return QDir::cleanPath(named.isEmpty() ? QApplication::applicationDirPath() + QStringLiteral("/..")
                                           : named);
}

void gCVR_SetProgramBaseDir(const QString& folder) {
    namedProgramBaseDir() = folder;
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

QStringList styleGuideDomains() {
    const QString list = gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("StyleGuideDomains"),
                                        QStringLiteral("ZARNDEV;ZARNQA;ZARNDOC"));
    QStringList domains;
    for (const QString& domain : list.split(QLatin1Char(';'))) {
        if (!domain.trimmed().isEmpty()) domains << domain.trimmed();
    }
    return domains;
}

QString styleGuideHelpFile() {
    return gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("StyleGuideHelpFile"),
                          gsBaseDir + QStringLiteral("/HELP/hlpstyle.chm"));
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
    // Long node texts widen the column and the tree scrolls sideways, rather than cutting them.
    tvwGroups_->header()->setStretchLastSection(false);
    tvwGroups_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvwGroups_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(tvwGroups_);
    mAttachTreeEvents();
    statusBar()->setObjectName(QStringLiteral("SBarEditor"));
    // The first panel keeps its text until the next status text; a temporary message of the status
    // bar would be cleared by the menus.
    statusPanel_ = new QLabel(statusBar());
    statusPanel_->setObjectName(QStringLiteral("SBarEditorPanel1"));
    statusBar()->addWidget(statusPanel_, 1);
    buildMenus();
    buildToolbar();
    installKeyFilter();
    connect(model_, &DesignTreeModel::selectedByView, this,
            [this](DesignNode node) { nodeClickedInView(node); });
    resize(int(9555 * pixelsPerTwip(*this)), int(7110 * pixelsPerTwip(*this)));
    platform::setStatusBarSink([this](int panel, const QString& text) {
        if (panel == 1) statusPanel_->setText(text);
    });
}

frm_Calvoro::~frm_Calvoro() {
    mUnloadProperties();
    mUnbindServices();
    platform::setStatusBarSink({});
    if (gInstance == this) gInstance = nullptr;
}

frm_Calvoro* frm_Calvoro::instance() {
    return gInstance;
}

QStatusBar* frm_Calvoro::SBarEditor() const {
    return statusBar();
}

QString frm_Calvoro::statusText() const {
    return statusPanel_->text();
}

// A node the user selected in the view: the drop highlight follows, and the commands follow the
// new selection.
void frm_Calvoro::nodeClickedInView(DesignNode node) {
    platform::runGuarded([&] {
        tree_.setDropHighlight(node);
        mSetCommandState();
    });
}

// The format is named, not guessed: a name without a suffix had the MIME database loaded and every
// image format plugin asked about the file's contents, at start-up, before the window shows anything.
QIcon frm_Calvoro::imageOf(const QString& imageKey) {
    if (imageKey.isEmpty()) return QIcon();
    QImageReader reader(QStringLiteral(":/tree/") + imageKey, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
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
        return placementNumber(
            gREG_GetString(HKEY_LOCAL_MACHINE, kWindowKey, QString::fromLatin1(name), def));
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
    setGeometry(available.x() + int(left * ppt), available.y() + int(top * ppt), int(width * ppt),
                int(height * ppt));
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

// --- start-up ------------------------------------------------------------------------------------

bool frm_Calvoro::mvFileExists(const QString& sPath) {
    // Never opened: a pipe standing at the place would hold the start-up.
    return platform::isReadableRegularFile(sPath);
}

// The first help file of the user's language that is there; the English one stands in for the
// Japanese one.
void frm_Calvoro::mChooseHelpFile() {
    const QStringList candidates = gHELP_HelpFileCandidates(gsUserLanguage);
    if (candidates.isEmpty()) return;
    gsHelpFile.clear();
    for (const QString& file : candidates) {
        if (!mvFileExists(file)) continue;
        gsHelpFile = file;
        return;
    }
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
    // Always absolute and clean: logs, help and the files of the tmp folder must not land under
    // whatever folder the editor was started from, and the paths shown to the user read plainly.
    gsBaseDir = isSwitch ? QStringLiteral("/opt/Zarn") : gCVR_ProgramBaseDir();
    if (gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("LOGGING"), QStringLiteral("0")) !=
        0) {
        gbNewLog = true;
        gbLogging = true;
        const QStringList version = QApplication::applicationVersion().split(QLatin1Char('.'));
        gGLOB_WriteLog(QStringLiteral("Calvoro, Version: Z%1.%2.%3")
                           .arg(version.value(0, "0").toInt())
                           .arg(version.value(1, "0").toInt())
                           .arg(version.value(2, "0").toInt()));
        gbNewLog = false;
        gGLOB_WriteLog(QStringLiteral("Log File Opened on ") +
                       QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
        if (!isSwitch) gGLOB_WriteLog(QStringLiteral("Command Line arguments: ") + commandLine);
    } else {
        gbLogging = false;
    }
    giShowProp = int16_t(gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("SHOWPROP"), "0"));
    giShowGrpProp =
        int16_t(gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("SHOWGRPPROP"), "0"));
    gbRenumberOmods = gbPropertiesLoaded = gbPreviewOpen = gbMessageShowing = false;
    gsFormKeyLanguage = QStringLiteral("2");
    gbTreeRedraw = true;
    platform::dialogs().setMousePointer(11);
    gGLOB_InitGlobalArrays();
    goZarnObject.reset();
    if (!gZINT_Connect()) throw platform::ProgramExit{kExitServerUnavailable};
    platform::dialogs().setMousePointer(11);
    const bool devVersion = gEXT_StartIsDevVrc(gsPackage, gsVersion, gsRelease, gsCustomization);
    const QString mode =
        gREG_GetString(HKEY_LOCAL_MACHINE, gsProgramKey, QStringLiteral("Mode"), QStringLiteral("0"));
    // The write mode is the access of a run that opens the window; a run started to save and end
    // (a, i) stays one, or it would wait for a person who is not there.
    if (devVersion && !gGLOB_IsUnattendedMode(gsAccessMode) && mode == gREG_WriteModeValue())
        gsAccessMode = QStringLiteral("w");
}

void frm_Calvoro::Form_Load() {
    mBindServices();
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
    {
        qint32 factor = giLengthFactor;
        gEXT_StartInitDllExtInt(factor, gsServerVersion);
        giLengthFactor = fixedtext::lengthFactorAtLeastOne(factor);
    }
    if (!mbCheckInterfaceVersion()) {
        gZINT_QuitAndUnload(kExitServerVersion);
        // A quit that failed has shown its error; a server of another version is no use all the same.
        throw platform::ProgramExit{kExitServerVersion};
    }
    glQueryObjectSet = gHULM_OpenObjectSetAtStart(QStringLiteral("qxlmd301"));
    gGLOB_WriteLog(QStringLiteral("Object set opened"));
    gbModified = false;
    gZGLOB_InitTableLayouts();
    gZGLOB_LoadFormHeader();
    gbFormHelpIdsSet = gbTabHelpIdsSet = gbControlHelpIdsSet = false;
    if (!gsTableName.isEmpty()) {
        gsMainTablePackage = gsTableName.mid(0, 2);
        gsMainTableModule = gsTableName.mid(2, 3);
        gsMainTableNumber = gsTableName.mid(5, 3);
    } else {
        mSetItemEnabled(cmd::mnuOOneTableField, false);
    }
    if (isOneViewForm()) {
        mSetItemEnabled(cmd::mnuOOneTableField, false);
        mSetItemEnabled(cmd::mnuOMO, false);
    }
    QString caption = services.getLabel(QStringLiteral("qzfrm.Editor"));
    setWindowTitle(caption);
    mInitializeLablesCVR();
    if (gsAccessMode != QLatin1String("i")) show();
    gENUM_FillEnums();
    giDefinitionsRevision = 8;
    const bool loaded = gDD_LoadDesignDefinitions();
    if (giDefinitionsRevision > 8) {
        gGLOB_WriteLog(QStringLiteral("Newer version of Calvoro needed"));
        gGLOB_ShowMessage(2, 35, 48);
        gZINT_Quit(kExitFormRefused);
        throw platform::ProgramExit{kExitFormRefused};
    }
    services.fillEnumSets();
    // Fields synced to what a failed read left unread would lose their formats and lengths: such a
    // design is refused, and shown as the server holds it.
    if (loaded && gDD_bDesignReadsWhole()) gDD_SyncFieldsWithDomains();
    if (giDefinitionsRevision < 8) {
        gDD_UpgradeGroups();
        gDD_UpgradeFields();
    }
    msNewFieldName = QStringLiteral("label.only");
    caption += QStringLiteral(" - ") + gsFormDescription;
    // Whether the load is whole is decided here, where it ends, after every read the start-up makes (the
    // sync asks the server for the display lengths of formats). A design that did not load whole is
    // shown read-only with the reason, and never stored; a read that failed since the load is told here.
    if (!loaded || !gDD_bDesignReadsWhole()) {
        gDD_FailLoadForAFailedRead();
        caption += QStringLiteral(" [") + gsDefinitionsIncompleteReason + QLatin1Char(']');
        if (!gGLOB_IsUnattendedMode(gsAccessMode))
            gsAccessMode = QStringLiteral("r");
        else
            unattendedLoadIncomplete();
    }
    setWindowTitle(caption);
    platform::dialogs().setMousePointer(0);
    if (gGLOB_IsUnattendedMode(gsAccessMode)) {
        mFillTree();
        // Run here without the window's guard: ending the program ends the start-up.
        command(cmd::mnuFSaveExit).handler(*this);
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
    {
        // The refresh makes every field node's text from the links that the fill leaves: the fill
        // makes none of its own, and the view takes the tree once, with its texts.
        const DesignTreeModel::BulkChange bulk(*model_);
        {
            const auto textsNow = qScopeGuard([this] { textsLater_ = false; });
            textsLater_ = true;
            mFillTree();
        }
        gbTreeRedraw = true;
        tree_.setVisible(true);
        mRefreshNodeTexts(true, true);
    }
    mRefreshNodeTexts(false, false);
    const QString domain = qEnvironmentVariable("USERDOMAIN");
    item(cmd::mnuHStyle)->setVisible(!domain.isEmpty() && styleGuideDomains().contains(domain));
    mSetFormDataCommands();
    if (services.formTypeChecked()) item(cmd::mnu_Tfrm)->setVisible(false);
    setTopLevelEnabled(true, true);
    tvwGroups_->setEnabled(true);
    mSetItemAndButtonEnabled(cmd::mnuInsertPicture, false);
    tvwGroups_->setFocus();
    mResetControlPositions();
    const bool unattendedOrReadOnly =
        gGLOB_IsUnattendedMode(gsAccessMode) || gsAccessMode == QLatin1String("r");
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
    if (!gEXT_ServerKeepsFormStamps()) platform::dialogs().setStatusText(1, gEXT_NoStampsNotice());
    platform::dialogs().setMousePointer(0);
    const double seconds = double(platform::tickCount() - startTicks_) / 1000.0;
    gGLOB_WriteLog(QStringLiteral("Load Time: ") + QString::number(seconds, 'f', 3));
}
