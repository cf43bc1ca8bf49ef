// The About box from the Help menu: the build's version, its place on the screen, the four ways to
// close it, and a new box at each showing.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "editor/frm_About.h"
#include "editor/picker_fixture.h"
#include "server/mod_ZarnGlobal_Texts.h"

namespace {

TEST(AboutText, TheVersionTextAndThePlaceOnTheScreen) {
    struct Case {
        const char* version;
        const char* text;
    };
    for (const Case& c : {Case{"2.5.14", "Version: 2.5a.14"}, Case{"1.0.0", "Version: 1.0a.0"},
                          Case{"3", "Version: 3.0a.0"}, Case{"", "Version: 0.0a.0"}})
        EXPECT_EQ(frm_About::versionText(c.version), c.text) << c.version;
    EXPECT_EQ(frm_About::centredPosition({15360, 11520}, {8445, 5610}), QPoint(3457, 2955));
}

TEST(AboutText, TheProgramsVersionIsTheBuilds) {
    QFile cmake(QStringLiteral(CALVORO_SOURCE_DIR) + "/CMakeLists.txt");
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly));
    const auto match =
        QRegularExpression(R"(project\(Calvoro VERSION ([0-9.]+))").match(QString::fromUtf8(cmake.readAll()));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(gCVR_ProgramVersion(), match.captured(1));
}

class AboutTest : public PickerWindowTest {
  protected:
    // Runs the About command from the Help menu; `inside` acts on the box while it is open. Returns
    // whether the command came back, i.e. the box closed.
    void showAbout(const std::function<void(frm_About&)>& inside) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<frm_About*>(QApplication::activeModalWidget());
            ASSERT_TRUE(about) << "the box is open and modal";
            seen = true;
            boxes << about;
            inside(*about);
            // Whatever the step did, a box left open must not hang the test.
            if (about->isVisible()) {
                ADD_FAILURE() << "the box is still open";
                about->reject();
            }
        });
        window->item("mnuHAbout")->trigger();
        EXPECT_TRUE(seen);
        EXPECT_FALSE(window->findChild<frm_About*>()) << "the box is released when it closes";
    }
    QList<frm_About*> boxes;
};

TEST_F(AboutTest, TheBoxShowsTheBuildsVersionOnItsPictureAndClosesFourWays) {
    open();
    showAbout([](frm_About& about) {
        EXPECT_EQ(about.lblProduct2()->text(), frm_About::versionText(gCVR_ProgramVersion()));
        EXPECT_EQ(about.lblProduct1()->text(), gCVR_ProgramDescription());
        EXPECT_EQ(about.windowTitle(), gZGLOB_GetLabel("qzfrm.About"));
        EXPECT_EQ(about.pbOk()->text(), gZGLOB_GetLabel("qzcmd.Ok"));
        EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(about.size() * 15, QSize(8445, 5610));
        EXPECT_EQ(about.Image1()->geometry(), about.rect()) << "the picture covers the box";
        EXPECT_FALSE(about.Image1()->pixmap().isNull());
        // Below the program's name the picture holds no text: the labels carry the description and
        // the version, and the picture does not repeat them. Each line of the sky is of one colour.
        const QImage picture = about.Image1()->pixmap().toImage();
        int linesWithText = 0;
        for (int y = 140; y < picture.height(); ++y)
            for (int x = 1; x < picture.width(); ++x)
                if (picture.pixel(x, y) != picture.pixel(0, y)) {
                    ++linesWithText;
                    break;
                }
        EXPECT_EQ(linesWithText, 0);
        // Centred on its screen, whatever the main window's place.
        const QRect screen = about.screen()->geometry();
        EXPECT_LE(std::abs(about.x() - (screen.width() - about.width()) / 2), 1);
        EXPECT_LE(std::abs(about.y() - (screen.height() - about.height()) / 2), 1);
        QTest::keyClick(about.pbOk(), Qt::Key_Escape);
    });
    showAbout([](frm_About& about) { QTest::keyClick(about.pbOk(), Qt::Key_Return); });
    showAbout([](frm_About& about) { QTest::mouseClick(about.pbOk(), Qt::LeftButton); });
    // A click anywhere on the box, the picture included.
    showAbout(
        [](frm_About& about) { QTest::mouseClick(about.Image1(), Qt::LeftButton, {}, QPoint(20, 20)); });
    EXPECT_EQ(boxes.size(), 4);
}

}  // namespace
