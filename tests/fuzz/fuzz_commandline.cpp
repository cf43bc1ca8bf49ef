// The command line comes from whoever starts the editor. Its check and its parse must hold up under
// any text, and they must agree: a line that the check lets through parses into an identity that
// can name a form, with the access mode the check read.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/mod_Global_State.h"
#include "platform/Services.h"
#include "server/mod_ZarnInterface.h"
#include "support/FakePlatform.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Answers every box with OK and every input box with nothing, as a person who cancels would.
class AnsweringDialogs : public platform::Dialogs {
  public:
    int messageBox(const QString&, int, const QString&) override { return platform::Ok; }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
    void setStatusText(int, const QString&) override {}
    void setMousePointer(int) override {}
    int mousePointer() const override { return 0; }
};

bool isDigit(const QString& text) {
    return text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        platform::install(std::make_unique<fake::MachineSettings>());
        platform::install(std::make_unique<AnsweringDialogs>());
        return true;
    }();
    (void)installed;
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString developerSwitch = QStringLiteral("-mopvald");
    const QString refusal = gZINT_CommandLineRefusal(line, developerSwitch);
    const QString accessMode = gZINT_AccessModeOf(line);
    require(accessMode.size() == 1);
    // As one argument the text is refused only by its access mode, and only where its identity passes
    // (the identity check names the column a moved blank broke); as several arguments joined, only by
    // a column it names, and by the access mode at the latest.
    const QString whole = gZINT_SplitCommandLineRefusal(line, 1);
    require(whole.isEmpty() || whole.contains(QLatin1String("columns have moved: column ")));
    require(whole.isEmpty() || whole.contains(QLatin1String("the access mode, holds")));
    const QString split = gZINT_SplitCommandLineRefusal(line, 2);
    require(split.isEmpty() || split.contains(QLatin1String("so its columns have moved: column")));
    require(whole.isEmpty() || !split.isEmpty());
    // A line let through, whole or split, reads no access mode that a lost or added blank puts in its
    // column: no digit of the form type, no separator.
    const bool movedMode =
        isDigit(accessMode) || accessMode == QLatin1String(",") || accessMode == QLatin1String(";");
    require(!movedMode || ((!whole.isEmpty() || !refusal.isEmpty()) && !split.isEmpty()));

    gZINT_SetCommandLine(line);
    const bool parsed = mZINT_ParseCommandLine();
    if (!refusal.isEmpty() || line == developerSwitch) return 0;
    require(parsed);
    require(!gsPackage.trimmed().isEmpty() && !gsModule.trimmed().isEmpty() && !gsFormCode.isEmpty());
    require(isDigit(gsFormKeyLanguage));
    require(gsLinkedLanguage == QLatin1String(" ") || isDigit(gsLinkedLanguage));
    require(gsVersion.trimmed().contains(QLatin1Char('.')));
    require(gsAccessMode == accessMode);
    return 0;
}
