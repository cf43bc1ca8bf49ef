/*
 * Builds the About box, fills it and runs it modally. The constructor creates the picture, two
 * text labels and the OK button with placeholder captions; Form_Load then puts in the real texts
 * and the position, and Form_Activate fits the picture once the box is being shown. The OK button,
 * the closing keys and a mouse press all end in mCloseAbout, which lets exec return. Measures are
 * kept in twips and turned into pixels where widgets are placed.
 */
#include "editor/frm_About.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "editor/frm_Calvoro.h"
#include "editor/frm_ModelessErrors.h"  // kTwipsPerPixel
#include "platform/ProgramExit.h"
#include "platform_qt/Fonts.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

constexpr int kClientWidth = 8445, kClientHeight = 5610;  // twips
constexpr int kPictureWidth = 562, kPictureHeight = 374;  // pixels

// Each value is divided on its own in whole numbers, so a part of a pixel is dropped.
QRect twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel};
}

// The picture behind the texts, drawn at the size the box was designed for: a sky with the program's
// name; below the name each line of the picture is of one colour.
QPixmap backgroundPicture() {
    QPixmap picture(kPictureWidth, kPictureHeight);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(32, 64, 112));
    // The middle stop lies near row 206 (0.55 of 374), below the name, whose rectangle ends at row
    // 130.
    sky.setColorAt(0.55, QColor(96, 144, 192));
    sky.setColorAt(1.0, QColor(192, 192, 192));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(QColor(255, 255, 255));
    QFont title = painter.font();
    title.setPixelSize(56);
    title.setBold(true);
    painter.setFont(title);
    // The name only: the description and the version are the labels' texts, over the picture.
    painter.drawText(QRect(0, 40, kPictureWidth, 90), Qt::AlignCenter, QApplication::applicationName());
    return picture;
}

}  // namespace

QString gCVR_ProgramVersion() {
    return QStringLiteral(CALVORO_VERSION);
}

QString gCVR_ProgramDescription() {
    return QStringLiteral("Form layout editor for the Zarn application server");
}

frm_About::frm_About(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_About"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setWindowTitle(QStringLiteral("qzfrm.About"));
    setFixedSize(kClientWidth / kTwipsPerPixel, kClientHeight / kTwipsPerPixel);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("Image1"));
    // The pixmap has a fixed size, so the label stretches it to whatever geometry Form_Activate
    // gives.
    image_->setScaledContents(true);
    image_->setPixmap(backgroundPicture());
    const auto product = [this](const char* name, int top) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(twips(120, top, 6735, 375));
        // The labels paint their own background, or the picture would show through behind the
        // text.
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Base);
        return label;
    };
    product1_ = product("lblProduct1", 3120);
    product2_ = product("lblProduct2", 3600);
    ok_ = new QPushButton(QStringLiteral("qzcmd.Ok"), this);
    ok_->setObjectName(QStringLiteral("pbOk"));
    ok_->setGeometry(twips(240, 5040, 1335, 375));
    ok_->setDefault(true);
    // The box sees the keys before its button does.
    ok_->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, [this] { mCloseAbout(); });
}

QString frm_About::versionText(const QString& version) {
    // Parts past the end read as empty and so as 0, negative ones are raised to 0, and a fourth
    // part is ignored: "2.5" gives "Version: 2.5a.0".
    const QStringList parts = version.split(QLatin1Char('.'));
    const auto number = [&](int i) { return QString::number(std::max(0, parts.value(i).toInt())); };
    return QStringLiteral("Version: ") + number(0) + QLatin1Char('.') + number(1) + QStringLiteral("a.") +
           number(2);
}

QPoint frm_About::centredPosition(QSize screenTwips, QSize boxTwips) {
    // A box of 8445 by 5610 on a screen of 15360 by 11520 gets (3457, 2955). A box larger than the
    // screen gets a negative corner.
    return {(screenTwips.width() - boxTwips.width()) / 2, (screenTwips.height() - boxTwips.height()) / 2};
}

QSize frm_About::clientTwips() {
    return {kClientWidth, kClientHeight};
}

void frm_About::Form_Load() {
    product1_->setText(gCVR_ProgramDescription());
    product2_->setText(versionText(gCVR_ProgramVersion()));
    ok_->setText(gZGLOB_GetLabel(QStringLiteral("qzcmd.Ok")));
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize screenTwips = screen->geometry().size() * kTwipsPerPixel;
        const QPoint corner = centredPosition(screenTwips, size() * kTwipsPerPixel);
        // The corner is relative to its screen, so the screen's own origin is added; without it
        // the box would land on the wrong monitor.
        move(screen->geometry().topLeft() + corner / kTwipsPerPixel);
    }
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    setAutoFillBackground(true);
    if (goFonts) goFonts->SetDefaultFontOnControls(*this);
    update();
}

void frm_About::Form_Activate() {
    setWindowTitle(gZGLOB_GetLabel(QStringLiteral("qzfrm.About")));
    image_->setGeometry(rect());
    // The picture covers the whole client area and must stay beneath the labels and the button.
    image_->lower();
    update();
}

void frm_About::mCloseAbout() {
    // Hides the box and ends exec; the result code is not read by mnuHAbout_Click.
    done(QDialog::Accepted);
}

bool frm_About::closesOnKey(int key) {
    // Return and the keypad's Enter are separate key codes in Qt, so both are tested.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
    mCloseAbout();
    return true;
}

bool frm_About::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the button, which would otherwise act on it as well. Other
    // keys, such as Space, still reach it.
    if (event->type() == QEvent::KeyPress && closesOnKey(static_cast<QKeyEvent*>(event)->key())) return true;
    return QDialog::eventFilter(watched, event);
}

void frm_About::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frm_About::mousePressEvent(QMouseEvent* event) {
    QDialog::mousePressEvent(event);
    // Labels pass on presses they don't use, so a click on the picture or a text arrives here too.
    mCloseAbout();
}

void frm_About::keyPressEvent(QKeyEvent* event) {
    // Covers keys that reach the box itself rather than the filtered button.
    if (!closesOnKey(event->key())) QDialog::keyPressEvent(event);
}

void mnuHAbout_Click(frm_Calvoro& window) {
    // A new box each time: its texts and its place are worked out again.
    frm_About about(&window);
    // Must come before exec, which shows the box: until then the labels are empty and the box has
    // no place.
    about.Form_Load();
    about.exec();
}
