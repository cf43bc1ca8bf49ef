#include <QApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

#include "core/mod_Registry.h"
#include "editor/frm_Calvoro.h"
#include "platform/Dialogs.h"
#include "platform/ProgramExit.h"
#include "platform/Services.h"
#include "platform_qt/QtDialogs.h"
#include "platform_qt/QtServices.h"
#include "server/mod_ZarnInterface.h"

namespace {

// A run with nobody at the screen (end-to-end tests) must not wait on a box. Only a machine setting
// turns this on, so a user's run never answers its own questions: every box gets its default
// button, every input box is cancelled, and each is written to standard error for the record.
class UnattendedDialogs : public platform::QtDialogs {
  public:
    int messageBox(const QString& prompt, int style, const QString& title) override {
        const int answer = defaultAnswer(style);
        report(QStringLiteral("box %1 (%2): %3").arg(answer).arg(style).arg(prompt));
        Q_UNUSED(title);
        return answer;
    }
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        Q_UNUSED(title);
        Q_UNUSED(defaultText);
        report(QStringLiteral("input cancelled: ") + prompt);
        return QString();
    }

  private:
    static int defaultAnswer(int style) {
        using namespace platform;
        static const QList<QList<int>> answers = {
            {Ok}, {Ok, Cancel}, {Abort, Retry, Ignore}, {Yes, No, Cancel}, {Yes, No}, {Retry, Cancel}};
        const QList<int>& buttons = answers.value(style & 7, answers.front());
        const int chosen = (style & BoxStyle::DefaultButton3)   ? 2
                           : (style & BoxStyle::DefaultButton2) ? 1
                                                                : 0;
        return buttons.value(chosen, buttons.front());
    }
    static void report(const QString& line) { QTextStream(stderr) << line << Qt::endl; }
};

bool answersBoxesUnattended() {
    return gREG_GetDword(HKEY_LOCAL_MACHINE, gsProgramKey + QStringLiteral("\\Testing"),
                         QStringLiteral("AnswerBoxes"), QStringLiteral("0")) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvoro"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    platform::installQtServices();
    if (answersBoxesUnattended()) platform::install(std::make_unique<UnattendedDialogs>());
    // The fixed-column command line is the arguments joined by single blanks.
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    gZINT_SetCommandLine(arguments.join(QLatin1Char(' ')));
    platform::setExitHook([] {
        // The quit ends the program by throwing; here the program is ending already.
        try {
            gZINT_Quit();
        } catch (const platform::ProgramExit&) {
        }
    });
    try {
        frm_Calvoro window;
        window.Form_Load();
        return QApplication::exec();
    } catch (const platform::ProgramExit& e) {
        return e.code;
    }
}
