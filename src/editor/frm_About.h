#pragma once
// The About box: the program's description and version over a picture, modal, without a frame. It
// closes with OK, Enter, Esc or a click anywhere on it, and is built anew each time it is shown.
#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
class frm_Calvoro;

// The build's version as "major.minor.revision".
QString gCVR_ProgramVersion();
// The program's description as its version information gives it.
QString gCVR_ProgramDescription();

class frm_About : public QDialog {
    Q_OBJECT
  public:
    explicit frm_About(QWidget* parent = nullptr);

    // "Version: 2.5a.14" for 2, 5 and 14; a missing or non-numeric part counts as 0.
    static QString versionText(const QString& version);
    // The top left corner, in twips, of a box centred on a screen: half of what is left over,
    // the remainder dropped.
    static QPoint centredPosition(QSize screenTwips, QSize boxTwips);
    // The client area in twips.
    static QSize clientTwips();

    void Form_Load();
    void Form_Activate();
    // Closes and releases the box.
    void mCloseAbout();

    QLabel* Image1() const { return image_; }
    QLabel* lblProduct1() const { return product1_; }
    QLabel* lblProduct2() const { return product2_; }
    QPushButton* pbOk() const { return ok_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool closesOnKey(int key);

    QLabel* image_ = nullptr;
    QLabel* product1_ = nullptr;
    QLabel* product2_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The About command (mnuHAbout): shows a new box modally and returns when it has closed.
void mnuHAbout_Click(frm_Calvoro& window);
