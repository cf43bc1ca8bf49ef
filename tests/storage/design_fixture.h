/*
 * Gives each test its own seeded database and a clean set of the global variables that the design
 * code works on. A test first connects an in-process server, which also opens the object set for
 * queries, and then loads the design into the global arrays. Faults can be planted through the
 * server's control calls before a load or a save. Afterwards the test compares the messages
 * collected, the calls in the engine's journal, or snapshots of the whole design.
 */
#pragma once
// The demo form on a temporary stand-in database, loaded through the server as the start-up loads it.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include <QTemporaryDir>
#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Pointers.h"
#include "support/RecordHooks.h"

#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "engine/Store.h"
#include "server/mod_HULM.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnInterface.h"
#include "storage/mod_DesignDefinitions.h"
#include "storage/mod_DesignDefinitions_Columns.h"
#include "support/FakePlatform.h"

// The seeded demo database in a temporary folder.
struct DemoDatabase {
    DemoDatabase() { devserver::createDatabase(path); }
    // Opens a store of its own on the same file for each script, so a test can change the data
    // without going through the server.
    void exec(const QString& sql) const { devserver::Store(path).execScript(sql); }
    QTemporaryDir dir;
    // Must stay below dir: members are initialised in order of declaration, and this one asks dir
    // for its path.
    QString path = dir.filePath(QStringLiteral("server.db"));
};

class DesignFixture : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        gGLOB_ResetCoreState();
        gZINT_ResetState();
        gHULM_ResetState();
        gDD_ResetState();
        gCALV_ResetRecordState();
        gPTR_ResetState();
        // Bound after the resets above, so that none of them can undo the binding.
        testsupport::bindRecordHooksWithoutWindow();
        // The handler captures this fixture and must therefore be removed before the fixture goes
        // away, which TearDown does. It answers 1 to every message, so no test waits for a user.
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int, const QString& a1, const QString&, const QString&) {
                // The first text is inserted last, so a percent sign followed by a digit inside it
                // is not taken for a placeholder. Kind 2, code 15 and text abc give "2/15 abc".
                messages << QStringLiteral("%1/%2 %3").arg(kind).arg(code).arg(a1);
                return 1;
            });
        gsPackage = "tc";
        gsModule = "dem";
        gsFormCode = "1100m0001";
        gsFormLanguage = "2";
        gsVersion = "7.0 ";
        gsRelease = "b ";
        gsCustomization = "dev ";
        gsFormDescription = "Demo items";
        giLengthFactor = 1;
        // Five entries for four kinds: slot 0 stays empty so that each kind sits at the index
        // equal to its own value, field at 3 for example.
        gaCommandTypes.assign(5, EnumValue{});
        const char* kinds[] = {"", "session", "group", "field", "choice"};
        for (int i = 1; i <= 4; ++i) gaCommandTypes[size_t(i)] = EnumValue{kinds[i], kinds[i], i};
        gZGLOB_InitTableLayouts();
    }
    void TearDown() override {
        gZINT_ResetState();
        gHULM_ResetState();
        gDD_ResetState();
        // Removed only after the resets, so a message raised during them still has a living
        // fixture to go to.
        gGLOB_SetMessageHandler(nullptr);
        gENUM_ResetEnums();
        PlatformTest::TearDown();
    }

    // The server in this process on the test database, as goZarnObject.
    devserver::Engine& connectInProcess() {
        auto object = std::make_unique<devserver::InProcessAutomation>(
            db.path, devserver::ServerOptions{.testMode = true});
        // Taken before the move, which empties object. The engine itself stays where it is, so the
        // reference holds for as long as goZarnObject keeps this connection.
        devserver::Engine& engine = *object->engine();
        goZarnObject = std::move(object);
        openQuerySet();
        return engine;
    }
    // Returns nothing because the ASSERT macros need a void function. A failure leaves only this
    // helper, and connectInProcess still returns its engine.
    void openQuerySet() {
        gHULM_ResetState();
        glQueryObjectSet = gHULM_OpenObjectSet("qxlmd301");
        ASSERT_GT(glQueryObjectSet, 0);
    }

    // Fresh arrays and a full load; every loaded record gets a node, as the tree fill gives it.
    void load() {
        // Needs a connection and an open query set. The arrays are made anew before the load, so
        // nothing from an earlier load can mix with it.
        gGLOB_InitGlobalArrays();
        giDefinitionsRevision = 8;
        gDD_LoadDesignDefinitions();
        // Field numbers start at 1. A slot may have no record, or one with the id -1 that marks it
        // unused, and both are passed over.
        for (int i = 1; i <= giNrOfFields; ++i)
            if (FieldDefinition* f = fieldAt(i); f && f->lFieldId != -1) f->sNodeKey = gCALV_sFieldKey(i);
    }

    void control(const QString& callText) {
        // Two checks are needed: the call itself can succeed while the server reports an error for
        // what it was asked to do.
        ASSERT_EQ(goZarnObject->execute(devserver::library::kControl, callText), 0);
        ASSERT_EQ(goZarnObject->zarnError(), 0);
    }
    void failAt(const QString& function, devserver::FaultKind kind, const QString& value = {}) {
        control(devserver::control::addFault(function, 1, kind, value));
    }

    // The call texts sent to one function since the journal was last reset.
    static QStringList callsTo(devserver::Engine& engine, const QString& function) {
        QStringList calls;
        // The opening bracket is part of the comparison, so a function whose name merely begins
        // with the same text is not counted.
        for (const auto& entry : engine.state().journal.entries())
            if (entry.callText.startsWith(function + QLatin1Char('('))) calls << entry.callText;
        return calls;
    }

    // Every record of the design as the store would write it, with its existence: two designs that
    // give the same list hold the same data.
    static std::string snapshot() { return snapshotRows().join("\n").toStdString(); }
    static QStringList snapshotRows() {
        QStringList rows;
        // Groups are numbered from index 0, unlike fields and commands, and unused slots with Grpi
        // -1 leave no row. The row shows the index, so a group that moved to another slot makes
        // the snapshots differ.
        for (size_t i = 0; i < gaGroups.size(); ++i)
            if (gaGroups[i].Grpi != -1)
                rows << QStringLiteral("g%1 %2 %3")
                            .arg(i)
                            .arg(gaGroups[i].bInDatabase)
                            .arg(gDD_BuildTable315Record(int(i)));
        for (int i = 1; i <= giNrOfFields; ++i) {
            const FieldDefinition* f = fieldAt(i);
            if (!f || f->lFieldId == -1) continue;
            // Both existence flags stand beside the texts, so two designs with equal columns still
            // differ when only one has its record in the database.
            rows << QStringLiteral("f%1 %2 %3 %4")
                        .arg(i)
                        .arg(f->bInDatabase)
                        .arg(f->bHas302Record)
                        .arg(gDD_BuildTable301Record(i) + gDD_BuildTable308Record(i) +
                             gDD_BuildTable302Record(i));
        }
        // Starts at 1, so slot 0 is left out. The members are listed one by one because the text
        // for table 316 holds only type and link, and a change of field, group or command text
        // would go unseen.
        for (size_t i = 1; i < gaSpecificCommands.size(); ++i) {
            const SpecificCommandDefinition& c = gaSpecificCommands[i];
            rows << QStringLiteral("c%1 %2 %3 %4 %5 %6")
                        .arg(c.nSequenceNumber)
                        .arg(c.nCommandType)
                        .arg(c.lLinkId)
                        .arg(c.lFieldId)
                        .arg(c.Grpi)
                        .arg(c.sSpecificCommand);
        }
        return rows;
    }

    // Created with the fixture object, so every test starts from freshly seeded data. It is
    // destroyed after TearDown has reset the server interface.
    DemoDatabase db;
    QStringList messages;
};
