// The load and the store against a server that keeps no form stamps send what they sent before stamps
// existed; and a load raced by another editor's store reads one state of the form.
#include <QFile>
#include <functional>

#include "design_fixture.h"
#include "engine/Journal.h"
#include "engine/Libraries.h"
#include "engine/ServerErrors.h"
#include "server/mod_External_Hulm.h"
#include "support/ForwardingAutomation.h"

namespace {

using devserver::InProcessAutomation;
using devserver::ServerOptions;

// The server's automation object, with a hand in between: before the call of a given number (1 for the
// first) another editor does its work, as it would from its own process at that moment.
class Interleaved : public fake::ForwardingAutomation<InProcessAutomation> {
  public:
    Interleaved(std::unique_ptr<InProcessAutomation> server, int before, std::function<void()> other)
        : ForwardingAutomation(std::move(server)), before_(before), other_(std::move(other)) {}
    qint32 execute(const QString& library, const QString& callText) override {
        if (++calls_ == before_) other_();
        return server().execute(library, callText);
    }
    int calls() const { return calls_; }

  private:
    int before_;
    std::function<void()> other_;
    int calls_ = 0;
};

class OneState : public DesignFixture {
  protected:
    // A new server session on the test database, as a new start of the editor makes one.
    devserver::Engine& connect(bool keepsStamps, int before = 0, std::function<void()> other = {}) {
        gZINT_ResetState();
        auto server = std::make_unique<InProcessAutomation>(
            db.path, ServerOptions{.testMode = true, .keepsStamps = keepsStamps});
        devserver::Engine& engine = *server->engine();
        if (other) {
            auto interleaved = std::make_unique<Interleaved>(std::move(server), before, std::move(other));
            interleaving = interleaved.get();
            goZarnObject = std::move(interleaved);
        } else {
            goZarnObject = std::move(server);
        }
        openQuerySet();
        engine.state().journal.reset();
        return engine;
    }
    static QStringList calls(devserver::Engine& engine) {
        QStringList texts;
        for (const devserver::JournalEntry& entry : engine.state().journal.entries())
            if (!entry.callText.isEmpty()) texts << entry.callText;
        return texts;
    }
    static QStringList without(QStringList texts, const QString& function) {
        texts.removeIf([&](const QString& text) { return text.startsWith(function + QLatin1Char('(')); });
        return texts;
    }
    // The store's calls by name; an object set's opening with its table.
    static QStringList names(const QStringList& texts) {
        QStringList result;
        for (const QString& text : texts)
            result << (text.startsWith("am_open_object_set(") ? text : text.left(text.indexOf('(')));
        return result;
    }
    void moveFieldSix() {
        gaFields[6].iFieldXPos = 44;
        gaFields[6].bChanged = gaFields[6].bChanged301 = true;
    }

    Interleaved* interleaving = nullptr;
};

TEST_F(OneState, WithoutStampsTheLoadAndTheStoreSendWhatTheySentBeforeStamps) {
    devserver::Engine& stamped = connect(true);
    load();
    const QStringList stampedLoad = calls(stamped);
    moveFieldSix();
    stamped.state().journal.reset();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const QStringList stampedStore = calls(stamped);

    db.exec("DROP TABLE zzstm001");  // such a server has no table of stamps
    devserver::Engine& plain = connect(false);
    load();
    ASSERT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
    const QStringList plainLoad = calls(plain);
    // The one question whether the server keeps stamps, answered by an unknown function.
    ASSERT_FALSE(plainLoad.isEmpty());
    EXPECT_TRUE(plainLoad.first().startsWith("get.form.stamp(\"tc\",\"dem\",\"1100m0001\""));
    EXPECT_EQ(plain.state().journal.entries().first().zarnError, platform::server_error::kUnknownFunction);
    EXPECT_EQ(plainLoad.mid(1), without(stampedLoad, "get.form.stamp"));
    EXPECT_TRUE(dialogs().shown.isEmpty()) << "no box: the answer no is no failure";
    EXPECT_FALSE(gEXT_ServerKeepsFormStamps());

    moveFieldSix();
    plain.state().journal.reset();
    ASSERT_TRUE(gDD_StoreDesignDefinitions());
    const QStringList plainStore = calls(plain);
    QStringList expected = names(stampedStore);
    ASSERT_EQ(expected.removeAll("am_open_object_set(\"zzstm001\")"), 1);
    expected.removeOne("am_close_object_set");
    EXPECT_EQ(names(plainStore), expected);
    EXPECT_EQ(names(plainStore),
              (QStringList{"am_open_object_set(\"qxlmd315\")", "am_open_object_set(\"qxlmd301\")",
                           "am_open_object_set(\"qxlmd302\")", "am_open_object_set(\"qxlmd308\")",
                           "am_open_object_set(\"qxlmd316\")", "execute.hulm.set", "am_close_object_set",
                           "am_close_object_set", "am_close_object_set", "am_close_object_set",
                           "am_close_object_set"}));
    const QStringList batches = without(plainStore, "am_open_object_set").filter("execute.hulm.set(");
    ASSERT_EQ(batches.size(), 1);
    EXPECT_FALSE(batches[0].contains("stmp")) << batches[0].toStdString();
    EXPECT_TRUE(batches[0].contains("\"\"xpos\"\", 44")) << batches[0].toStdString();

    plain.state().journal.reset();
    load();
    EXPECT_EQ(gaFields[6].iFieldXPos, 44);
    EXPECT_TRUE(callsTo(plain, "get.form.stamp").isEmpty()) << "asked once a session";
}

// ---- A load raced by another editor's store ------------------------------------------------------------

// Another editor's store of the form, as its server received it: the calls that open and close object
// sets and send the batch, replayed in order on a server of its own, so that its object sets have the
// numbers its batch names. It removes the notes group with its fields.
struct OtherStore {
    QStringList calls;
    std::string after;  // the design as a load reads it after the store
};

class LoadRace : public OneState, public ::testing::WithParamInterface<bool> {
  protected:
    // Makes the other editor's store on a copy of the database and keeps its calls.
    OtherStore recordOtherStore(bool keepsStamps) {
        const QString original = db.path;
        const QString copy = db.dir.filePath("other.db");
        EXPECT_TRUE(QFile::copy(original, copy));
        db.path = copy;
        gZINT_ResetState();
        auto server = std::make_unique<InProcessAutomation>(
            copy, ServerOptions{.testMode = true, .keepsStamps = keepsStamps});
        devserver::Engine& engine = *server->engine();
        goZarnObject = std::move(server);
        openQuerySet();
        load();
        for (int i = 15; i <= 21; ++i) gaFields[size_t(i)].lFieldId = -1;
        gaGroups[4].Grpi = -1;
        gaGroups[2].lNextGroup = 0;
        gaGroups[2].bChanged = true;
        EXPECT_TRUE(gDD_StoreDesignDefinitions());
        OtherStore other;
        for (const devserver::JournalEntry& entry : engine.state().journal.entries())
            for (const char* writes : {"am_open_object_set(", "am_close_object_set(", "execute.hulm.set("})
                if (entry.callText.startsWith(QLatin1String(writes))) other.calls << entry.callText;
        load();
        other.after = snapshot();
        goZarnObject.reset();
        db.path = original;
        return other;
    }
    static void replay(const QString& path, const OtherStore& other, bool keepsStamps) {
        devserver::Engine engine(path, ServerOptions{.testMode = true, .keepsStamps = keepsStamps});
        for (const QString& call : other.calls) {
            const bool batch = call.startsWith("execute.hulm.set(");
            const devserver::CallOutcome outcome =
                engine.execute(batch ? devserver::library::kExtInt : devserver::library::kSamMain, call);
            ASSERT_EQ(outcome.zarnError, 0) << call.left(80).toStdString();
            if (batch) {
                ASSERT_EQ(outcome.returnValue, "0");
            }
        }
    }
};

// At every call of the load the other editor's store commits: the load reads the form again where it
// read part of it before the store and part after, and ends with the form as the store left it.
TEST_P(LoadRace, ALoadRacedByAStoreReadsOneStateOfTheForm) {
    const bool keepsStamps = GetParam();
    const OtherStore other = recordOtherStore(keepsStamps);
    devserver::Engine& alone = connect(keepsStamps);
    load();
    const std::string unraced = snapshot();
    const int loadCalls = int(calls(alone).size());
    ASSERT_NE(unraced, other.after);
    const QString original = db.dir.filePath("original.db");
    ASSERT_TRUE(QFile::copy(db.path, original));
    for (int call = 1; call <= loadCalls + 1; ++call) {
        SCOPED_TRACE(call);
        goZarnObject.reset();
        QFile::remove(db.path);
        ASSERT_TRUE(QFile::copy(original, db.path));
        bool stored = false;
        connect(keepsStamps, call, [&] {
            replay(db.path, other, keepsStamps);
            stored = true;
        });
        load();
        EXPECT_FALSE(gbDefinitionsIncomplete) << gsDefinitionsIncompleteReason.toStdString();
        // Without stamps a load cannot tell a state it read half of when its rows agree: only no
        // false refusal is asked of it.
        if (keepsStamps) {
            EXPECT_EQ(snapshot(), stored ? other.after : unraced);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, LoadRace, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Stamps" : "NoStamps"; });

}  // namespace
