#pragma once
#include <QString>

// The server libraries and where their functions are registered. Each library registers its
// functions in its own function below; registerServerLibraries is the one list of them all.
namespace devserver {

class FunctionRegistry;

namespace library {
inline const QString kSamMain = QStringLiteral("oqxsammain");       // queries, object sets, abort
inline const QString kExtInt = QStringLiteral("oqxdllextint");      // commit, look-ups, actions
inline const QString kLabels = QStringLiteral("oqxdlllabels");      // label look-ups
inline const QString kScmComm = QStringLiteral("oqxscm.dll.comm");  // package versions
inline const QString kControl = QStringLiteral("calvoro.control");  // test-only control of the server
}  // namespace library

// Every library that the editor calls.
void registerServerLibraries(FunctionRegistry& registry);
void registerExtIntLibrary(FunctionRegistry& registry);
void registerLookupsLibrary(FunctionRegistry& registry);
void registerSamMainLibrary(FunctionRegistry& registry);
void registerHulmSetFunction(FunctionRegistry& registry);  // execute.hulm.set, get.form.stamp of oqxdllextint
void registerActionsLibrary(FunctionRegistry& registry);
void registerTextsLibrary(FunctionRegistry& registry);

// The test-only control library; the engine refuses its calls outside a test run.
void registerControlLibrary(FunctionRegistry& registry);

}  // namespace devserver
