// The batched look-ups against the stand-in server process, which is handed each batch after the
// first ahead and answers it while the editor walks the reply before: every run makes the same calls,
// fills the same entries, shows the same boxes and writes the same log as against the server in
// process, which answers one call at a time.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/mod_Global_Log.h"
#include "lookups_fixture.h"
#include "platform/ProcessAutomation.h"
#include "platform/ProgramExit.h"
#include "support/ForwardingAutomation.h"
#include "support/PlatformTesting.h"
#include "zint_testing.h"

namespace {

using namespace lookupstest;

const QStringList kSetFunctions = {"get.label.set", "get.group.labels.set", "get.tablefield.set",
                                   "get.domains", "get.enum.set"};

bool isSetCall(const QString& call) {
    for (const QString& function : kSetFunctions)
        if (call.startsWith(function + "(")) return true;
    return false;
}

// Passes every member on to the server process and writes down the calls, the calls handed ahead and
// the drops, in order.
class AheadRecorder : public fake::ForwardingAutomation<> {
  public:
    AheadRecorder(std::unique_ptr<platform::AutomationObject> server, QStringList& trace)
        : ForwardingAutomation(std::move(server)), trace_(trace) {}
    qint32 execute(const QString& library, const QString& callText) override {
        trace_ << "call " + callText;
        return server().execute(library, callText);
    }
    void sendAhead(const QString& library, const QString& callText) noexcept override {
        trace_ << "ahead " + callText;
        server().sendAhead(library, callText);
    }
    void dropAhead() noexcept override {
        trace_ << "drop";
        server().dropAhead();
    }

  private:
    QStringList& trace_;
};

// What a run did, to be compared between the two servers.
struct Outcome {
    QStringList calls;   // the set calls, in order
    QStringList shown;   // the boxes
    QStringList log;     // the log lines without their times
    QStringList filled;  // every entry as the run left it
    QList<int> exits;    // the code of each run that ended the program
    QString failedRead;  // the call marked as a failed read of the design, empty when none
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
    const QStringList parts{"calls:",
                            o.calls.join('\n'),
                            "shown:",
                            o.shown.join('\n'),
                            "log:",
                            o.log.join('\n'),
                            "filled:",
                            o.filled.join('\n'),
                            "exits: " + QString::number(o.exits.size()),
                            "failed read: " + o.failedRead};
    *out << parts.join('\n').toStdString();
}

class AheadTest : public LookupsTest {
  protected:
    void SetUp() override {
        LookupsTest::SetUp();
        gGLOB_ResetLog();
        QDir(logDir.path()).mkdir("log");
        gsBaseDir = logDir.path();
        gbLogging = true;
        gCALV_LookupBindings().tableFieldTree = [this] { return &picker; };
        // The main window's group text may ask the server for a label: here the log shows when the walk
        // of a batch asks for it, against the skipped entries of the batch after.
        gCALV_LookupBindings().groupNodeText = [](int32_t index) {
            gGLOB_WriteLog("group text " + QString::number(index));
            return "group " + QString::number(index) + " " + gaGroups[size_t(index)].sFrameDesc;
        };
        machine().setValue("Software\\Classes\\Zarn.Application", "TestMode",
                           platform::SettingValue::fromNumber(1));
    }
    void TearDown() override {
        gbLogging = false;
        gGLOB_ResetLog();
        LookupsTest::TearDown();
    }

    // From now on the calls go to a server process on the same database, behind an AheadRecorder.
    void useServerProcess() {
        auto process = std::make_unique<platform::ProcessAutomationObject>(
            platform::resolveAutomationClass("Zarn.Application"), "Zarn.Application");
        process->setSecondSetting(0);
        process->setFirstSetting(0);
        processServer = process.get();
        goZarnObject = std::make_unique<AheadRecorder>(std::move(process), trace);
    }
    // A fault on the occurrence-th next call of function, told to the server the calls go to.
    void addFault(const QString& function, int occurrence, devserver::FaultKind kind, const QString& value) {
        const QString fault = devserver::control::addFault(function, occurrence, kind, value);
        if (processServer != nullptr) {
            processServer->execute(devserver::library::kControl, fault);
            ASSERT_EQ(processServer->zarnError(), 0);
        } else {
            control(fault);
        }
    }

    // Fresh entries: fields with labels and table data, groups, table fields and domains, enough of each
    // for several batches, with unknown and too long entries among them.
    void prepare() {
        gsMainTablePackage = "tc";
        gsMainTableModule = "dem";
        gsMainTableNumber = QString("001");
        const QStringList names = {"tcdem001.item", "tcdem001.stat", "tcdem001.grp", "tcdem001.none"};
        const QStringList labels = {"tcdem001.item", "tcdem001.stat", "tcdem001.nolabel",
                                    "tcdem.grp.amounts"};
        gaFields.assign(131, FieldDefinition{});
        giNrOfFields = 130;
        for (int i = 1; i <= 130; ++i) {
            FieldDefinition& f = gaFields[size_t(i)];
            f.lFieldId = int16_t(i);
            f.sFieldName = names[i % names.size()];
            f.sLabelCode = labels[i % labels.size()];
            f.iLabelLengthSO = 20;
            f.iLabelHeightSO = 1;
            f.iLabelLengthMO = int16_t(5 + i % 30);
            f.iLabelHeightMO = int16_t(1 + i % 2);
            f.iFieldLength = 12;
        }
        gaFields[50].sLabelCode = QString(60, 'x');                  // too long: logged and skipped
        gaFields[70].sFieldName = "tcdem001.this.name.is.too.long";  // the same for the table data
        gaFields[90].sLabelDescSO = "Known";                         // not asked
        gaGroups.assign(61, GroupDefinition{});
        gDesignTree().clear();
        for (int g = 1; g <= 60; ++g) {
            GroupDefinition& group = gaGroups[size_t(g)];
            group.sLabelCode = g % 7 == 0 ? "tcdem.grp.none" : "tcdem.grp.amounts";
            group.sNodeKey = "g_" + QString::number(g);
            gDesignTree().add({}, TreeRelation::Last, group.sNodeKey, "old");
        }
        gaGroups[40].sLabelCode = QString(60, 'x');  // in the second batch
        picker.clear();
        gaTableFields.assign(101, TableFieldDefinition{});
        giNrOfTableFields = 100;
        for (int t = 1; t <= 100; ++t) {
            TableFieldDefinition& field = gaTableFields[size_t(t)];
            field.sLabelCode = labels[t % labels.size()];
            field.sNodeKey = "t_" + QString::number(t);
            picker.add({}, TreeRelation::Last, field.sNodeKey, "field - ");
        }
        const QStringList domains = {"tcamnt", "tcitem", "tctext", "tcstat", "tcdate", "tczone", "tcprio"};
        gaDomains.assign(141, DomainDefinition{});
        giNrOfDomains = giDomainsUBound = 140;
        for (int d = 1; d <= 140; ++d) gaDomains[size_t(d)].sDomain = domains[d % domains.size()];
        gaDomains[30].sDomain = "tcnothing";  // unknown: a box while the batch after is ahead
    }

    // Every entry as a run left it.
    QStringList filled() const {
        QStringList out;
        for (int i = 1; i <= giNrOfFields; ++i) {
            const FieldDefinition& f = gaFields[size_t(i)];
            out << QStringList{"field",
                               QString::number(i),
                               f.sLabelDescSO,
                               f.sLabelDescMO,
                               QString::number(f.bTableFieldChecked),
                               QString::number(f.bIsTableField),
                               f.sDomainPackage + f.sDomainCode,
                               QString::number(f.bTableMandatory),
                               QString::number(f.bTableRef),
                               QString::number(f.nTableNrOfElements),
                               f.sTableDefault,
                               QString::number(f.nDomainIndex),
                               QString::number(f.iFieldLength)}
                       .join('|');
        }
        for (size_t g = 1; g < gaGroups.size(); ++g)
            out << QStringList{"group", gaGroups[g].sTabDesc, gaGroups[g].sFrameDesc,
                               gDesignTree().text(gDesignTree().find(gaGroups[g].sNodeKey))}
                       .join('|');
        for (int t = 1; t <= giNrOfTableFields; ++t) {
            const TableFieldDefinition& field = gaTableFields[size_t(t)];
            out << QStringList{"table field", field.sLabelDescSO, QString::number(field.iLabelLengthSO),
                               QString::number(field.iLabelHeightSO),
                               picker.text(picker.find(field.sNodeKey))}
                       .join('|');
        }
        for (int d = 1; d <= giNrOfDomains; ++d) {
            const DomainDefinition& domain = gaDomains[size_t(d)];
            QStringList line{"domain",
                             domain.sDomain,
                             QString::number(domain.lDataType),
                             domain.sDisplayFormat,
                             QString::number(domain.iMaxDispLen),
                             QString::number(domain.iMaxInpLen),
                             QString::number(domain.nNrOfConstants),
                             QString::number(domain.bConstantsLoaded),
                             QString::number(domain.nYesValue)};
            for (size_t c = 0; c < domain.asConstantName.size(); ++c)
                if (!domain.asConstantName[c].isEmpty())
                    line << QString::number(c) + "=" + domain.asConstantName[c] + "/" +
                                domain.asConstantDesc[c];
            out << line.join('|');
        }
        return out;
    }

    QStringList logLines() const {
        QFile file(logDir.path() + "/log/OmbrelEd.txt");
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(" - ") + 3);
        return lines;
    }

    // The runs on fresh entries, against the server the calls go to now; the trace marks where each
    // run begins.
    Outcome outcomeOf(const QList<std::function<void()>>& runs) {
        prepare();
        calls.clear();
        trace.clear();
        shown.clear();
        QFile::remove(logDir.path() + "/log/OmbrelEd.txt");
        gCALV_ClearDesignReadFailure();
        Outcome outcome;
        for (const auto& run : runs) {
            trace << "run";
            try {
                run();
            } catch (const platform::ProgramExit& e) {
                outcome.exits << e.code;
            }
        }
        const QStringList made = processServer != nullptr ? callsOf(trace) : calls;
        for (const QString& call : made)
            if (isSetCall(call)) outcome.calls << call;
        outcome.shown = shown;
        outcome.log = logLines();
        outcome.filled = filled();
        if (const std::optional<DesignReadFailure>& failure = gCALV_DesignReadFailure())
            outcome.failedRead = failure->call;
        return outcome;
    }
    static QStringList callsOf(const QStringList& trace) {
        QStringList made;
        for (const QString& step : trace)
            if (step.startsWith("call ")) made << step.mid(5);
        return made;
    }

    // Each set call of the trace but the first of its run was handed ahead right before: nothing was
    // asked between the hint and the call that took it. The number of calls handed ahead.
    int expectEverySetCallButTheFirstSentAhead() const {
        bool first = false;
        int ahead = 0;
        for (qsizetype k = 0; k < trace.size(); ++k) {
            if (trace[k] == "run") first = true;
            if (!trace[k].startsWith("call ") || !isSetCall(trace[k].mid(5))) continue;
            const bool sentAhead = trace[k - 1] == "ahead " + trace[k].mid(5);
            EXPECT_NE(first, sentAhead) << k << ": " << qPrintable(trace[k].left(60));
            ahead += sentAhead;
            first = false;
        }
        return ahead;
    }

    QTemporaryDir logDir;
    platformtest::ScopedEnv db_{"CALVORO_DEVSERVER_DB", db.path().toUtf8()};
    DesignTree picker;
    QStringList trace;
    platform::AutomationObject* processServer = nullptr;
};

const QList<std::function<void()>> kFillEverything = {
    [] { (void)gCALV_FillTableFieldData(); }, [] { (void)gCALV_FillDomains(); },
    [] { (void)gCALV_FillEnumSets(); },       [] { gCALV_FillFieldLabels(1, true); },
    [] { gCALV_FillFieldLabels(1, false); },  [] { gCALV_FillGroupLabels(); },
    [] { gCALV_FillTableFieldLabels(-1); },
};

QStringList callsOfFunction(const QStringList& calls, const QString& function) {
    return calls.filter(QRegularExpression("^" + QRegularExpression::escape(function) + "\\("));
}

TEST_F(AheadTest, SetsSentAheadFillEveryEntryAsCallsOneAtATimeDo) {
    const Outcome inProcess = outcomeOf(kFillEverything);
    ASSERT_TRUE(inProcess.exits.isEmpty());
    ASSERT_EQ(inProcess.shown, QStringList{"3/11 \"tcnothing\""});
    ASSERT_TRUE(inProcess.log.contains("Look-up entry skipped, too long for set labelset: 50"));
    ASSERT_EQ(inProcess.log.indexOf("Look-up entry skipped, too long for set grouplabelset: 40"),
              inProcess.log.indexOf("group text 25") + 1);
    for (const QString& function : kSetFunctions)
        EXPECT_GE(callsOfFunction(inProcess.calls, function).size(), 2) << qPrintable(function);

    useServerProcess();
    EXPECT_EQ(outcomeOf(kFillEverything), inProcess);
    EXPECT_EQ(expectEverySetCallButTheFirstSentAhead(), inProcess.calls.size() - kFillEverything.size());
    EXPECT_FALSE(trace.contains("drop"));
}

TEST_F(AheadTest, AFailingSetStopsItsRunWithTheSameBoxAndLogAndTheNextRunAsksTheRest) {
    struct Case {
        QString function;
        QList<std::function<void()>> runs;
    };
    const QList<Case> cases = {
        {"get.label.set", {[] { gCALV_FillFieldLabels(1, true); }, [] { gCALV_FillFieldLabels(1, true); }}},
        {"get.tablefield.set",
         {[] { (void)gCALV_FillTableFieldData(); }, [] { (void)gCALV_FillTableFieldData(); }}},
        {"get.group.labels.set", {[] { gCALV_FillGroupLabels(); }, [] { gCALV_FillGroupLabels(); }}},
        // The program does not end.
        {"get.enum.set",
         {[] { (void)gCALV_FillDomains(); }, [] { (void)gCALV_FillEnumSets(); },
          [] { (void)gCALV_FillEnumSets(); }, [] { (void)gCALV_FillEnumSets(); }}},
    };
    const auto failSecondCall = [&](const Case& c) {
        addFault(c.function, 2, devserver::FaultKind::Error, "8");
        if (c.function == "get.enum.set") addFault(c.function, 4, devserver::FaultKind::Error, "8");
    };
    QList<Outcome> inProcess;
    for (const Case& c : cases) {
        failSecondCall(c);
        inProcess << outcomeOf(c.runs);
        EXPECT_FALSE(inProcess.last().shown.isEmpty()) << qPrintable(c.function);
        EXPECT_TRUE(inProcess.last().exits.isEmpty()) << qPrintable(c.function);
        // A label is a text, shown by its code when it is missing; the rest goes into the design.
        const bool text = c.function == "get.label.set" || c.function == "get.group.labels.set";
        EXPECT_EQ(inProcess.last().failedRead, text ? QString() : c.function);
    }

    useServerProcess();
    for (qsizetype k = 0; k < cases.size(); ++k) {
        failSecondCall(cases[k]);
        EXPECT_EQ(outcomeOf(cases[k].runs), inProcess[k]) << qPrintable(cases[k].function);
        // The failing call was the one handed ahead; nothing was ahead of it.
        expectEverySetCallButTheFirstSentAhead();
        EXPECT_FALSE(trace.contains("drop"));
    }
}

TEST_F(AheadTest, ARunEndedWhileABatchIsAheadDropsItAndTheNextRunIsAnsweredInStep) {
    // The box of the unknown domain, in the first batch of the domains, ends the program.
    gGLOB_SetMessageHandler(
        [this](int kind, int code, int, const QString& a1, const QString&, const QString&) {
            shown << QString("%1/%2 %3").arg(kind).arg(code).arg(a1);
            if (code == 11) throw platform::ProgramExit{99};
            return 1;
        });
    const QList<std::function<void()>> runs = {[] { (void)gCALV_FillDomains(); },
                                               [] { (void)gCALV_FillDomains(); },
                                               [] { (void)gCALV_FillEnumSets(); }};
    const Outcome inProcess = outcomeOf(runs);
    ASSERT_EQ(inProcess.exits, QList<int>{99});
    ASSERT_EQ(callsOfFunction(inProcess.calls, "get.domains").size(), 3);

    useServerProcess();
    EXPECT_EQ(outcomeOf(runs), inProcess);
    const qsizetype drop = trace.indexOf("drop");
    ASSERT_GT(drop, 0);
    ASSERT_TRUE(trace[drop - 1].startsWith("ahead get.domains("));
    EXPECT_FALSE(callsOf(trace).contains(trace[drop - 1].mid(6)));
    EXPECT_EQ(trace.count("drop"), 1);
}

}  // namespace
