// A load is whole or it fails: what fails it, that it is told once, and that a design that did not load
// whole is never stored. And the table-field defaults of a form that has none yet.
#include "design_fixture.h"

#include <QCryptographicHash>
#include <QFile>

#include "engine/Faults.h"

namespace {

using devserver::FaultKind;

class LoadFailures : public DesignFixture {
  protected:
    void SetUp() override {
        DesignFixture::SetUp();
        server = &connectInProcess();
    }
    QByteArray databaseHash() const {
        QFile file(db.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    // The messages of the message service that a box showed (status texts are kind 4).
    int boxesOfTheMessageService() const {
        int boxes = 0;
        for (const QString& m : messages)
            if (!m.startsWith("4/")) ++boxes;
        return boxes;
    }
    QStringList queriedTables() const {
        QStringList tables;
        for (const QString& call : callsTo(*server, "am_define_full_query"))
            tables << call.section("\",\"", 1, 1);
        return tables;
    }
    devserver::Engine* server = nullptr;
    std::vector<std::unique_ptr<DemoDatabase>> databases;
};

TEST_F(LoadFailures, ALoadThatFailsIsToldOnceStopsAndIsNeverStored) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList boxes;    // the boxes shown in a dialog, the call's own first where it has one
        int serviceBoxes;     // boxes of the failed call itself
        QStringList queried;  // the queries the load defined before it stopped
        const char* reason;   // in gsDefinitionsIncompleteReason
    };
    const QList<Case> cases = {
        {"a value too wide for its field in every field record",
         [this] { db.exec("UPDATE qxlmd308 SET pare = 40000"); },
         {"qxlmd308.pare = 40000"},
         0,
         {"qxlmd315", "qxlmd301, qxlmd308"},
         "qxlmd308.pare = 40000"},
        {"a byte column above 255",
         [this] { db.exec("UPDATE qxlmd316 SET btyp = 300"); },
         {"qxlmd316.btyp = 300"},
         0,
         {"qxlmd315", "qxlmd301, qxlmd308", "qxlmd302", "qxlmd301", "qxlmd308", "qxlmd316"},
         "btyp"},
        // The call's own box (the message service's), then the refusal that names the call.
        {"a fetch that the server answers with an error",
         [this] { failAt("am_query_fetch", FaultKind::Error, "9001"); },
         {"am_query_fetch (server error 9001 while reading qxlmd315)"},
         1,
         {"qxlmd315"},
         "am_query_fetch (server error 9001 while reading qxlmd315)"},
        // The server cannot hand a stored value back; the box names what was read.
        {"a stored value wider than its column",
         [this] { db.exec("UPDATE qxlmd301 SET fldn = '" + QString(40, 'x') + "' WHERE sequ = 3"); },
         {"Query fetch error: -305 while reading qxlmd301, qxlmd308",
          "am_query_fetch (it returned -305 while reading qxlmd301, qxlmd308)"},
         0,
         {"qxlmd315", "qxlmd301, qxlmd308"},
         "am_query_fetch (it returned -305 while reading qxlmd301, qxlmd308)"},
        // The server refuses the fetch: the query layer's box, then the refusal.
        {"a missing design table",
         [this] { db.exec("DROP TABLE qxlmd302"); },
         {"Query syntax error", "am_query_fetch (it returned -302 while reading qxlmd302)"},
         0,
         {"qxlmd315", "qxlmd301, qxlmd308", "qxlmd302"},
         "qxlmd302"},
        {"a query the server answers with no id",
         [this] { failAt("am_define_full_query", FaultKind::ReturnValue, "0"); },
         {"am_define_full_query (it returned 0 while querying qxlmd315)"},
         0,
         {"qxlmd315"},
         "qxlmd315"},
        // Without the form's stamp a store could not tell whether another editor stored the form since.
        {"a form stamp that is no number",
         [this] { failAt("get.form.stamp", FaultKind::ReturnValue, "none"); },
         {"The server's answer to get.form.stamp is no answer: it returned none",
          "the server did not tell the form's stamp"},
         0,
         {},
         "stamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a freshly seeded database.
        databases.push_back(std::make_unique<DemoDatabase>());
        db.path = databases.back()->path;
        server = &connectInProcess();
        c.arrange();
        messages.clear();
        server->state().journal.reset();
        for (const QString& box : c.boxes) dialogs().expectBoxContaining(box, platform::Ok);
        gGLOB_InitGlobalArrays();
        EXPECT_FALSE(gDD_LoadDesignDefinitions());
        EXPECT_TRUE(gbDefinitionsIncomplete);
        EXPECT_TRUE(gsDefinitionsIncompleteReason.contains(c.reason))
            << gsDefinitionsIncompleteReason.toStdString();
        EXPECT_EQ(boxesOfTheMessageService(), c.serviceBoxes) << messages.join(" | ").toStdString();
        EXPECT_EQ(queriedTables(), c.queried);
        EXPECT_FALSE(messages.contains("4/5 90%")) << "the load stopped";

        // Whatever the window changed, the store writes nothing and says why.
        const QByteArray before = databaseHash();
        for (GroupDefinition& g : gaGroups) g.bChanged = true;
        gbModified = true;
        dialogs().expectBoxContaining("not loaded completely", platform::Ok);
        EXPECT_FALSE(gDD_StoreDesignDefinitions());
        EXPECT_TRUE(callsTo(*server, "execute.hulm.set").isEmpty());
        EXPECT_EQ(databaseHash(), before);
        dialogs().verifyAllShown();
    }
}

TEST_F(LoadFailures, AWholeLoadAfterAFailedOneStoresAgain) {
    db.exec("UPDATE qxlmd308 SET pare = 40000 WHERE sequ = 6");
    dialogs().expectBoxContaining("qxlmd308.pare = 40000", platform::Ok);
    load();
    ASSERT_TRUE(gbDefinitionsIncomplete);
    db.exec("UPDATE qxlmd308 SET pare = 0 WHERE sequ = 6");
    load();
    EXPECT_FALSE(gbDefinitionsIncomplete);
    EXPECT_TRUE(gsDefinitionsIncompleteReason.isEmpty());
    gaFields[6].iFieldXPos = 33;
    gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    EXPECT_TRUE(gDD_StoreDesignDefinitions());
}

// A form none of whose fields has a table-field default row: every field counts as loaded after the
// default query, so that a default set at start-up or later is inserted, and comes back.
TEST_F(LoadFailures, ADefaultOfAFormWithoutDefaultRowsIsStored) {
    db.exec("DELETE FROM qxlmd302");
    load();
    for (int i = 1; i <= giNrOfFields; ++i) {
        if (gaFields[i].lFieldId == -1) continue;
        EXPECT_TRUE(gaFields[i].bTable302Loaded) << i;
        EXPECT_FALSE(gaFields[i].bHas302Record) << i;
    }
    FieldDefinition& f = gaFields[3];
    f.bDefault = true;
    f.sDefaultValue = "tcstat.open";
    f.sInpRefExpr = "1";
    f.bChanged = f.bChanged301 = f.bChanged302 = true;
    server->state().journal.reset();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const QStringList sent = callsTo(*server, "execute.hulm.set");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains("tcstat.open"));
    EXPECT_TRUE(gaFields[3].bHas302Record);

    load();
    EXPECT_TRUE(gaFields[3].bHas302Record);
    EXPECT_EQ(gaFields[3].sDefaultValue, "tcstat.open");
}

}  // namespace
