#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeView>
#include <memory>

#include "BenchForm.h"
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "editor/frm_Calvoro.h"
#include "editor/frm_Calvoro_TableFields.h"
#include "editor/frm_TableFields.h"
#include "engine/Engine.h"
#include "engine/InProcessAutomation.h"
#include "engine/Store.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_External.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_RecordBuffer.h"
#include "server/mod_ZarnInterface.h"

// A main table of 1,000 fields through the stand-in server (in this process): the table-field picker
// lists it, and a form of two views is generated from it. The aim is each under 300 ms. Each takes
// turns with its floor: the listing's floor is the same query fetched and its entries, nodes and
// look-ups made directly; the generation's floor is the same number of field records and nodes made
// directly.
namespace {

constexpr int kFields = 1000;
constexpr int kIndexFields = 3;
const char* const kDomains[] = {"qty", "dsca", "amnt", "date", "stat", "name", "perc", "yeno"};

// The demo database with table tcdem010 of 1,000 fields, the first three of them its index.
void addBigTable(devserver::Store& store) {
    store.exec(
        QStringLiteral("INSERT INTO qxlmd420 (cpac, cmod, flno, vers, rele, cust, \"desc\") VALUES "
                       "('tc', 'dem', '010', '7.0', 'b', 'dev', 'Big table')"));
    QStringList rows;
    for (int i = 1; i <= kFields; ++i)
        rows << QStringLiteral(
                    "('tc', 'dem', '010', '7.0', 'b', 'dev', 'f%1', %2, 'tc', '%3', 'tcdem001.item')")
                    .arg(i, 4, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(QLatin1String(kDomains[i % std::size(kDomains)]));
    store.exec(
        QStringLiteral("INSERT INTO qxlmd422 (cpac, cmod, flno, vers, rele, cust, fdnm, fdno, pacd, cdom, "
                       "clab) VALUES ") +
        rows.join(QStringLiteral(", ")));
    for (int i = 1; i <= kIndexFields; ++i)
        store.exec(QStringLiteral("INSERT INTO zz_index_fields (cpac, cmod, flno, indx, seqn, fdnm) VALUES "
                                  "('tc', 'dem', '010', 1, %1, 'f%2')")
                       .arg(i)
                       .arg(kIndexFields + 1 - i, 4, 10, QLatin1Char('0')));
}

struct Bench {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.db"));
    std::unique_ptr<frm_Calvoro> window;

    Bench() {
        devserver::createDatabase(path);
        auto object = std::make_unique<devserver::InProcessAutomation>(
            path, devserver::ServerOptions{.testMode = true});
        addBigTable(object->engine()->state().store);
        goZarnObject = std::move(object);
        bench::installSilentPlatform(dir.path());
        gGLOB_SetMessageHandler(
            [](int, int, int, const QString&, const QString&, const QString&) { return 6; });
        gsPackage = "tc";
        gsModule = "dem";
        gsFormCode = "1100m0001";
        gsFormKeyLanguage = gsFormLanguage = gsUserLanguage = "2";
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
        gsTableName = "tcdem010";
        gsMainTablePackage = "tc";
        gsMainTableModule = "dem";
        gsMainTableNumber = "010";
        giFormType = 1;
        gsAccessMode = "n";
        giLengthFactor = 1;
        gZGLOB_InitTableLayouts();
        glQueryObjectSet = gHULM_OpenObjectSet(QStringLiteral("qxlmd301"));
        window = std::make_unique<frm_Calvoro>();
        window->mBindServices();
    }
    // An empty form: the root alone, with free field slots for the generated fields (a run warns and
    // stops inserting when the last free slot is taken).
    void emptyForm() {
        gaGroups.assign(1, GroupDefinition{});
        gaGroups[0].Grpi = 1;
        gaGroups[0].bGroupInSingleOcc = gaGroups[0].bGroupInMultiOcc = true;
        gaFields.assign(1, FieldDefinition{});
        gGLOB_AddFreeFieldSlots(kFields + 100);
        gbOutOfResourcesShown = false;
        gaFieldOrder.assign(1, FieldOrderEntry{});
        giNrOfFields = 0;
        window->tree().clear();
        window->mFillTree();
    }
};

// Kept to the end of the process: the window must not outlive the application in a static's
// destructor.
Bench& bench() {
    static Bench* b = new Bench;
    return *b;
}

// Floor: a window of the same controls (a tree view, three buttons), the table's version asked as the
// picker asks it, the picker's query fetched in the same batches, each row's columns read at their
// places and made into an entry of the list with its domain and label code and a node of a tree, then
// the same look-up of the entries' labels. The picker's own work is about this: the ratio stands near 1.
int32_t listDirectly() {
    static const char* const columns[] = {"fdno", "fdnm", "acti", "dept", "clab", "pacd", "cdom",
                                          "rfpa", "rfmo", "rffn", "rffd", "mand", "iniv", "comb"};
    const DecodePlan& plan = gZGLOB_DecodePlan(QStringLiteral("qxlmd422fields"));
    int places[std::size(columns)];
    for (size_t c = 0; c < std::size(columns); ++c)
        places[c] = plan.requireColumn(std::string_view(columns[c]));
    QStringList fields;
    for (const char* column : columns) fields << QStringLiteral("qxlmd422.") + QLatin1String(column);
    QWidget window;
    new QTreeView(&window);
    DesignTree tree;
    for (const char* caption : {"Add", "Close", "Help"})
        new QPushButton(QString::fromLatin1(caption), &window);
    QString version = QStringLiteral("    "), release = QStringLiteral("  "),
            customization = QStringLiteral("    ");
    gEXT_GetTableVrc(QStringLiteral("tc"), QStringLiteral("dem"), QStringLiteral("010"), 0, version, release,
                     customization);
    gaTableFields.assign(1, TableFieldDefinition{});
    const QString table = QStringLiteral("tcdem010");
    int32_t index = 1;
    gHULM_FetchAll(96, fields.join(QStringLiteral(", ")), QStringLiteral("qxlmd422"),
                   QStringLiteral("qxlmd422._index2 = {'tc','dem','010','7.0 ','b ','dev '}"),
                   QStringLiteral("qxlmd422.fdno"), [&](const QString& records, int32_t count) {
                       int32_t pos = 1;
                       for (int32_t r = 0; r < count; ++r, ++index) {
                           QString v[std::size(columns)];
                           for (size_t c = 0; c < std::size(columns); ++c)
                               v[c] = gZGLOB_ColumnValueAt(plan, places[c], records, pos);
                           if (size_t(index) >= gaTableFields.size())
                               gaTableFields.resize(size_t(index) + 100);
                           TableFieldDefinition& t = gaTableFields[size_t(index)];
                           t.iElement = 1;
                           t.sTableName = table;
                           t.sFieldName = v[1];
                           t.sLabelCode = v[4].trimmed().isEmpty() ? table + QLatin1Char('.') + v[1] : v[4];
                           t.sDomainPackage = v[5];
                           t.sDomainCode = v[6];
                           t.sRefPackage = v[7];
                           t.sRefModule = v[8];
                           t.sRefTableNumber = v[9];
                           t.sRefField = v[10];
                           t.bMandatory = v[11].trimmed() == QLatin1String("1");
                           t.sInitialValue = v[12];
                           t.bCombined = v[13].trimmed() == QLatin1String("1");
                           t.nDomainIndex = gCALV_lFindOrAddDomain(v[5] + v[6]);
                           t.sNodeKey = QStringLiteral("t_") + QString::number(index);
                           tree.add({}, TreeRelation::Last, t.sNodeKey,
                                    table + QLatin1Char('.') + v[1] + QStringLiteral(" - "),
                                    QStringLiteral("tablefield"));
                       }
                       return true;
                   });
    giNrOfTableFields = int16_t(index - 1);
    gCALV_FillTableFieldLabels(-1);
    return tree.count();
}

void BM_PickerListsAMainTableOf1000Fields(benchmark::State& state) {
    Bench& b = bench();
    bool listed = true;
    for (auto _ : state)
        bench::report(state, bench::interleaved(
                                 5,
                                 [&] {
                                     gCVR_ResetTableFields();
                                     gCVR_LoadTableFields(*b.window);
                                     listed = listed && giNrOfTableFields == kFields;
                                 },
                                 [&] { listed = listed && listDirectly() == kFields; }));
    if (!listed) return state.SkipWithError("the table was not listed");
}
BENCHMARK(BM_PickerListsAMainTableOf1000Fields)->Unit(benchmark::kMillisecond)->Iterations(1);

// Floor: as many field records and nodes made directly under one group.
void generateDirectly(Bench& b) {
    DesignTree& tree = b.window->tree();
    const DesignNode group =
        tree.add(tree.find(QStringLiteral("g_0")), TreeRelation::Child, QStringLiteral("g_1"), {}, {}).node;
    for (int i = 0; i < kFields; ++i) {
        QString key;
        const int32_t f = gCALV_lNewRecord(QStringLiteral("field"), key);
        gaFields[size_t(f)].sFieldName = QStringLiteral("tcdem010.f%1").arg(i);
        tree.add(group, TreeRelation::Child, key, b.window->msFieldProps(f, QString()),
                 QStringLiteral("tablefield"));
    }
}

void BM_GenerateAFormOf1000Fields(benchmark::State& state) {
    Bench& b = bench();
    gCVR_LoadTableFields(*b.window);
    int nodes = 0;
    for (auto _ : state)
        bench::report(state, bench::interleavedMs(
                                 5,
                                 [&] {
                                     b.emptyForm();
                                     const double ms = bench::medianMs(1, [&] { mGenerateForm(*b.window); });
                                     nodes = b.window->tree().count();
                                     return ms;
                                 },
                                 [&] {
                                     b.emptyForm();
                                     return bench::medianMs(1, [&] { generateDirectly(b); });
                                 }));
    if (nodes != 3 + kFields) {
        const std::string count = std::to_string(nodes);
        return state.SkipWithError(("the form was not generated: " + count + " nodes").c_str());
    }
}
BENCHMARK(BM_GenerateAFormOf1000Fields)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
