#include <QApplication>
#include <QStringList>

#include "editor/frm_Calvoro.h"
#include "platform/ProgramExit.h"
#include "platform/QtServices.h"
#include "server/mod_ZarnInterface.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calvoro"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    platform::installQtServices();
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
