#pragma once
// The property window without a screen, on records and a tree of the test's own, against the demo
// server in this process (its domains, labels and messages) behind a recording automation object.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>

#include "core/mod_Calvoro_Records.h"
#include "core/mod_Enumerate.h"
#include "core/mod_Global.h"
#include "core/mod_Global_Log.h"
#include "core/mod_Global_Messages.h"
#include "core/mod_Global_State.h"
#include "core/mod_Help.h"
#include "core/mod_Pointers.h"
#include "engine/ControlLibrary.h"
#include "engine/InProcessAutomation.h"
#include "engine/Libraries.h"
#include "properties/PropertyControlIds.h"
#include "properties/frm_Properties.h"
#include "properties/mod_Validation.h"
#include "server/mod_Calvoro_Lookups.h"
#include "server/mod_Enumerate_Fill.h"
#include "server/mod_External.h"
#include "server/mod_ZarnGlobal_FormHeader.h"
#include "server/mod_ZarnGlobal_Layouts.h"
#include "server/mod_ZarnGlobal_Texts.h"
#include "server/mod_ZarnInterface.h"
#include "support/DemoForm.h"
#include "support/FakePlatform.h"
#include "support/QtPrinters.h"
#include "support/RecordHooks.h"
#include "support/RecordingAutomation.h"
#include "support/TestDatabase.h"

namespace props {
// A control names itself in a failed expectation.
inline std::ostream& operator<<(std::ostream& os, const ControlId& id) {
    return os << id.name().toStdString();
}
}  // namespace props

namespace propstest {

// The main window as the property window sees it: a tree, node texts, the toggle and the focus.
class FakeHost : public PropertyWindowHost {
  public:
    DesignTree tree;
    int toggles = 0;
    int treeFocus = 0;
    bool redraw = true;
    bool richView = true;
    bool tableFields = false;
    DesignTree& designTree() override { return tree; }
    QString fieldNodeText(int i, const QString&) override { return QString("field %1").arg(i); }
    QString groupNodeText(int i) override { return QString("group %1").arg(i); }
    void toggleEnabling() override { ++toggles; }
    void focusTree() override { ++treeFocus; }
    bool treeRedraw() const override { return redraw; }
    QWidget* ownerWindow() override { return nullptr; }
    bool loadTableFields() override { return tableFields; }
    bool richViewAvailable() const override { return richView; }
};

class PropertiesTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        giLengthFactor = 1;
        setDemoFormIdentity();
        gsUserLanguage = "2";
        gsAccessMode = "n";
        gsTableName = "tcdem001";
        gsMainTablePackage = "tc";
        gsMainTableModule = "dem";
        gsMainTableNumber = "001";
        gsSessionCode = "1100m000";
        gsSessionVersion = "7.0 ";
        gsSessionRelease = "b ";
        gsSessionCustomization = "dev ";
        giFormType = 1;
        gsFormDescription = "Demo items";
        gZGLOB_InitTableLayouts();
        gGLOB_SetMessageHandler(
            [this](int kind, int code, int buttons, const QString& a1, const QString& a2, const QString&) {
                shown << (QString("%1/%2").arg(kind).arg(code) + (a1.isEmpty() ? "" : " " + a1) +
                          (a2.isEmpty() ? "" : " " + a2));
                if (onMessage) onMessage();
                if (buttons < 0) return 0;
                if (answers.empty()) return 1;
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            });
        auto demo = std::make_unique<devserver::InProcessAutomation>(
            db.path(), devserver::ServerOptions{.testMode = true, .headless = true});
        server = demo.get();
        // Its pictures go to a folder of this test, not to the tmp folder of the demo above the program.
        server->engine()->state().pictureDir = pictures.path();
        goZarnObject = std::make_unique<fake::RecordingAutomation>(recorded, std::move(demo));
        gENUM_FillEnums();
        gGLOB_InitGlobalArrays();
        gaGroups.assign(1, GroupDefinition{});
        gaGroups[0].Grpi = 1;
        gaGroups[0].bGroupInSingleOcc = gaGroups[0].bGroupInMultiOcc = true;
        gaGroups[0].iGroupWidth = 1;
        host.tree.add({}, TreeRelation::Last, "g_0", "form", "session");
        testsupport::bindRecordHooksWithoutWindow();
        // As the main window binds it: the checked session's table goes to the window's button.
        gCALV_LookupBindings().setZoomSessionTable = [this](const QString& mainTable) {
            ASSERT_TRUE(window);
            window->controls().setTag(ctl::cmdZoomSessionTable, mainTable);
        };
    }
    void TearDown() override {
        window.reset();
        gGLOB_SetMessageHandler({});
        gPROP_ResetState();
        gZINT_ResetState();
        gCALV_ResetLookupState();
        gZGLOB_ResetFormHeader();
        gPTR_ResetState();
        gENUM_ResetEnums();
        gGLOB_ResetCoreState();
        gGLOB_ResetRunState();
        PlatformTest::TearDown();
    }

    // --- the design --------------------------------------------------------------------------------
    GroupDefinition& group(int index, const QString& parentKey = "g_0") {
        if (int(gaGroups.size()) <= index) gaGroups.resize(size_t(index + 1));
        gCALV_InitGroupRecord(index);
        GroupDefinition& g = gaGroups[size_t(index)];
        g.sNodeKey = QString("g_%1").arg(index);
        host.tree.add(host.tree.find(parentKey), TreeRelation::Child, g.sNodeKey, g.sNodeKey, "group");
        return g;
    }
    // A field record of a domain of the demo package ("" for a label-only field), set afresh.
    FieldDefinition& record(int id, const QString& domain = "dsca") {
        if (int(gaFields.size()) <= id) gaFields.resize(size_t(id + 1));
        giNrOfFields = int16_t(std::max<int>(giNrOfFields, id));
        gaFields[size_t(id)] = FieldDefinition{};
        gCALV_InitFieldRecord(id);
        FieldDefinition& f = gaFields[size_t(id)];
        f.nOmod = int16_t(10 * id);
        f.sFieldName = QString("fld%1").arg(id);
        f.bTableFieldChecked = true;
        f.bTable302Loaded = true;
        f.bDocuChecked = true;
        f.sNodeKey = QString("f_%1").arg(id);
        if (!domain.isEmpty()) {
            f.sDomainPackage = "tc";
            f.sDomainCode = domain;
            f.nDomainIndex = gCALV_lFindOrAddDomain("tc" + domain);
            f.lControl = 0;
        }
        return f;
    }
    // The same with its node under the parent's node.
    FieldDefinition& field(int id, const QString& parentKey, const QString& domain = "dsca",
                           const QString& image = "ntfield") {
        FieldDefinition& f = record(id, domain);
        host.tree.add(host.tree.find(parentKey), TreeRelation::Child, f.sNodeKey, f.sNodeKey,
                      domain.isEmpty() ? "label" : image);
        return f;
    }
    FieldDefinition& picture(int id, const QString& parentKey) {
        FieldDefinition& f = field(id, parentKey, "", "picture");
        f.lControl = 4;
        f.sNodeKey = QString("p_%1").arg(id);
        const DesignNode node = host.tree.find(QString("f_%1").arg(id));
        const DesignNode parent = host.tree.parent(node);
        host.tree.remove(node);
        host.tree.add(parent, TreeRelation::Child, f.sNodeKey, f.sNodeKey, "picture");
        return f;
    }
    // OK once on each node, so that its record agrees with what its domain implies (as a stored
    // design does), then no change is pending.
    void settle(const QStringList& keys) {
        for (const QString& key : keys) {
            open(key);
            props().cmdOk_Click();
        }
        for (FieldDefinition& f : gaFields)
            f.bChanged = f.bChanged301 = f.bChanged302 = f.bChanged308 = false;
        for (GroupDefinition& g : gaGroups) g.bChanged = false;
        gbModified = false;
        shown.clear();
        host.toggles = host.treeFocus = 0;
    }
    // Loads what the records' domains need, as the design load does.
    void loadDomains() {
        (void)gCALV_FillDomains();
        (void)gCALV_FillEnumSets();
    }

    // --- the window ----------------------------------------------------------------------------------
    frm_Properties& props() {
        if (!window) window = std::make_unique<frm_Properties>(host, false);
        return *window;
    }
    props::PropertyControls& c() { return props().controls(); }
    // Opens the window on a node, as the properties command does.
    frm_Properties& open(const QString& key) {
        host.tree.setSelected(host.tree.find(key));
        host.tree.setDropHighlight(host.tree.find(key));
        ++host.toggles;
        props().mLoad(false);
        shown.clear();
        return props();
    }
    QString text(const props::ControlId& name) { return c().text(name); }
    bool enabled(const props::ControlId& name) { return c().enabled(name); }
    bool ticked(const props::ControlId& name) { return c().ticked(name); }
    // The user types a text into a box: focus, keys, then leaves it for another control.
    void type(const props::ControlId& box, const QString& t) {
        c().moveFocus(box);
        c().setText(box, t);
    }
    void leaveTo(const props::ControlId& control) { c().moveFocus(control); }
    // The calls of one server function, in order.
    QStringList callsOf(const QString& function) const {
        return recorded.calls.filter(QRegularExpression("^" + QRegularExpression::escape(function) + "\\("));
    }
    void control(const QString& callText) { server->execute(devserver::library::kControl, callText); }

    // The log of the run, from here on: the text of each line after its time.
    void startLog() {
        gsBaseDir = logDir.path();
        QDir(logDir.path()).mkpath("log");
        gbLogging = true;
        gbNewLog = true;
        gGLOB_WriteLog("start");
        gbNewLog = false;
    }
    QStringList logLines() const {
        QFile file(logDir.path() + "/log/OmbrelEd.txt");
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString& line : QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts)) {
            const QString text = line.section(") - ", 1);
            // The server calls are logged too; only the window's own lines count here.
            if (text.isEmpty() || text == "start" || text.startsWith("Executing: ") ||
                text.startsWith("Finished: "))
                continue;
            lines << text;
        }
        return lines;
    }
    QTemporaryDir logDir;
    QTemporaryDir pictures;

    TestDatabase db;
    fake::AutomationScript recorded;
    devserver::InProcessAutomation* server = nullptr;
    FakeHost host;
    std::unique_ptr<frm_Properties> window;
    QStringList shown;        // every message: "kind/number first-argument second-argument"
    std::deque<int> answers;  // the buttons pressed, in order (OK when none is left)
    std::function<void()> onMessage;
};

}  // namespace propstest
