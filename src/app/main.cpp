#include <QApplication>

#include "platform/ProgramExit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    try {
        return 0;
    } catch (const platform::ProgramExit& e) {
        return e.code;
    }
}
